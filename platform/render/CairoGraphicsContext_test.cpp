#include "platform/render/CairoGraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/render/PixelCount.h"
#include "platform/render/Surface.h"
#include "platform/render/TextMeasure.h"

namespace platform {
namespace {

TEST(CairoGraphicsContext, FillsAtTwoPixelsPerPoint) {
    Surface s = Surface::forPoints({50, 40}, 2);
    ASSERT_EQ(s.pixelWidth(), 100);
    ASSERT_EQ(s.pixelHeight(), 80);
    s.clear(Color::white());
    auto ctx = s.context();
    ctx->fillRect(Rect(10, 10, 20, 10), Color::red());
    EXPECT_TRUE(s.pixel(20, 20).nearly(Color::red()));
    EXPECT_TRUE(s.pixel(59, 39).nearly(Color::red()));
    EXPECT_TRUE(s.pixel(60, 40).nearly(Color::white()));
    EXPECT_TRUE(s.pixel(19, 19).nearly(Color::white()));
}

TEST(CairoGraphicsContext, PixelAlignedBoxesLieOnWholeDevicePixels) {
    Surface s = Surface::forPoints({50, 40}, 2);
    auto ctx = s.context();
    ctx->translate(0.3, 0);
    // In device pixels x 2.6 .. 5.6 and y 2.2 .. 2.8: to 3 .. 6, and the thin height kept as
    // one pixel.
    Rect r = ctx->pixelAligned({1, 1.1, 1.5, 0.3});
    EXPECT_NEAR(r.x(), 1.2, 1e-12);
    EXPECT_NEAR(r.maxX(), 2.7, 1e-12);
    EXPECT_NEAR(r.y(), 1.0, 1e-12);
    EXPECT_NEAR(r.height(), 0.5, 1e-12);
    // Empty stays empty; a rotated context gives the rect back.
    EXPECT_EQ(ctx->pixelAligned({1, 1, 0, 4}).width(), 0);
    ctx->rotate(0.5);
    EXPECT_EQ(ctx->pixelAligned({1, 1.1, 1.5, 0.3}), (Rect{1, 1.1, 1.5, 0.3}));
    // Filled where it was moved to: whole pixels, nothing smoothed at the edges.
    Surface t = Surface::forPoints({20, 20}, 2);
    t.clear(Color::white());
    auto g = t.context();
    g->fillRect(g->pixelAligned({2.2, 2.2, 3.3, 3.3}), Color::black());
    for (int x = 0; x < 20; ++x) {
        const Color c = t.pixel(x, 6);
        EXPECT_TRUE(c.nearly(Color::black()) || c.nearly(Color::white())) << x;
    }
}

TEST(CairoGraphicsContext, TransformClipAlphaAndRestore) {
    Surface s(100, 100, 1);
    s.clear(Color::white());
    auto ctx = s.context();
    ctx->save();
    ctx->translate(50, 50);
    ctx->clipToRect(Rect(0, 0, 10, 10));
    ctx->fillRect(Rect(-50, -50, 100, 100), Color::blue());
    ctx->restore();
    EXPECT_TRUE(s.pixel(55, 55).nearly(Color::blue()));
    EXPECT_TRUE(s.pixel(45, 45).nearly(Color::white()));
    EXPECT_TRUE(s.pixel(61, 55).nearly(Color::white()));

    ctx->setAlpha(0.5);
    ctx->fillRect(Rect(0, 0, 10, 10), Color::black());
    Color half = s.pixel(5, 5);
    EXPECT_NEAR(half.r, 0.5, 0.02);
    ctx->restore();  // unbalanced: ignored
}

TEST(CairoGraphicsContext, AClipToSeveralRectsLetsPaintThroughInEachAndNowhereElse) {
    Surface s(100, 100, 1);
    s.clear(Color::white());
    auto ctx = s.context();
    ctx->save();
    ctx->clipToRect(Rect(0, 0, 95, 100));
    ctx->clipToRects({Rect(10, 10, 5, 80), Rect(90, 0, 10, 1)});
    ctx->fillRect(Rect(0, 0, 100, 100), Color::blue());
    ctx->restore();
    EXPECT_TRUE(s.pixel(12, 50).nearly(Color::blue()));
    EXPECT_TRUE(s.pixel(92, 0).nearly(Color::blue()));
    EXPECT_TRUE(s.pixel(96, 0).nearly(Color::white()));  // outside the clip before
    EXPECT_TRUE(s.pixel(50, 0).nearly(Color::white()));  // between the two
    EXPECT_TRUE(s.pixel(92, 1).nearly(Color::white()));
    ctx->save();
    ctx->clipToRects({});
    ctx->fillRect(Rect(0, 0, 100, 100), Color::red());
    ctx->restore();
    EXPECT_TRUE(s.pixel(50, 50).nearly(Color::white()));
}

TEST(CairoGraphicsContext, LinesWithoutAntialiasAreCrisp) {
    Surface s(40, 40, 1);
    s.clear(Color::white());
    auto ctx = s.context();
    ctx->setAntialias(false);
    ctx->setStrokeColor(Color::black());
    ctx->setLineWidth(1);
    ctx->strokeLine({0, 10.5}, {40, 10.5});
    EXPECT_TRUE(s.pixel(20, 10).nearly(Color::black()));
    EXPECT_TRUE(s.pixel(20, 9).nearly(Color::white()));
    EXPECT_TRUE(s.pixel(20, 11).nearly(Color::white()));

    // A dashed line leaves gaps.
    ctx->setLineDash({4, 4});
    ctx->strokeLine({0, 30.5}, {40, 30.5});
    EXPECT_TRUE(s.pixel(1, 30).nearly(Color::black()));
    EXPECT_TRUE(s.pixel(5, 30).nearly(Color::white()));
}

TEST(CairoGraphicsContext, ArcsAndEllipses) {
    Surface s(100, 100, 1);
    s.clear(Color::white());
    auto ctx = s.context();
    ctx->setFillColor(Color::green());
    ctx->beginPath();
    ctx->addArc({50, 50}, 20, 0, 2 * M_PI);
    ctx->fillPath();
    EXPECT_TRUE(s.pixel(50, 50).nearly(Color::green()));
    EXPECT_TRUE(s.pixel(50, 25).nearly(Color::white()));
    EXPECT_TRUE(s.pixel(32, 32).nearly(Color::white()));  // outside the circle, inside its box
}

TEST(CairoGraphicsContext, ChineseTextRendersToPng) {
    Surface s = Surface::forPoints({200, 40}, 2);
    s.clear(Color::white());
    auto ctx = s.context();
    Size used = ctx->drawText("财经直播", Point(10, 10), Font::system(18), Color::black());
    EXPECT_GT(used.width, 60);
    // Ink where the text is, none elsewhere.
    Rect textPx(20, 20, used.width * 2, used.height * 2);
    double ink = s.inkCoverage(textPx, Color::white());
    EXPECT_GT(ink, 0.08);
    EXPECT_LT(ink, 0.8);
    EXPECT_EQ(s.inkCoverage(Rect(250, 0, 150, 80), Color::white()), 0);
    // Some pixels are really dark: the glyphs were drawn, not boxes of missing-glyph fallbacks.
    int dark = 0;
    for (int y = 20; y < 20 + int(used.height * 2); ++y)
        for (int x = 20; x < 20 + int(used.width * 2); ++x)
            if (s.pixel(x, y).r < 0.2) ++dark;
    EXPECT_GT(dark, 100);

    auto path = std::filesystem::temp_directory_path() / "render_chinese_test.png";
    ASSERT_TRUE(s.writePng(path.string()));
    auto img = Image::fromFile(path.string(), 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), Size(200, 40));
    EXPECT_TRUE(img->bitmap().colorAt(1, 1).nearly(Color::white()));
    std::filesystem::remove(path);
    EXPECT_FALSE(s.writePng("/nonexistent-dir/x.png"));
}

// Emoji in a text take the colour emoji font: each is drawn in its own colours, whatever the
// text colour, not as a missing-glyph box or a black outline; the text around stays black.
TEST(CairoGraphicsContext, EmojiAreDrawnInColour) {
    for (const char* emoji : {"🚀", "💰", "😀"}) {
        Surface s = Surface::forPoints({120, 40}, 2);
        s.clear(Color::white());
        Size used = s.context()->drawText(std::string("涨") + emoji + "停", Point(10, 10),
                                          Font::system(18), Color::black());
        int coloured = 0, dark = 0;
        for (int y = 20; y < 20 + int(used.height * 2); ++y)
            for (int x = 20; x < 20 + int(used.width * 2); ++x) {
                const Color c = s.pixel(x, y);
                const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
                coloured += hi - lo > 0.35;
                dark += hi < 0.2;
            }
        EXPECT_GT(coloured, 150) << emoji;
        EXPECT_GT(dark, 100) << emoji;  // the Chinese on either side
    }
}

TEST(CairoGraphicsContext, TextInRectAlignsAndCuts) {
    Font f = Font::system(16);
    auto inkCentre = [&](TextAlignment a) {
        Surface s(200, 30, 1);
        s.clear(Color::white());
        s.context()->drawText("中文", Rect(0, 0, 200, 30), f, Color::black(), a,
                              LineBreakMode::TruncateTail, 1);
        double sum = 0, n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                if (s.pixel(x, y).r < 0.5) {
                    sum += x;
                    ++n;
                }
        return n ? sum / n : -1;
    };
    EXPECT_LT(inkCentre(TextAlignment::Left), 40);
    EXPECT_NEAR(inkCentre(TextAlignment::Center), 100, 6);
    EXPECT_GT(inkCentre(TextAlignment::Right), 160);

    // Only the lines that fit the rect are drawn.
    Surface s(60, 200, 1);
    s.clear(Color::white());
    double line = f.lineHeight();
    Size used = s.context()->drawText("一二三四五六七八九十一二三四五六七八九十",
                                      Rect(0, 0, 60, line * 2.5), f, Color::black());
    EXPECT_NEAR(used.height, std::ceil(2 * line), 1);
    EXPECT_EQ(s.inkCoverage(Rect(0, std::ceil(line * 2) + 1, 60, 100), Color::white()), 0);
}

// A word broken over lines is shown as written: each wrapped line draws the same ink as its
// text drawn alone, with no hyphen after it that nobody typed. Plain and attributed text, in
// every wrapping mode.
TEST(CairoGraphicsContext, WrappedWordsGetNoInsertedHyphen) {
    const std::string text =
        "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz nowrapping "
        "Supercalifragilisticexpialidocious";
    const Font f = Font::system(14);
    const double width = 70, scale = 2;
    // The right end of the ink in a band of rows (pixels), or -1.
    auto rightInk = [](const Surface& s, int y0, int y1) {
        int right = -1;
        for (int y = std::max(0, y0); y < std::min(y1, s.pixelHeight()); ++y)
            for (int x = 0; x < s.pixelWidth(); ++x)
                if (s.pixel(x, y).r < 0.5) right = std::max(right, x);
        return right;
    };
    for (LineBreakMode mode : {LineBreakMode::WordWrap, LineBreakMode::CharWrap}) {
        for (bool attributed : {false, true}) {
            const TextLayoutOptions options{{width, kUnbounded}, mode, 0, TextAlignment::Left};
            const AttributedText rich(text, f, Color::black());
            const TextMetrics m = attributed ? TextMeasure::layout(rich, options)
                                             : TextMeasure::layout(text, f, options);
            ASSERT_GE(m.lines.size(), 4u);
            std::string joined;
            for (const auto& line : m.lines) joined += line;
            EXPECT_EQ(joined, text);

            Surface wrapped = Surface::forPoints({width + 40, m.size.height + 10}, scale);
            wrapped.clear(Color::white());
            const Rect box(0, 0, width, kUnbounded);
            if (attributed)
                wrapped.context()->drawText(rich, box, TextAlignment::Left, mode);
            else
                wrapped.context()->drawText(text, box, f, Color::black(), TextAlignment::Left,
                                            mode);
            Surface alone = Surface::forPoints({width + 40, m.size.height + 10}, scale);
            alone.clear(Color::white());
            const double line = m.size.height / double(m.lines.size());
            for (size_t i = 0; i < m.lines.size(); ++i)
                alone.context()->drawText(m.lines[i], Point(0, line * double(i)), f,
                                          Color::black());
            for (size_t i = 0; i < m.lines.size(); ++i) {
                const int y0 = int(line * double(i) * scale) + 2;
                const int y1 = int(line * double(i + 1) * scale) - 2;
                EXPECT_LE(rightInk(wrapped, y0, y1), rightInk(alone, y0, y1) + 1)
                    << "line " << i << " \"" << m.lines[i] << "\" attributed " << attributed
                    << " mode " << int(mode);
            }
        }
    }
}

TEST(CairoGraphicsContext, AttributedTextColours) {
    Surface s(200, 40, 1);
    s.clear(Color::white());
    AttributedText t("红红红蓝蓝蓝", Font::system(20), Color::red());
    t.setColor({3, 3}, Color::blue());
    s.context()->drawText(t, Rect(0, 0, 200, 40));
    int red = 0, blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            Color c = s.pixel(x, y);
            if (c.r > 0.8 && c.b < 0.3 && c.g < 0.3) ++red;
            if (c.b > 0.8 && c.r < 0.3 && c.g < 0.3) {
                ++blue;
                EXPECT_GT(x, 55);
            }
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(blue, 30);
}

TEST(CairoGraphicsContext, StretchableImageKeepsCaps) {
    // 10 x 10 picture: 3-pixel red frame around a green centre.
    Bitmap bm;
    bm.width = bm.height = 10;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool edge = x < 3 || y < 3 || x >= 7 || y >= 7;
            bm.pixels.push_back(edge ? 0xffff0000u : 0xff00ff00u);
        }
    auto img = Image::fromBitmap(bm, 1)->stretchable(EdgeInsets(3, 3, 3, 3));
    Surface s(100, 50, 1);
    s.clear(Color::white());
    s.context()->drawImage(img, Rect(0, 0, 100, 50));
    EXPECT_TRUE(s.pixel(1, 25).nearly(Color::red(), 0.05));
    EXPECT_TRUE(s.pixel(50, 1).nearly(Color::red(), 0.05));
    EXPECT_TRUE(s.pixel(5, 25).nearly(Color::green(), 0.05));  // plain scaling would be red
    EXPECT_TRUE(s.pixel(98, 48).nearly(Color::red(), 0.05));
    EXPECT_TRUE(s.pixel(50, 25).nearly(Color::green(), 0.05));
}

