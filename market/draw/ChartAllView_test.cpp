#include "market/draw/ChartAllView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "market/data/CKLineIndex.h"
#include "market/draw/KlinePanelProbe_test.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/testing/ChartCheck.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::DrawOp;
using platform::Point;
using platform::RecordingGraphicsContext;

namespace {

ParamObjectPtr item(const char* status, std::vector<PointList> pts = {}, float max = 20,
                    float min = 10, float width = 4) {
    auto p = ParamObject::make();
    p->status = status;
    p->pointArray = std::move(pts);
    p->maxKline = max;
    p->minKline = min;
    p->klineWidth = width;
    return p;
}

std::vector<DrawOp> strokesOf(const RecordingGraphicsContext& g, const Color& c) {
    std::vector<DrawOp> out;
    for (auto& op : g.strokes())
        if (op.color.nearly(c)) out.push_back(op);
    return out;
}

std::vector<DrawOp> fillsOf(const RecordingGraphicsContext& g, const Color& c) {
    std::vector<DrawOp> out;
    for (auto& op : g.ops())
        if (op.kind == DrawOp::Kind::Fill && op.color.nearly(c)) out.push_back(op);
    return out;
}

std::vector<platform::Rect> rectsOf(const DrawOp& op) {
    std::vector<platform::Rect> out;
    for (auto& e : op.path)
        if (e.kind == platform::PathElement::Kind::Rect) out.push_back(e.rect);
    return out;
}

TEST(ChartAllView, CandlesColoursBodyAndWick) {
    ChartAllView v({0, 0, 300, 200});
    v.setIsKlineView(true);
    // A falling bar (open above close on screen: open y < close y) and a rising one.
    v.setDrawLineDataArray({item("KLINE", {{{10, 10}, {10, 90}, {10, 20}, {10, 80}},
                                           {{20, 5}, {20, 95}, {20, 70}, {20, 30}},
                                           {{30, 40}, {30, 60}, {30, 50}, {30, 50}}})});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    // The bars of one colour are one fill of boxes: a wick 1 wide, a body 2.5/3 of the bar's
    // width, both from end to end of their strokes.
    auto green = fillsOf(g, Color::green());
    auto red = fillsOf(g, Color::red());
    ASSERT_EQ(green.size(), 1u);
    auto falling = rectsOf(green[0]);  // wick and body of the falling bar
    ASSERT_EQ(falling.size(), 2u);
    EXPECT_EQ(falling[0], (platform::Rect{9.5, 10, 1, 80}));
    EXPECT_NEAR(falling[1].width(), 3.3333, 1e-3);
    EXPECT_NEAR(falling[1].midX(), 10, 1e-9);
    EXPECT_EQ(falling[1].y(), 20);
    EXPECT_EQ(falling[1].height(), 60);
    // The rising bar has wick and body, the unchanged one only its wick (red).
    ASSERT_EQ(red.size(), 1u);
    auto rising = rectsOf(red[0]);
    ASSERT_EQ(rising.size(), 3u);
    EXPECT_EQ(rising[1].y(), 30);  // the body from close (top) to open
    EXPECT_EQ(rising[2], (platform::Rect{29.5, 40, 1, 20}));
    EXPECT_TRUE(strokesOf(g, Color::red()).empty());
}

TEST(ChartAllView, ASlantedCandleIsStrokedAsBefore) {
    ChartAllView v({0, 0, 300, 200});
    v.setIsKlineView(true);
    v.setDrawLineDataArray({item("KLINE", {{{10, 10}, {12, 90}, {10, 20}, {10, 80}}})});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    auto green = strokesOf(g, Color::green());
    ASSERT_EQ(green.size(), 2u);
    EXPECT_DOUBLE_EQ(green[0].lineWidth, 1);
    EXPECT_EQ(green[0].path[1].point, Point(12, 90));
    EXPECT_NEAR(green[1].lineWidth, 3.3333, 1e-3);
    EXPECT_EQ(green[1].cap, platform::LineCap::Butt);
}

TEST(ChartAllView, GridLinesPerPanelKind) {
    struct Case {
        bool kline, fenshi;
        const char* status;
        size_t greyLines;
    } cases[] = {{true, false, "BACKLINE", 3},
                 {false, false, "BACKLINE", 0},
                 {false, true, "FSBACKLINETOP", 4},
                 {false, true, "FSBACKLINEBOTTOM", 1}};
    for (const auto& c : cases) {
        ChartAllView v({0, 0, 200, 100});
        v.setIsKlineView(c.kline);
        v.setIsFenshi(c.fenshi);
        v.setDrawLineDataArray({item(c.status)});
        RecordingGraphicsContext g;
        v.draw(g, v.bounds());
        // Half a point wide, filled as boxes: the grid lines one each, the frame one fill of
        // its four edges just inside the panel.
        auto grey = fillsOf(g, Color(0.4, 0.4, 0.4, 1));
        EXPECT_EQ(grey.size(), c.greyLines) << c.status;
        auto frame = fillsOf(g, Color::white());
        ASSERT_EQ(frame.size(), 1u) << c.status;
        auto edges = rectsOf(frame[0]);
        ASSERT_EQ(edges.size(), 4u);
        EXPECT_EQ(edges[0], (platform::Rect{0, 0, 200, 0.5}));
        EXPECT_EQ(edges[3], (platform::Rect{199.5, 0, 0.5, 100}));
        if (!grey.empty()) {
            const auto line = grey.back().bounds;
            EXPECT_EQ(line.maxX(), 198);
            EXPECT_EQ(line.midY(),
                      c.status == std::string("FSBACKLINEBOTTOM") ? 50 : 100.0 * grey.size() / 4);
            EXPECT_EQ(line.height(), 0.5);
        }
    }
}

// The panels of the three K-line charts, their bars laid out as the model lays out a window
// (slot i centred at getX(i), bodies 2.5/3 of a slot wide), at 1x, 2x and 3x: the frame shows
// on all four sides and the newest bar lies whole inside it, in the drawing and in the
// pixels. (At 1x a half-point right edge rounded on its own fell on the pixel beyond the
// panel, which the cut took away, and the newest body reached to the panel's edge.)
TEST(ChartAllView, TheNewestBarLiesWholeInsideTheFrame) {
    struct Case {
        const char* name;
        platform::Rect panel;
        int bars;
    };
    const Case cases[] = {{"the quote detail page", {44, 124, 276, 253.3333}, 60},
                          {"the live room", {89, 20, 479, 146.6667}, 120},
                          {"the watch panel", {44, 0, 424, 169.3333}, 60}};
    for (const Case& c : cases) {
        auto panel = std::make_shared<ChartAllView>(c.panel);
        panel->setIsKlineView(true);
        ChartFrame& f = *panel->chartFrame();
        f.left = 0;
        f.right = float(c.bars);
        f.top = 20;
        f.bottom = 10;
        // Rising bars: wick from 19.5 to 10.5, body from 12 to 18.
        std::vector<PointList> candles;
        for (int i = 0; i < c.bars; ++i) {
            const double x = f.getX(float(i));
            candles.push_back(
                {{x, f.getY(19.5f)}, {x, f.getY(10.5f)}, {x, f.getY(12)}, {x, f.getY(18)}});
        }
        const float slot = f.getX(1) - f.getX(0);
        panel->setDrawLineDataArray(
            {item("BACKLINE", {}, 20, 10, slot), item("KLINE", candles, 20, 10, slot)});
        const double W = c.panel.width(), H = c.panel.height();

        // The drawing: the frame's right edge ends on the panel's, every bar lies between the
        // frame's left and right edges, and the newest has its wick and its body.
        RecordingGraphicsContext g;
        panel->draw(g, panel->bounds());
        auto frame = fillsOf(g, Color::white());
        ASSERT_EQ(frame.size(), 1u) << c.name;
        const auto edges = rectsOf(frame[0]);
        ASSERT_EQ(edges.size(), 4u) << c.name;
        EXPECT_DOUBLE_EQ(edges[3].maxX(), W) << c.name;
        EXPECT_DOUBLE_EQ(edges[1].maxY(), H) << c.name;
        auto red = fillsOf(g, Color::red());
        ASSERT_EQ(red.size(), 1u) << c.name;
        const double newest = f.getX(float(c.bars - 1));
        int newestParts = 0;
        for (const platform::Rect& r : rectsOf(red[0])) {
            EXPECT_GE(r.x(), edges[2].maxX() - 1e-9) << c.name;
            EXPECT_LE(r.maxX(), edges[3].x() + 1e-9) << c.name;
            newestParts += std::abs(r.midX() - newest) < slot / 2;
        }
        EXPECT_EQ(newestParts, 2) << c.name;

        // The pixels.
        for (const double scale : {1.0, 2.0, 3.0}) {
            const std::string at = std::string(c.name) + " at " + std::to_string(int(scale)) + "x";
            auto window = std::make_shared<platform::Window>(
                platform::Rect{0, 0, c.panel.maxX(), c.panel.maxY()});
            window->setBackgroundColor(Color::black());
            window->addSubview(panel);
            auto s = platform::Surface::forPoints(window->bounds().size, scale);
            window->paint(*s.context());
            panel->removeFromSuperview();
            const int x0 = int(std::lround(c.panel.x() * scale));
            const int x1 = int(std::lround(c.panel.maxX() * scale));
            const int y0 = int(std::lround(c.panel.y() * scale));
            const int y1 = int(std::lround(c.panel.maxY() * scale));
            // The frame: white all along its four edges (no bar reaches them; the grid lines
            // run from the left edge).
            const Color grid(0.4, 0.4, 0.4, 1);
            int gaps = 0;
            for (int y = y0; y < y1; ++y)
                gaps += !(s.pixel(x0, y).nearly(Color::white()) || s.pixel(x0, y).nearly(grid)) +
                        !s.pixel(x1 - 1, y).nearly(Color::white());
            for (int x = x0; x < x1; ++x)
                gaps += !s.pixel(x, y0).nearly(Color::white()) +
                        !s.pixel(x, y1 - 1).nearly(Color::white());
            EXPECT_EQ(gaps, 0) << at;
            // The wicks: the red runs of a row above the bodies, [begin, end) in pixels.
            const int wickRow = int((c.panel.y() + f.getY(19)) * scale);
            std::vector<std::pair<int, int>> wicks;
            for (int x = x0; x < x1; ++x) {
                if (!s.pixel(x, wickRow).nearly(Color::red())) continue;
                if (wicks.empty() || wicks.back().second != x)
                    wicks.push_back({x, x + 1});
                else
                    wicks.back().second = x + 1;
            }
            ASSERT_EQ(int(wicks.size()), c.bars) << at;
            // A bar's body in a row through the bodies: the red on either side of its wick, up
            // to half way to the next wick (bodies of neighbours may touch at 1x).
            const int bodyRow = int((c.panel.y() + f.getY(14)) * scale);
            auto body = [&](size_t i) {
                const auto [w0, w1] = wicks[i];
                const int from = i > 0 ? (wicks[i - 1].second + w0) / 2 : x0;
                const int to = i + 1 < wicks.size() ? (w1 + wicks[i + 1].first) / 2 : x1;
                int b0 = w0, b1 = w1;
                while (b0 > from && s.pixel(b0 - 1, bodyRow).nearly(Color::red())) --b0;
                while (b1 < to && s.pixel(b1, bodyRow).nearly(Color::red())) ++b1;
                return std::pair{b0, b1};
            };
            // The newest body as wide as the one before it (to a pixel), on both sides of its
            // wick alike (to a pixel), and clear of the frame.
            const auto [b0, b1] = body(wicks.size() - 1);
            const auto [p0, p1] = body(wicks.size() - 2);
            const auto [w0, w1] = wicks.back();
            EXPECT_GE(b1 - b0, p1 - p0 - 1) << at;
            EXPECT_LE(std::abs((w0 - b0) - (b1 - w1)), 1) << at;
            EXPECT_GE(w0 - b0, 1) << at;
            EXPECT_GE(b1 - w1, 1) << at;
            EXPECT_LE(b1, x1 - 1) << at;
        }
    }
}

// A bar that lies partly beyond the panel (a window that begins or ends between two bars) is cut
// at the frame: its part inside the frame is drawn, nothing of it over the frame.
TEST(ChartAllView, ABarReachingPastTheFrameIsCutAtIt) {
    ChartAllView v({0, 0, 300, 200});
    v.setIsKlineView(true);
    // Rising bars (the close above the open) centred on the panel's left and right edges, with
    // bodies 10 points wide.
    v.setDrawLineDataArray({item("BACKLINE"), item("KLINE",
                                                   {{{0, 20}, {0, 180}, {0, 150}, {0, 50}},
                                                    {{300, 20}, {300, 180}, {300, 150}, {300, 50}}},
                                                   20, 10, 12)});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    const auto frame = fillsOf(g, Color::white());
    ASSERT_EQ(frame.size(), 1u);
    const auto edges = rectsOf(frame[0]);
    ASSERT_EQ(edges.size(), 4u);
    const double inLeft = edges[2].maxX(), inRight = edges[3].x();
    EXPECT_EQ(inLeft, 0.5);
    EXPECT_EQ(inRight, 299.5);
    // The wicks lie on the frame and beyond: none is left. The bodies end at the frame.
    const auto red = fillsOf(g, Color::red());
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(rectsOf(red[0]), (std::vector<platform::Rect>{{inLeft, 50, 5 - inLeft, 100},
                                                            {295, 50, inRight - 295, 100}}));
}

// Whatever its items hold (an average beyond the visible bars' range, a line from left of the
// first bar, a bar off the axis), a chart draws only in its panel, also on a panel off the
// pixel grid under a header.
TEST(ChartAllView, EverythingDrawnStaysInThePanel) {
    struct Case {
        const char* name;
        bool kline;
        ParamObjectPtr item;
    };
    const Case cases[] = {
        {"an average above and left", true, item("MA5", {{{-40, -30}, {60, 50}, {150, 190}}})},
        {"an average below", true, item("MA10", {{{10, 250}, {60, 50}, {190, -60}}})},
        {"a bar off the axis", true,
         item("KLINE", {{{50, -30}, {50, 150}, {50, 20}, {50, 130}},
                        {{80, -10}, {80, 90}, {80, 95}, {80, -5}}})},
        {"the time-sharing line", false, item("FSLINE", {{{-10, -50}, {100, 300}}})},
        {"volume", false, item("FSVOLUME", {{{50, -20}}, {{50, 200}}, {{1, 0}}})},
    };
    const platform::Rect panel{20, 40.3333, 160, 100.3333};
    for (const Case& c : cases) {
        // The drawing, clipped to the panel.
        ChartAllView v(panel);
        v.setIsKlineView(c.kline);
        v.setIsFenshi(!c.kline);
        v.setDrawLineDataArray({item(c.kline ? "BACKLINE" : "FSBACKLINETOP"), c.item});
        RecordingGraphicsContext g;
        v.draw(g, v.bounds());
        ASSERT_FALSE(g.ops().empty()) << c.name;
        for (const DrawOp& op : g.ops()) {
            ASSERT_TRUE(op.clip) << c.name;
            EXPECT_TRUE(v.bounds().contains(*op.clip)) << c.name;
        }
        // The pixels: the header and everything around the panel keep their colour.
        auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 200, 160});
        window->setBackgroundColor(Color::black());
        auto header = std::make_shared<platform::View>(platform::Rect{0, 0, 200, 40});
        header->setBackgroundColor(Color::blue());
        window->addSubview(header);
        auto chart = std::make_shared<ChartAllView>(panel);
        chart->setIsKlineView(c.kline);
        chart->setIsFenshi(!c.kline);
        chart->setDrawLineDataArray({c.item});
        window->addSubview(chart);
        auto s = platform::Surface::forPoints({200, 160}, 2);
        window->paint(*s.context());
        // The panel's pixels, to the nearest pixel edges.
        const int x0 = 40, x1 = 360, y0 = 81, y1 = 281;
        size_t outside = 0, inside = 0;
        for (int y = 0; y < s.pixelHeight(); ++y) {
            for (int x = 0; x < s.pixelWidth(); ++x) {
                const Color p = s.pixel(x, y);
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                const bool background = p.nearly(y < 80 ? Color::blue() : Color::black());
                (in ? inside : outside) += !background;
            }
        }
        EXPECT_EQ(outside, 0u) << c.name;
        EXPECT_GT(inside, 0u) << c.name;
    }
}

