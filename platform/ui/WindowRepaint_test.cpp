// The window repaints only what changed: views mark what their setters change (and what a
// move, a hide or a scroll uncovers), marks are cut by clipping ancestors, and paintChanges
// paints those areas into the kept picture so that it equals a whole paint.
#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"
#include "platform/render/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

class RepaintTest : public ::testing::Test {
  protected:
    TestLoop loop;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect{0, 0, 320, 480});
    std::shared_ptr<View> page = std::make_shared<View>(Rect{0, 0, 320, 480});
    std::shared_ptr<Label> label = std::make_shared<Label>(Rect{20, 40, 100, 30});
    Surface kept{640, 960, 2.0};

    void SetUp() override {
        page->setBackgroundColor(Color::white());
        label->setText("一");
        page->addSubview(label);
        window->addSubview(page);
        (void)window->paintChanges(kept);  // the first paint is whole
        ASSERT_TRUE(window->changedAreas().empty());
    }
    // The areas marked since the last paint, as one box.
    Rect marked() const {
        Rect all;
        for (const Rect& r : window->changedAreas()) all = all.unionWith(r);
        return all;
    }
    // The kept picture equals a whole paint of the window.
    void expectKeptIsWhole() {
        Surface whole(640, 960, 2.0);
        auto g = whole.context();
        window->paint(*g);
        size_t differing = 0;
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 640 * 4; ++x)
                differing += std::abs(int(kept.data()[y * kept.stride() + x]) -
                                      int(whole.data()[y * whole.stride() + x])) > 32;
        EXPECT_EQ(differing, 0u);
    }
};

TEST_F(RepaintTest, ASetterMarksTheViewAndOnlyThatIsPaintedAgain) {
    label->setText("二");
    const Rect m = marked();
    EXPECT_TRUE(m.contains(label->frame()));
    EXPECT_LE(m.width(), 100 + 8);  // the label and the pixels its edges reach
    const auto painted = window->paintChanges(kept);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_TRUE(painted[0].contains(Rect{40, 80, 200, 60}));  // in pixels, at 2x
    EXPECT_LE(painted[0].width() * painted[0].height(), 216.0 * 68.0 + 1);
    expectKeptIsWhole();
    // Nothing changed since: nothing is painted.
    EXPECT_TRUE(window->paintChanges(kept).empty());
    // The same text again changes nothing.
    label->setText("二");
    EXPECT_TRUE(window->changedAreas().empty());
}

TEST_F(RepaintTest, MovesHidesAndOrderMarkWhatTheyCoverAndUncover) {
    struct Step {
        const char* what;
        std::function<void()> change;
        Rect mustCover;
    } steps[] = {
        {"move",
         [&] {
             label->setFrame({200, 300, 100, 30});
         },
         Rect{20, 40, 100, 30}},
        {"move (new place)", [] {}, Rect{200, 300, 100, 30}},
        {"hide", [&] { label->setHidden(true); }, Rect{200, 300, 100, 30}},
        {"show", [&] { label->setHidden(false); }, Rect{200, 300, 100, 30}},
        {"alpha", [&] { label->setAlpha(0.5); }, Rect{200, 300, 100, 30}},
        {"colour", [&] { page->setBackgroundColor(Color::black()); }, Rect{0, 0, 320, 480}},
        {"remove", [&] { label->removeFromSuperview(); }, Rect{200, 300, 100, 30}},
        {"add", [&] { page->addSubview(label); }, Rect{200, 300, 100, 30}},
        {"turn", [&] { label->setTransform(ViewTransform::makeRotation(0.5)); },
         Rect{200, 290, 100, 50}},
    };
    for (Step& s : steps) {
        s.change();
        if (std::string(s.what) == "move") {
            EXPECT_TRUE(marked().contains(s.mustCover)) << s.what;
            continue;  // the next step looks at the same marks
        }
        EXPECT_TRUE(marked().contains(s.mustCover)) << s.what;
        (void)window->paintChanges(kept);
        expectKeptIsWhole();
    }
}