// A stretched picture of one colour drawn where its parts would meet inside a pixel (a width or
// a place in fractions of a pixel): no pixel inside it is lighter (no seam where parts meet).
TEST(CairoGraphicsContext, StretchedPartsMeetWithoutSeams) {
    Bitmap bm;
    bm.width = 80;  // 40 x 32 points at 2x, like the chat bubbles and panel backgrounds
    bm.height = 64;
    bm.pixels.assign(size_t(bm.width) * bm.height, 0xff2080c0u);
    const Color blue = Color::rgb(0x20, 0x80, 0xc0);
    const struct {
        EdgeInsets caps;
        Rect rect;
    } cases[] = {
        {EdgeInsets(20, 20, 20, 20), Rect(10, 5, 348.67, 40)},   // the pop container's width
        {EdgeInsets(20, 5, 11, 34), Rect(10.3, 5, 123.37, 40)},  // a bubble at a fraction
        {EdgeInsets(20, 20, 20, 20), Rect(10, 5.25, 100, 60.4)},
    };
    for (const auto& c : cases) {
        Surface s(800, 160, 2);
        s.clear(Color::white());
        s.context()->drawImage(Image::fromBitmap(bm, 2)->stretchable(c.caps), c.rect);
        const int x0 = int(std::ceil(c.rect.x() * 2)) + 1, x1 = int(c.rect.maxX() * 2) - 1;
        const int y0 = int(std::ceil(c.rect.y() * 2)) + 1, y1 = int(c.rect.maxY() * 2) - 1;
        for (int x = x0; x < x1; ++x)
            ASSERT_TRUE(s.pixel(x, (y0 + y1) / 2).nearly(blue, 0.02)) << x << " " << c.rect.width();
        for (int y = y0; y < y1; ++y)
            ASSERT_TRUE(s.pixel((x0 + x1) / 2, y).nearly(blue, 0.02))
                << y << " " << c.rect.height();
    }
}