// The chart check reads a K-line panel's bars back from its drawing: each lies within the
// axis, as the bars set it; an average beyond the range is no fault (the panel cuts it).
TEST(ChartAllView, TheChartCheckHoldsTheBarsToTheAxis) {
    using K = platform::ChartFault::Kind;
    struct Case {
        const char* name;
        std::vector<ParamObjectPtr> items;
        std::vector<K> expected;
    };
    // On a panel 200 high over 10..20: a bar from 18 to 12, one from 20 to 10.
    const std::vector<PointList> bars{{{10, 40}, {10, 160}, {10, 60}, {10, 140}},
                                      {{30, 0}, {30, 200}, {30, 20}, {30, 180}}};
    const Case cases[] = {
        {"bars within the axis", {item("KLINE", bars)}, {}},
        {"an average beyond it", {item("KLINE", bars), item("MA5", {{{5, -40}, {40, 100}}})}, {}},
        {"a wick above the axis",
         {item("KLINE", {{{10, -30}, {10, 160}, {10, 60}, {10, 140}}})},
         {K::LineOffAxis}},
    };
    for (const Case& c : cases) {
        auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 300});
        auto panel = std::make_shared<ChartAllView>(platform::Rect{40, 50.25, 260, 200});
        panel->setIsKlineView(true);
        panel->setDrawLineDataArray(c.items);
        window->addSubview(panel);
        std::vector<K> kinds;
        for (const auto& f : platform::checkCharts(*window, {std::make_shared<KlinePanelProbe>()}))
            kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.expected) << c.name;
    }
}