TEST_F(RepaintTest, ClippingAncestorsCutTheMarksAndScrollingMarksTheScrollView) {
    auto scroller = std::make_shared<ScrollView>(Rect{0, 200, 320, 100});
    scroller->setContentSize({320, 1000});
    auto row = std::make_shared<Label>(Rect{0, 0, 320, 400});
    row->setText("行");
    scroller->addSubview(row);
    page->addSubview(scroller);
    (void)window->paintChanges(kept);
    row->setText("列");  // a tall row in a scroll view that clips: the visible part only
    const Rect m = marked();
    EXPECT_GE(m.y(), 196);
    EXPECT_LE(m.maxY(), 304);
    (void)window->paintChanges(kept);
    scroller->setContentOffset({0, 50});
    EXPECT_TRUE(marked().contains(scroller->frame()));
    (void)window->paintChanges(kept);
    expectKeptIsWhole();
}

TEST_F(RepaintTest, PicturesAndButtonsMarkWhereTheyDrawBeyondTheirBounds) {
    // A picture filling a small view reaches past it.
    auto picture = std::make_shared<ImageView>(Rect{100, 100, 20, 20});
    picture->setContentMode(ContentMode::ScaleAspectFill);
    page->addSubview(picture);
    (void)window->paintChanges(kept);
    picture->setImage(Image::withColor(Color::red(), {200, 20}));
    EXPECT_TRUE(marked().contains(Rect{10, 100, 200, 20}));
    (void)window->paintChanges(kept);
    expectKeptIsWhole();
    // A button's title style lives in a label outside the tree: it marks the button.
    auto button = std::make_shared<Button>(Rect{20, 400, 120, 40});
    button->setTitle("确定");
    page->addSubview(button);
    (void)window->paintChanges(kept);
    button->titleLabel().setFont(Font::boldSystem(20));
    EXPECT_TRUE(marked().contains(Rect{20, 400, 120, 40}));
    (void)window->paintChanges(kept);
    expectKeptIsWhole();
}

// A view that counts its paints and draws a mark of its own.
class CountingView : public View {
  public:
    using View::View;
    int drawn = 0;
    void draw(GraphicsContext& g, const Rect& rect) override {
        ++drawn;
        g.fillRect(rect.inset(2, 2), Color::green());
    }
};

TEST_F(RepaintTest, AnOpaqueViewOverMostOfAnAreaLeavesOutWhatLiesUnderItThere) {
    // A chart under an opaque stage, and a chat over both that reaches past the stage's
    // edge (its rows scroll: the area marked is the chat's, off the pixel grid).
    auto chart = std::make_shared<CountingView>(Rect{0, 100, 320, 150});
    auto stage = std::make_shared<View>(Rect{0, 100, 320, 200.25});
    stage->setBackgroundColor(Color::black());
    auto beside = std::make_shared<CountingView>(Rect{0, 305, 320, 100});
    auto chat = std::make_shared<Label>(Rect{20, 120.5, 250, 193.3});
    chat->setText("聊天");
    for (const auto& v : std::vector<std::shared_ptr<View>>{chart, stage, beside, chat})
        page->addSubview(v);
    (void)window->paintChanges(kept);
    chart->drawn = beside->drawn = 0;
    chat->setText("新的聊天");
    ASSERT_FALSE(stage->frame().contains(marked()));
    const auto painted = window->paintChanges(kept);
    EXPECT_GT(painted.size(), 1u);  // the stage's part, and the rest around it
    EXPECT_EQ(chart->drawn, 0);     // wholly under the stage where it was marked
    EXPECT_EQ(beside->drawn, 1);    // below the stage: painted in the rest
    expectKeptIsWhole();
}

TEST_F(RepaintTest, MarksCloseTogetherArePaintedInOnePassAndFarApartEachAlone) {
    auto under = std::make_shared<CountingView>(Rect{0, 0, 320, 480});
    page->insertSubview(under, 0);
    std::vector<std::shared_ptr<Label>> tiles;
    for (int i = 0; i < 4; ++i) {
        auto t = std::make_shared<Label>(Rect{10 + 77.5 * i, 300, 67.5, 67.5});
        t->setText("245.51");
        page->addSubview(t);
        tiles.push_back(t);
    }
    (void)window->paintChanges(kept);
    under->drawn = 0;
    for (auto& t : tiles) t->setText("245.52");
    EXPECT_EQ(window->paintChanges(kept).size(), 4u);
    EXPECT_EQ(under->drawn, 1);  // one pass for the four
    expectKeptIsWhole();
    under->drawn = 0;
    tiles[0]->setText("1");
    label->setText("2");  // far above
    EXPECT_EQ(window->paintChanges(kept).size(), 2u);
    EXPECT_EQ(under->drawn, 2);
    expectKeptIsWhole();
}