TEST(CairoGraphicsContext, PicturesOffThePixelGridCoverWholePixels) {
    // 1.15 .. 5.35 points at 2x: pixels 2.3 .. 10.7, drawn on pixels 2 .. 11 with no edge
    // pixel half covered, the same at every paint (the second from the kept copy). A plain
    // colour (filled as such) and a picture with a blue corner (scaled once, then copied).
    Bitmap cornered;
    cornered.width = cornered.height = 8;
    cornered.pixels.assign(64, 0xffff0000u);
    cornered.pixels[0] = 0xff0000ffu;
    const ImagePtr pictures[] = {Image::withColor(Color::red(), {4, 4}),
                                 Image::fromBitmap(cornered, 2)};
    EXPECT_TRUE(pictures[0]->isOneColour());
    EXPECT_FALSE(pictures[1]->isOneColour());
    for (const ImagePtr& picture : pictures) {
        for (int paint = 0; paint < 2; ++paint) {
            Surface s = Surface::forPoints({8, 8}, 2);
            s.clear(Color::white());
            s.context()->drawImage(picture, Rect(1.15, 1.15, 4.2, 4.2));
            for (int x = 0; x < 16; ++x) {
                const Color c = s.pixel(x, 7);
                EXPECT_TRUE(c.nearly(x >= 2 && x < 11 ? Color::red() : Color::white())) << x;
            }
        }
    }
}

