// The window paints views in flight where they were drawn at the last paint and where they
// are drawn now, on every frame until they are painted at rest, and nothing else: the kept
// picture equals a whole paint at every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/TestLoop.h"
#include "platform/render/Surface.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace platform {
namespace window_in_flight_test {
namespace {

class InFlightRepaintTest : public ::testing::Test {
  public:
    TestLoop loop;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<View> page = std::make_shared<View>(Rect{0, 0, 320, 480});
    // A quote tile as a watchlist strip has it, and a label elsewhere on the page.
    std::shared_ptr<View> tile = std::make_shared<View>(Rect{10, 10, 67.5, 67.5});
    std::shared_ptr<Label> price = std::make_shared<Label>(Rect{0, 30, 67.5, 20});
    std::shared_ptr<Label> other = std::make_shared<Label>(Rect{20, 300, 200, 30});
    Surface kept{640, 960, 2.0};

    void SetUp() override {
        page->setBackgroundColor(Color::rgb(29, 34, 38));
        price->setText("245.51");
        price->setTextColor(Color::green());
        tile->addSubview(price);
        other->setText("行情");
        page->addSubview(tile);
        page->addSubview(other);
        window->addSubview(page);
        (void)window->paintChanges(kept);
    }
    // The kept picture equals a whole paint of the window (in-flight values and all).
    size_t differingFromWhole() {
        Surface whole(640, 960, 2.0);
        auto g = whole.context();
        window->paint(*g);
        size_t differing = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 640 * 4; ++x)
                differing += std::abs(int(kept.data()[y * kept.stride() + x]) -
                                      int(whole.data()[y * whole.stride() + x])) > 32;
        return differing;
    }
    // The pixels changed by one paint, as one box, and their count.
    struct Frame {
        Rect box;
        double pixels = 0;
    };
    Frame paintFrame() {
        Frame f;
        for (const Rect& r : window->paintChanges(kept)) {
            f.box = f.box.unionWith(r);
            f.pixels += r.width() * r.height();
        }
        return f;
    }
    // The tile's flash: it shows at once in the colour, clear, and comes in over 0.3 s.
    void flash() {
        tile->setAlpha(0);
        tile->setBackgroundColor(Color::red());
        price->setTextColor(Color::white());
        View::animate(
            0.3, [this] { tile->setAlpha(1); },
            [this](bool) {
                tile->setBackgroundColor(Color::clear());
                price->setTextColor(Color::green());
            });
    }
};

bool holds(const View& v) {
    const auto& all = Animation::viewsInFlight();
    return std::find(all.begin(), all.end(), &v) != all.end();
}

TEST_F(InFlightRepaintTest, AFlashingTilePaintsOnlyItsOwnAreaOnEveryFrame) {
    flash();
    // The tile, with the pixels its edges reach, in pixels at 2x.
    const Rect tileArea{18, 18, 139, 139};
    int frames = 0;
    for (int i = 0; i < 20; ++i) {
        loop.advance(milliseconds(20));
        const Frame f = paintFrame();
        if (f.pixels == 0) break;
        ++frames;
        EXPECT_TRUE(tileArea.contains(f.box)) << i << ": " << f.box.x() << "," << f.box.y() << " "
                                              << f.box.width() << "x" << f.box.height();
        if (i % 4 == 1) {
            EXPECT_EQ(differingFromWhole(), 0u) << i;
        }
    }
    // Every frame of the 0.3 s and the one at rest after the completion; then nothing.
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 16);
    EXPECT_EQ(differingFromWhole(), 0u);
    EXPECT_FALSE(holds(*tile));
    EXPECT_EQ(tile->inFlight(), nullptr);
    loop.advance(milliseconds(20));
    EXPECT_EQ(paintFrame().pixels, 0);
    // A change elsewhere while it flashes is painted with it, and only that.
    flash();
    loop.advance(milliseconds(100));
    other->setText("自选");
    const Frame f = paintFrame();
    EXPECT_LT(f.pixels, 139.0 * 139 + 420.0 * 80);
    EXPECT_EQ(differingFromWhole(), 0u);
    loop.advance(milliseconds(300));
    (void)paintFrame();
    EXPECT_EQ(differingFromWhole(), 0u);
}

// A label that counts its drawings.
class CountingLabel : public Label {
  public:
    using Label::Label;
    int drawn = 0;
    void draw(GraphicsContext& g, const Rect& rect) override {
        ++drawn;
        Label::draw(g, rect);
    }
};