// A ticker line in a strip that clips it (as the live room's news line): black, wider than
// the strip, stepping left a point at a time.
struct TickerStrip {
    std::shared_ptr<View> strip = std::make_shared<View>(Rect{0, 420, 320, 30});
    std::shared_ptr<Label> line = std::make_shared<Label>(Rect{0, 0, 1500, 30});
    explicit TickerStrip(View& page) {
        strip->setBackgroundColor(Color::black());
        strip->setClipsToBounds(true);
        line->setBackgroundColor(Color::black());
        line->setTextColor(Color::white());
        line->setFont(Font::system(18));
        std::string text;
        for (int i = 0; i < 40; ++i) text += "快讯" + std::to_string(i) + " ";
        line->setText(text);
        strip->addSubview(line);
        page.addSubview(strip);
    }
    void step(double by = 1) {
        const Rect f = line->frame();
        line->setFrame({f.x() - by, f.y(), f.width(), f.height()});
    }
};

TEST_F(RepaintTest, AViewThatOnlyMovesHasItsPixelsMovedAndWhatItUncoversPainted) {
    TickerStrip ticker(*page);
    // Over it, a clear button that draws nothing (a tap target) and an empty clear view.
    auto target = std::make_shared<Button>(Rect{0, 300, 320, 180});
    target->setBackgroundColor(Color::clear());
    page->addSubview(target);
    page->addSubview(std::make_shared<View>(Rect{0, 0, 320, 480}));
    (void)window->paintChanges(kept);
    for (int i = 0; i < 3; ++i) {
        ticker.step();
        const SurfaceChanges c = window->paintChangesWithMoves(kept);
        ASSERT_EQ(c.moves.size(), 1u) << i;
        EXPECT_EQ(c.moves[0].dx, -2);  // a point at 2x
        EXPECT_EQ(c.moves[0].dy, 0);
        EXPECT_EQ(c.moves[0].to(), (Rect{0, 840, 638, 60}));
        // Painted: the column it uncovered at the strip's right edge only.
        double painted = 0;
        for (const Rect& r : c.painted) painted += r.width() * r.height();
        EXPECT_LE(painted, 2.0 * 60) << i;
        expectKeptIsWhole();
    }
    // Two steps between paints move by both.
    ticker.step();
    ticker.step();
    SurfaceChanges c = window->paintChangesWithMoves(kept);
    ASSERT_EQ(c.moves.size(), 1u);
    EXPECT_EQ(c.moves[0].dx, -4);
    expectKeptIsWhole();
    // The line starting over at the right edge: nothing of it to move, all painted.
    ticker.line->setFrame({320, 0, 1500, 30});
    c = window->paintChangesWithMoves(kept);
    EXPECT_TRUE(c.moves.empty());
    expectKeptIsWhole();
    ticker.step(30);  // coming in: nothing of it showed before
    c = window->paintChangesWithMoves(kept);
    EXPECT_TRUE(c.moves.empty());
    ticker.step(30);
    c = window->paintChangesWithMoves(kept);
    ASSERT_EQ(c.moves.size(), 1u);
    EXPECT_EQ(c.moves[0].to(), (Rect{520, 840, 60, 60}));
    expectKeptIsWhole();
}

// What is put over the line between its steps, shown or moved there, or a fading of the
// strip, painted on its own: the next step does not move the line's pixels.
TEST_F(RepaintTest, WhatComesOverAMovingLineBetweenItsStepsStopsItsMoves) {
    TickerStrip ticker(*page);
    auto badge = std::make_shared<View>(Rect{300, 200, 10, 10});
    badge->setBackgroundColor(Color::red());
    page->addSubview(badge);
    (void)window->paintChanges(kept);
    const std::function<void()> changes[] = {
        [&] {
            badge->setFrame({300, 425, 10, 10});
        },                                     // moved over it
        [&] { badge->setHidden(false); },      // shown there again
        [&] { ticker.strip->setAlpha(0.8); },  // the strip fades
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        for (int k = 0; k < 3; ++k) {
            ticker.step();
            ASSERT_EQ(window->paintChangesWithMoves(kept).moves.size(), 1u) << i << " " << k;
        }
        changes[i]();
        (void)window->paintChangesWithMoves(kept);
        ticker.step();
        EXPECT_TRUE(window->paintChangesWithMoves(kept).moves.empty()) << i;
        expectKeptIsWhole();
        // Taken away again: the line moves its pixels once more.
        badge->setHidden(true);
        ticker.strip->setAlpha(1);
        ticker.step();
        (void)window->paintChangesWithMoves(kept);
        ticker.step();
        EXPECT_EQ(window->paintChangesWithMoves(kept).moves.size(), 1u) << i;
        expectKeptIsWhole();
    }
}

