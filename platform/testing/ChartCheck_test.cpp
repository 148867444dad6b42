// The chart check on a small chart built here: values and lines within the axis, the axis
// within the instrument's prices, hidden charts left alone.
#include "platform/testing/ChartCheck.h"

#include <gtest/gtest.h>

#include "platform/render/GraphicsContext.h"
#include "platform/testing/ChartProbe.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// A line chart of some values against an axis; it may draw with another axis than it reports
// (a chart whose drawing and numbers went apart).
class LineChart : public View {
  public:
    explicit LineChart(const Rect& frame) : View(frame) {}
    std::vector<double> values;
    double bottom = 0, top = 1;
    double drawnBottom = 0, drawnTop = 1;
    std::optional<ChartProbe::Reading::Prices> prices;
    std::optional<Rect> box;  // a box drawn beside the line
    bool clips = false;       // cuts its drawing to its bounds

    void draw(GraphicsContext& g, const Rect&) override {
        if (clips) g.clipToRect(bounds());
        if (box) g.fillRect(*box, Color::red());
        g.beginPath();
        for (size_t i = 0; i < values.size(); ++i) {
            const Point p{double(i) * bounds().width() / double(values.size()),
                          (drawnTop - values[i]) / (drawnTop - drawnBottom) * bounds().height()};
            if (i == 0)
                g.moveTo(p);
            else
                g.lineTo(p);
        }
        g.strokePath();
    }
};

// Reads the line charts, as the tests above the platform read their chart views.
class LineChartProbe : public ChartProbe {
  public:
    std::vector<Reading> chartReadings(const View& view) const override {
        const auto* chart = dynamic_cast<const LineChart*>(&view);
        if (!chart) return {};
        Reading r;
        r.name = "price";
        r.plot = chart;
        r.axisBottom = chart->bottom;
        r.axisTop = chart->top;
        r.values = chart->values;
        r.instrumentPrices = chart->prices;
        return {r};
    }
};

TEST(ChartCheck, LinesWithinTheAxisAndTheAxisWithinThePrices) {
    using K = ChartFault::Kind;
    struct Case {
        const char* name;
        std::vector<double> values;
        double bottom, top;            // the axis reported
        double drawnBottom, drawnTop;  // the axis drawn with
        std::optional<ChartProbe::Reading::Prices> prices;
        bool hidden;
        std::vector<K> expected;
        std::optional<Rect> box = std::nullopt;
        bool clips = false;
    };
    const ChartProbe::Reading::Prices gold{240.8, 253.7};
    const Case cases[] = {
        {"a gold day", {250, 262, 246, 239}, 236, 266, 236, 266, gold, false, {}},
        {"no quote known", {250, 262}, 236, 266, 236, 266, std::nullopt, false, {}},
        // Silver minutes among gold ones: the axis takes both.
        {"two instruments",
         {250, 262, 4.1, 3.9},
         -24.5,
         288.6,
         -24.5,
         288.6,
         gold,
         false,
         {K::AxisOffPrices}},
        // Gold minutes in a silver chart.
        {"another instrument",
         {4.1, 3.9, 262},
         0,
         290,
         0,
         290,
         ChartProbe::Reading::Prices{3.9, 4.2},
         false,
         {K::AxisOffPrices}},
        // An axis that no longer holds the values, drawn as reported.
        {"stale axis", {250, 262, 4.0}, 236, 266, 236, 266, gold, false, {K::LineOffAxis}},
        // Numbers right, drawing off: the line leaves the panel.
        {"drawn off", {250, 262}, 236, 266, 255, 266, gold, false, {K::LineOffAxis}},
        {"hidden", {250, 262, 4.1}, -24.5, 288.6, -24.5, 288.6, gold, true, {}},
        // Something drawn over what lies above the panel, and the same cut to the panel.
        {"a box above the panel",
         {250, 262},
         236,
         266,
         236,
         266,
         gold,
         false,
         {K::DrawnOutsidePanel},
         Rect{10, -20, 20, 30}},
        {"a box cut to the panel",
         {250, 262},
         236,
         266,
         236,
         266,
         gold,
         false,
         {},
         Rect{10, -20, 20, 30},
         true},
    };
    for (const auto& c : cases) {
        UiTestScope t;
        auto holder = std::make_shared<View>(Rect{0, 100, 320, 200});
        auto chart = std::make_shared<LineChart>(Rect{44, 10, 276, 120});
        chart->values = c.values;
        chart->bottom = c.bottom;
        chart->top = c.top;
        chart->drawnBottom = c.drawnBottom;
        chart->drawnTop = c.drawnTop;
        chart->prices = c.prices;
        chart->box = c.box;
        chart->clips = c.clips;
        holder->addSubview(chart);
        holder->setHidden(c.hidden);
        t.window().addSubview(holder);
        std::vector<K> kinds;
        for (const auto& f : checkCharts(t.window(), {std::make_shared<LineChartProbe>()})) {
            kinds.push_back(f.kind);
            EXPECT_NE(f.subject.find("price"), std::string::npos) << f.describe();
        }
        EXPECT_EQ(kinds, c.expected) << c.name;
    }
}

}  // namespace