TEST(CairoGraphicsContext, KeptDrawingsOffThePixelGridShowWhatDrawingShows) {
    // A slanted line and a box whose view lies a third of a pixel off the grid.
    int drawn = 0;
    auto draw = [&drawn](GraphicsContext& g) {
        ++drawn;
        g.setStrokeColor(Color::blue());
        g.setLineWidth(1.3);
        g.strokeLine({1, 2}, {19, 9});
        g.fillRect(Rect(3.3, 4.1, 5, 2.2), Color::red());
    };
    auto paint = [&](Surface& s, Point at, bool keeps, std::unique_ptr<KeptDrawing>& kept,
                     bool& fresh) {
        s.clear(Color::white());
        auto g = s.context();
        g->setUsesKeptDrawings(keeps);
        g->translate(at.x, at.y);
        g->drawKept(kept, fresh, Rect(0, 0, 20, 10), draw);
    };
    auto same = [](const Surface& a, const Surface& b) {
        for (int y = 0; y < a.pixelHeight(); ++y)
            for (int x = 0; x < a.pixelWidth() * 4; ++x)
                if (std::abs(int(a.data()[y * a.stride() + x]) -
                             int(b.data()[y * b.stride() + x])) > 2)
                    return false;
        return true;
    };
    std::unique_ptr<KeptDrawing> kept, none;
    bool fresh = false, unused = false;
    Surface direct = Surface::forPoints({30, 20}, 2), copied = Surface::forPoints({30, 20}, 2);
    const Point places[] = {{2.1666, 3.25}, {2.1666, 3.25}, {3.1666, 3.75}, {4.5, 3.3}};
    const int drawsSoFar[] = {1, 1, 1, 2};  // moved by whole pixels: the same copy
    for (size_t i = 0; i < 4; ++i) {
        paint(copied, places[i], true, kept, fresh);
        EXPECT_EQ(drawn, drawsSoFar[i]) << i;
        const int before = drawn;
        paint(direct, places[i], false, none, unused);
        drawn = before;
        EXPECT_TRUE(same(direct, copied)) << i;
    }
}