TEST_F(RepaintTest, AMoveIsPaintedAsMarkedWhenMovingPixelsWouldNotShowWhatAPaintShows) {
    struct Case {
        const char* what;
        std::function<void(TickerStrip&, View& page)> before;  // once, then a paint
        std::function<void(TickerStrip&)> turn;                // with the step, in one turn
        double by = 1;
    } cases[] = {
        {"half a pixel", {}, {}, 0.25},
        {"a view over it",
         [](TickerStrip&, View& page) {
             auto badge = std::make_shared<View>(Rect{300, 425, 10, 10});
             badge->setBackgroundColor(Color::red());
             page.addSubview(badge);
         },
         {}},
        {"a titled button over it",
         [](TickerStrip&, View& page) {
             auto button = std::make_shared<Button>(Rect{0, 300, 320, 180});
             button->setTitle("确定");
             page.addSubview(button);
         },
         {}},
        {"its text changed", {}, [](TickerStrip& t) { t.line->setText("新的快讯 新的快讯"); }},
        {"see-through over a view under it",
         [](TickerStrip& t, View&) {
             t.line->setBackgroundColor(Color::clear());
             auto mark = std::make_shared<View>(Rect{100, 5, 20, 20});
             mark->setBackgroundColor(Color::red());
             t.strip->insertSubview(mark, 0);
         },
         {}},
        {"see-through over a see-through strip",
         [](TickerStrip& t, View&) {
             t.line->setBackgroundColor(Color::clear());
             t.strip->setBackgroundColor(Color::black().withAlpha(0.5));
         },
         {}},
        {"an opaque square over its middle",
         [](TickerStrip& t, View&) {
             auto square = std::make_shared<View>(Rect{150, 0, 20, 30});
             square->setBackgroundColor(Color::red());
             t.strip->addSubview(square);
         },
         {}},
        {"an opaque icon at its end with a badge that reaches past it",
         [](TickerStrip& t, View&) {
             auto icon = std::make_shared<View>(Rect{0, 0, 40, 30});
             icon->setBackgroundColor(Color::blue());
             auto badge = std::make_shared<View>(Rect{35, 5, 10, 10});
             badge->setBackgroundColor(Color::red());
             icon->addSubview(badge);
             t.strip->addSubview(icon);
         },
         {}},
        {"a faded strip", [](TickerStrip& t, View&) { t.strip->setAlpha(0.8); }, {}},
        {"a turned strip",
         [](TickerStrip& t, View&) { t.strip->setTransform(ViewTransform::makeRotation(0.01)); },
         {}},
        {"what lies under changed",
         {},
         [](TickerStrip& t) { t.strip->setBackgroundColor(Color::blue()); }},
    };
    for (const Case& k : cases) {
        auto own = std::make_shared<View>(Rect{0, 0, 320, 480});
        own->setBackgroundColor(Color::white());
        page->addSubview(own);
        TickerStrip ticker(*own);
        if (k.before) k.before(ticker, *own);
        (void)window->paintChanges(kept);
        ticker.step(k.by);
        if (k.turn) k.turn(ticker);
        const SurfaceChanges c = window->paintChangesWithMoves(kept);
        EXPECT_TRUE(c.moves.empty()) << k.what;
        expectKeptIsWhole();
        own->removeFromSuperview();
        (void)window->paintChanges(kept);
    }
}