TEST(ChartAllView, AverageLineSkipsLeadingZeros) {
    ChartAllView v({0, 0, 100, 100});
    v.setIsKlineView(true);
    auto& f = *v.chartFrame();
    f.left = 0;
    f.right = 6;
    f.width = 100;
    f.height = 100;
    f.top = 20;
    f.bottom = 0;
    PointList pts;
    float ma[] = {0, 0, 0, 0, 10, 11};
    for (int i = 0; i < 6; ++i) pts.push_back({f.getX(float(i)), f.getY(ma[i])});
    auto ma5 = item("MA5", {pts}, 20, 0);
    v.setDrawLineDataArray({ma5});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    auto yellow = strokesOf(g, Color::yellow());
    ASSERT_EQ(yellow.size(), 1u);  // only bar 4 to bar 5
    EXPECT_EQ(yellow[0].path[0].point, pts[4]);
}

TEST(ChartAllView, IndicatorPanelPaintsFrameAndMacdBodyNotCandlesOrHeads) {
    auto macd = std::make_shared<CKlineMACD>();
    for (int i = 0; i < 40; ++i) {
        CKLine k;
        k.m_nClosePrice = 10 + float(i % 7);
        macd->_klines.push_back(k);
    }
    macd->calculate();
    macd->setShowRange(0, 39);
    auto center = item("MACDCENTER");
    center->klineIndex = macd;
    ChartAllView v({0, 0, 200, 80});
    v.setIsKlineView(false);
    v.chartFrame()->left = 0;
    v.chartFrame()->right = 40;
    v.setDrawLineDataArray(
        {item("BACKLINE"), item("KLINE", {{{1, 1}, {1, 2}, {1, 1}, {1, 2}}}), center});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    EXPECT_EQ(fillsOf(g, Color::white()).size(), 1u);      // the frame
    EXPECT_EQ(strokesOf(g, Color::white()).size(), 39u);   // the DIF segments
    EXPECT_EQ(strokesOf(g, Color::yellow()).size(), 39u);  // DEA
    EXPECT_EQ(strokesOf(g, Color::red()).size() + strokesOf(g, Color::green()).size(), 40u);
    // Heads are drawn in the transparent fill the background left behind.
    for (auto& t : g.texts()) EXPECT_TRUE(t.color.isClear()) << t.text;
}