TEST(CairoGraphicsContext, PixelCountAddsTheWholePixelsEachOperationCoversWithinTheClip) {
    struct Case {
        const char* name;
        std::function<void(GraphicsContext&)> draw;
        uint64_t pixels;  // at 2x
    };
    const Case cases[] = {
        {"a box on whole pixels",
         [](GraphicsContext& g) {
             g.fillRect({1, 1, 5, 3}, Color::red());
         },
         10 * 6},
        // 2.5..12.5 by 2.5..8.5 pixels: the pixels it touches.
        {"a box off the grid",
         [](GraphicsContext& g) {
             g.fillRect({1.25, 1.25, 5, 3}, Color::red());
         },
         11 * 7},
        {"a box cut by the clip",
         [](GraphicsContext& g) {
             g.clipToRect({0, 0, 3, 2});
             g.fillRect({1, 1, 5, 3}, Color::red());
         },
         4 * 2},
        {"painted twice",
         [](GraphicsContext& g) {
             g.fillRect({1, 1, 5, 3}, Color::red());
             g.fillRect({1, 1, 5, 3}, Color::blue());
         },
         2 * 10 * 6},
        // 1 wide: 2 pixels across, 10 down.
        {"a stroke",
         [](GraphicsContext& g) {
             g.strokeLine({2, 1}, {2, 6});
         },
         2 * 10},
        {"nothing drawn", [](GraphicsContext&) {}, 0},
    };
    for (const Case& c : cases) {
        Surface s = Surface::forPoints({20, 10}, 2);
        PixelCount count;
        auto g = s.context();
        c.draw(*g);
        EXPECT_EQ(count.pixels(), c.pixels) << c.name;
    }
    // Counts nest: the outer one takes the inner one's.
    Surface s = Surface::forPoints({20, 10}, 2);
    PixelCount outer;
    {
        PixelCount inner;
        s.clear(Color::white());
        EXPECT_EQ(inner.pixels(), 40u * 20u);
    }
    EXPECT_EQ(outer.pixels(), 40u * 20u);
}