// A news line as a watchlist page has it: clear, white on a bar of one colour that clips it
// and lies off the pixel grid, with an opaque icon over the bar's left end.
struct IconTickerBar {
    std::shared_ptr<View> bar = std::make_shared<View>(Rect{0, 89.1, 320, 30});
    std::shared_ptr<Label> line = std::make_shared<Label>(Rect{40, 0, 1500, 30});
    std::shared_ptr<View> icon = std::make_shared<CountingView>(Rect{0, 0, 40, 30});
    explicit IconTickerBar(View& page) {
        bar->setBackgroundColor(Color::rgb(29, 34, 38));
        bar->setClipsToBounds(true);
        line->setTextColor(Color::white());
        line->setFont(Font::system(15));
        std::string text;
        for (int i = 0; i < 40; ++i) text += "快讯" + std::to_string(i) + " ";
        line->setText(text);
        icon->setBackgroundColor(Color::rgb(29, 34, 38));
        bar->addSubview(line);
        bar->addSubview(icon);
        page.addSubview(bar);
    }
    void step() {
        const Rect f = line->frame();
        line->setFrame({f.x() - 1, f.y(), f.width(), f.height()});
    }
};

TEST_F(RepaintTest, AClearLineOverItsBarMovesItsPixelsBesideTheIconOverIt) {
    IconTickerBar ticker(*page);
    (void)window->paintChanges(kept);
    // From its start beside the icon to well under it.
    for (int i = 0; i < 60; ++i) {
        ticker.step();
        const SurfaceChanges c = window->paintChangesWithMoves(kept);
        ASSERT_EQ(c.moves.size(), 1u) << i;
        EXPECT_EQ(c.moves[0].dx, -2) << i;
        // Right of the icon's 80: the bar's rows 179 to 237, which are whole pixels, and the
        // rows 178 and 238 its edges partly cover, over the page's plain white.
        EXPECT_EQ(c.moves[0].to(), (Rect{80, 178, 558, 61})) << i;
        // Painted: the column uncovered at the right edge, and where the line passed under
        // the icon, the icon's edge rows; nothing inside the icon, which hides what lies under
        // it: left as it is.
        double painted = 0;
        for (const Rect& r : c.painted) {
            painted += r.width() * r.height();
            EXPECT_FALSE(r.intersects(Rect{0, 179, 80, 59})) << i;
        }
        EXPECT_LE(painted, 2.0 * 61 + 2 * 80) << i;
        if (i % 20 == 0) {
            expectKeptIsWhole();
        }
    }
    expectKeptIsWhole();
    // The icon changed: painted as marked, and the next step moves again.
    ticker.icon->setBackgroundColor(Color::rgb(30, 34, 38));
    ticker.step();
    EXPECT_TRUE(window->paintChangesWithMoves(kept).moves.empty());
    expectKeptIsWhole();
    ticker.step();
    EXPECT_EQ(window->paintChangesWithMoves(kept).moves.size(), 1u);
    expectKeptIsWhole();
    // Under the bar's top edge, a picture: the row along that edge is painted as marked, the
    // one along the bottom edge still moves.
    auto under = std::make_shared<View>(Rect{100, 85, 10, 5});
    under->setBackgroundColor(Color::red());
    page->insertSubviewBelow(under, ticker.bar.get());
    (void)window->paintChangesWithMoves(kept);
    ticker.step();
    const SurfaceChanges c = window->paintChangesWithMoves(kept);
    ASSERT_EQ(c.moves.size(), 1u);
    EXPECT_EQ(c.moves[0].to(), (Rect{80, 179, 558, 60}));
    expectKeptIsWhole();
}

TEST(Repaint, ViewsOutsideAWindowMarkNothingAndATornDownWindowTakesNoMarks) {
    TestLoop loop;
    auto loose = std::make_shared<Label>(Rect{0, 0, 10, 10});
    loose->setText("x");  // no window: nothing to do

    // A page whose controller takes a view away while the window is torn down.
    struct Page : ViewController {
        std::shared_ptr<View> extra = std::make_shared<View>(Rect{0, 0, 10, 10});
        void viewDidLoad() override { view()->addSubview(extra); }
        ~Page() override { extra->removeFromSuperview(); }
    };
    auto window = std::make_shared<Window>(Rect{0, 0, 100, 100});
    window->setRootViewController(std::make_shared<Page>());
    Surface s(200, 200, 2.0);
    (void)window->paintChanges(s);
    window.reset();  // no crash: the window's marks outlive its views
}

}  // namespace
}  // namespace platform
