/*
 * Drives the recorder as drawing code would and reads the recorded ops back. The cases cover how
 * transforms reach the bounds, what save() and restore() bring back, and which style each op
 * keeps. Expected places are in base coordinates, so they include the translate or scale in force
 * when the shape was added.
 */
#include "platform/render/RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace platform {
namespace {

TEST(RecordingGraphicsContext, RecordsFillsWithColourAndGeometry) {
    RecordingGraphicsContext ctx;
    ctx.save();
    ctx.translate(10, 20);
    // Two candle bodies, as a chart would draw them.
    ctx.setFillColor(Color::red());
    ctx.fillRect(Rect(0, 5, 6, 30));
    ctx.setFillColor(Color::green());
    ctx.fillRect(Rect(8, 10, 6, 12));
    ctx.restore();
    // After the restore both the green and the translation are gone, hence black at (0, 0).
    ctx.fillRect(Rect(0, 0, 1, 1));

    auto fills = ctx.fills();
    ASSERT_EQ(fills.size(), 3u) << ctx.describe();
    EXPECT_EQ(fills[0].color, Color::red());
    // x is 0 + 10 and y is 5 + 20 from the translation; the size is unchanged.
    EXPECT_EQ(fills[0].bounds, Rect(10, 25, 6, 30));
    EXPECT_TRUE(fills[0].isRect());
    EXPECT_EQ(fills[1].color, Color::green());
    EXPECT_EQ(fills[1].bounds.width(), 6);
    EXPECT_EQ(fills[2].color, Color::black());  // restored
    EXPECT_EQ(fills[2].bounds, Rect(0, 0, 1, 1));
}

TEST(RecordingGraphicsContext, RecordsStrokeStyle) {
    RecordingGraphicsContext ctx;
    ctx.setStrokeColor(Color::blue());
    ctx.setLineWidth(2);
    ctx.setLineDash({3, 2});
    ctx.setLineCap(LineCap::Round);
    ctx.setAntialias(false);
    ctx.strokePolyline({{0, 0}, {10, 5}, {20, -5}});
    // Set after the polyline, so only the second stroke is scaled: its width of 2 becomes 4, and
    // (1, 1) to (2, 2) becomes (2, 2) to (4, 4).
    ctx.scale(2, 2);
    ctx.strokeLine({1, 1}, {2, 2});
    auto s = ctx.strokes();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].bounds, Rect(0, -5, 20, 10));
    EXPECT_EQ(s[0].path.size(), 3u);
    EXPECT_EQ(s[0].dash, (std::vector<double>{3, 2}));
    EXPECT_EQ(s[0].cap, LineCap::Round);
    EXPECT_FALSE(s[0].antialias);
    EXPECT_EQ(s[1].bounds, Rect(2, 2, 2, 2));
    EXPECT_EQ(s[1].lineWidth, 4);
    // An empty path records nothing.
    ctx.strokePath();
    // Asks again because s is a copy taken earlier.
    EXPECT_EQ(ctx.strokes().size(), 2u);
}

TEST(RecordingGraphicsContext, RecordsTextImagesClipAndAlpha) {
    RecordingGraphicsContext ctx;
    ctx.translate(5, 5);
    ctx.clipToRect(Rect(0, 0, 100, 20));
    ctx.setAlpha(0.5);
    ctx.drawText("开盘", Point(1, 2), Font::system(12), Color::gray());
    ctx.drawText("收盘价", Rect(0, 0, 80, 20), Font::boldSystem(14), Color::red(),
                 TextAlignment::Right, LineBreakMode::TruncateTail, 1);
    ctx.drawImage(Image::placeholder({10, 10}, "nope"), Rect(0, 0, 10, 10));
    ctx.beginPath();
    // A quarter turn about the mapped centre (5, 5) runs from (15, 5) to (5, 15), so its box is 10
    // by 10. The tolerance below covers the rounding in the cosine and sine.
    ctx.addArc({0, 0}, 10, 0, M_PI / 2);
    ctx.fillPath();

    EXPECT_EQ(ctx.textStrings(), (std::vector<std::string>{"开盘", "收盘价"}));
    auto open = ctx.findText("开盘");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->bounds.origin, Point(6, 7));
    EXPECT_EQ(open->color, Color::gray());
    EXPECT_EQ(open->alpha, 0.5);
    ASSERT_TRUE(open->clip);
    EXPECT_EQ(*open->clip, Rect(5, 5, 100, 20));
    auto close = ctx.findText("收盘价");
    EXPECT_EQ(close->alignment, TextAlignment::Right);
    EXPECT_TRUE(close->font.bold);
    EXPECT_FALSE(ctx.findText("不存在"));
    auto images = ctx.images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].imageName, "nope");
    EXPECT_TRUE(images[0].imagePlaceholder);
    auto arc = ctx.fills().at(0);
    EXPECT_NEAR(arc.bounds.x(), 5, 1e-9);
    EXPECT_NEAR(arc.bounds.width(), 10, 1e-9);
    EXPECT_NEAR(arc.bounds.height(), 10, 1e-9);
    EXPECT_NE(ctx.describe().find("收盘价"), std::string::npos);
}

}  // namespace
}  // namespace platform