TEST(CairoGraphicsContext, AKeptDrawingThatChangesOnEveryPaintIsDrawnInPlace) {
    // A chart redrawn on every paint gains nothing from its copy: after the first paint it
    // fills only what drawing it fills. Painted unchanged, it is kept again and copied.
    int drawn = 0;
    auto draw = [&drawn](GraphicsContext& g) {
        ++drawn;
        g.fillRect(Rect(2, 2, 4, 3), Color::red());
    };
    const Rect box(0, 0, 20, 10);
    const uint64_t drawing = 8 * 6, copy = 40 * 20;
    struct Step {
        bool changed;
        int draws;        // in all, after the paint
        uint64_t pixels;  // filled by the paint
    };
    const Step steps[] = {
        {true, 1, copy + drawing + copy},  // kept: the copy cleared, drawn, copied
        {true, 2, drawing},                // changed before the copy was used: in place
        {true, 3, drawing},
        {false, 4, copy + drawing + copy},  // unchanged: kept again
        {false, 4, copy},                   // only copied
        {false, 4, copy},
        {true, 5, copy + drawing + copy},  // the copy was of use: drawn into it again
    };
    std::unique_ptr<KeptDrawing> kept;
    bool fresh = false;
    Surface s = Surface::forPoints({30, 20}, 2);
    for (size_t i = 0; i < std::size(steps); ++i) {
        if (steps[i].changed) fresh = false;
        PixelCount count;
        auto g = s.context();
        g->drawKept(kept, fresh, box, draw);
        EXPECT_TRUE(fresh) << i;
        EXPECT_EQ(drawn, steps[i].draws) << i;
        EXPECT_EQ(count.pixels(), steps[i].pixels) << i;
        EXPECT_TRUE(s.pixel(6, 6).nearly(Color::red())) << i;
        EXPECT_TRUE(s.pixel(2, 2).a == 0) << i;
    }
}

TEST(CairoGraphicsContext, TextMeasuredFirstDrawsAsTextDrawnAlone) {
    // A label measures its text with no bound on the height, then draws it in a box of the
    // height it found (or a smaller one): the drawing may take the layout the measuring made,
    // and must show what a layout made for the box shows. Layouts are kept per thread, so the
    // text drawn alone is drawn on a thread of its own.
    const std::string chat = "第3333条：老师，黄金今天怎么看？ Gold, silver and crude oil today";
    struct Case {
        LineBreakMode mode;
        int lines;
        double width;
        double heightInLines;  // of the box drawn in; 0: the measured height
        TextAlignment alignment;
    };
    const Case cases[] = {
        {LineBreakMode::CharWrap, 0, 100, 0, TextAlignment::Left},
        {LineBreakMode::WordWrap, 0, 120, 0, TextAlignment::Left},
        {LineBreakMode::CharWrap, 0, 100, 1, TextAlignment::Left},  // cut to one line
        {LineBreakMode::TruncateTail, 1, 60, 0, TextAlignment::Left},
        {LineBreakMode::TruncateTail, 2, 100, 0, TextAlignment::Left},
        {LineBreakMode::WordWrap, 0, 120, 0, TextAlignment::Center},
    };
    const Font font = Font::system(14);
    for (const Case& c : cases) {
        const Size measured = TextMeasure::size(chat, font, {c.width, kUnbounded}, c.mode, c.lines);
        const double height =
            c.heightInLines > 0 ? c.heightInLines * font.lineHeight() : measured.height + 0.5;
        const Rect box(3, 2, c.width, height);
        auto draw = [&](Surface& s) {
            s.clear(Color::white());
            return s.context()->drawText(chat, box, font, Color::black(), c.alignment, c.mode,
                                         c.lines);
        };
        Surface afterMeasuring = Surface::forPoints({130, 140}, 2);
        const Size drawn = draw(afterMeasuring);
        Surface alone = Surface::forPoints({130, 140}, 2);
        Size drawnAlone;
        std::thread([&] { drawnAlone = draw(alone); }).join();
        EXPECT_EQ(drawn, drawnAlone) << int(c.mode) << " " << c.width;
        size_t differing = 0;
        for (int y = 0; y < alone.pixelHeight(); ++y)
            for (int x = 0; x < alone.pixelWidth() * 4; ++x)
                differing += afterMeasuring.data()[y * afterMeasuring.stride() + x] !=
                             alone.data()[y * alone.stride() + x];
        EXPECT_EQ(differing, 0u) << int(c.mode) << " " << c.width;
    }
}

}  // namespace
}  // namespace platform