TEST_F(InFlightRepaintTest, AFadingLabelIsDrawnOnceAndCopiedAtEachFramesAlpha) {
    auto name = std::make_shared<CountingLabel>(Rect{0, 8, 67.5, 20});
    name->setText("现货黄金");
    name->setTextColor(Color::rgb(217, 216, 216));
    tile->addSubview(name);
    (void)paintFrame();
    name->drawn = 0;
    flash();
    for (int i = 0; i < 20; ++i) {
        loop.advance(milliseconds(20));
        (void)paintFrame();
    }
    EXPECT_EQ(name->drawn, 2);  // into its copy, and at rest after the flash
    EXPECT_EQ(name->keptDrawing(), nullptr);
    EXPECT_EQ(differingFromWhole(), 0u);
    // Its copy at half the alpha shows what drawing it at half the alpha shows.
    Surface copied(640, 960, 2.0), drawn(640, 960, 2.0);
    View::animate(1, [this] { tile->setAlpha(0); });
    loop.advance(milliseconds(500));  // half way
    ASSERT_TRUE(name->keepsDrawing());
    window->paint(*copied.context());
    loop.advance(seconds(1));
    tile->setAlpha(0.5);  // at rest at the same alpha
    ASSERT_FALSE(name->keepsDrawing());
    window->paint(*drawn.context());
    int worst = 0;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 640 * 4; ++x)
            worst = std::max(worst, std::abs(int(copied.data()[y * copied.stride() + x]) -
                                             int(drawn.data()[y * drawn.stride() + x])));
    EXPECT_LE(worst, 2);
}

// A view that slides, grows, leaves or hides while it is in flight, or whose animation is
// replaced by another: where it was drawn is painted again, and where it goes.
TEST_F(InFlightRepaintTest, WhereAViewInFlightWasAndIsDrawnIsPaintedWhateverHappensToIt) {
    struct Case {
        const char* what;
        std::function<void(InFlightRepaintTest&)> midway;
    } cases[] = {
        {"slides on", {}},
        {"leaves its superview", [](InFlightRepaintTest& t) { t.tile->removeFromSuperview(); }},
        {"is hidden", [](InFlightRepaintTest& t) { t.tile->setHidden(true); }},
        {"its superview moves",
         [](InFlightRepaintTest& t) {
             t.page->setFrame({0, 40, 320, 480});
         }},
        {"another animation takes it back",
         [](InFlightRepaintTest& t) {
             View::animate(0.2, [&t] { t.tile->setFrame({10, 10, 67.5, 67.5}); });
         }},
    };
    for (const Case& k : cases) {
        tile->setFrame({10, 10, 67.5, 67.5});
        (void)paintFrame();
        View::animate(0.5, [this] { tile->setFrame({200, 250, 100, 80}); });
        for (int i = 0; i < 40; ++i) {
            loop.advance(milliseconds(20));
            if (i == 10 && k.midway) k.midway(*this);
            const Frame f = paintFrame();
            // (The page moving is painted whole.)
            if (i != 10) {
                EXPECT_LT(f.pixels, 640.0 * 960 / 2) << k.what << " " << i;
            }
            if (i % 3 == 0) {
                EXPECT_EQ(differingFromWhole(), 0u) << k.what << " " << i;
            }
        }
        EXPECT_EQ(differingFromWhole(), 0u) << k.what;
        EXPECT_FALSE(holds(*tile)) << k.what;
        // Back in place for the next case.
        tile->setHidden(false);
        if (!tile->superview()) page->insertSubview(tile, 0);
        page->setFrame({0, 0, 320, 480});
    }
}

TEST_F(InFlightRepaintTest, AnAnimatedScrollOffsetIsPaintedOnceAsItIsDrawn) {
    // The offset is drawn at its new value at once: nothing to paint while it is in flight.
    View::animate(0.5, [this] { page->setBounds({{0, 40}, page->bounds().size}); });
    loop.advance(milliseconds(20));
    EXPECT_GT(paintFrame().pixels, 0);
    for (int i = 0; i < 30; ++i) {
        loop.advance(milliseconds(20));
        EXPECT_EQ(paintFrame().pixels, 0) << i;
    }
    EXPECT_FALSE(holds(*page));
    EXPECT_EQ(differingFromWhole(), 0u);
}

TEST_F(InFlightRepaintTest, AViewThatGoesInFlightLeavesNoRecordBehind) {
    {
        auto gone = std::make_shared<View>(Rect{0, 0, 10, 10});
        page->addSubview(gone);
        View::animate(1, [&gone] { gone->setAlpha(0.5); });
        EXPECT_TRUE(holds(*gone));
        loop.advance(milliseconds(20));
        (void)paintFrame();
        gone->removeFromSuperview();
        const View* before = gone.get();
        gone.reset();
        const auto& all = Animation::viewsInFlight();
        EXPECT_EQ(std::find(all.begin(), all.end(), before), all.end());
    }
    // Where it was drawn is painted once more.
    EXPECT_GT(paintFrame().pixels, 0);
    EXPECT_EQ(differingFromWhole(), 0u);
    loop.advance(seconds(2));
    EXPECT_EQ(paintFrame().pixels, 0);
    // Out of any window, a finished record goes at the next paint.
    auto loose = std::make_shared<View>(Rect{0, 0, 10, 10});
    View::animate(0.1, [&loose] { loose->setAlpha(0.5); });
    loop.advance(milliseconds(200));
    (void)paintFrame();
    EXPECT_FALSE(holds(*loose));
}

}  // namespace
}  // namespace window_in_flight_test
}  // namespace platform