TEST(ChartAllView, VolumeNeedsThreeListsAndNonFiniteDrawsNothing) {
    ChartAllView v({0, 0, 100, 100});
    v.setIsFenshi(true);
    PointList tops{{1, 10}, {2, 20}}, bases{{1, 100}, {2, 100}}, flags{{1, 1}, {-1, -1}};
    v.setDrawLineDataArray({item("FSVOLUME", {tops, bases})});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    EXPECT_TRUE(g.strokes().empty());
    v.setDrawLineDataArray(
        {item("FSVOLUME", {tops, bases, flags}), item("FSLINE", {{{0, NAN}, {5, 5}, {6, 6}}})});
    v.draw(g, v.bounds());
    EXPECT_EQ(strokesOf(g, Color::red()).size(), 1u);
    EXPECT_EQ(strokesOf(g, Color::green()).size(), 1u);
    EXPECT_EQ(strokesOf(g, Color::white()).size(), 1u);  // the NaN segment is skipped
}

TEST(ChartAllView, PointYArrayIsTheLastPaintedItemsPoints) {
    ChartAllView v({0, 0, 100, 100});
    v.setIsKlineView(true);
    EXPECT_FALSE(v.pointYArray);
    auto first = item("MA5", {{{1, 1}, {2, 2}}});
    auto last = item("MA10", {{{3, 3}}, {{4, 4}}}, 20, 10, 7);
    v.setDrawLineDataArray({first, last});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    ASSERT_TRUE(v.pointYArray);
    EXPECT_EQ(v.pointYArray.get(), &last->pointArray);  // shared, not copied
    EXPECT_EQ(v.pointYArray->size(), 2u);
    EXPECT_FLOAT_EQ(v.lineWidth, 7);
}

}  // namespace
