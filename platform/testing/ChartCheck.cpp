#include "platform/testing/ChartCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/render/RecordingGraphicsContext.h"
#include "platform/testing/ChartProbe.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// A line's own width and anti-aliasing reach this far past the point it is drawn to.
constexpr double kStrokeSlack = 1;

std::string figure(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string range(double low, double high) {
    return figure(low) + ".." + figure(high);
}

// A chart in view (shown, as are all the views holding it) and what the probes read of it.
struct Chart {
    View* view = nullptr;
    std::vector<ChartProbe::Reading> readings;
};

void collect(View& v, const ChartProbes& probes, std::vector<Chart>& out) {
    if (v.isHidden() || v.alpha() <= 0) return;
    for (const auto& probe : probes) {
        if (!probe) continue;
        auto readings = probe->chartReadings(v);
        if (!readings.empty()) out.push_back({&v, std::move(readings)});
    }
    for (const auto& sub : v.subviews()) collect(*sub, probes, out);
}

}  // namespace

const char* ChartFault::kindName(Kind k) {
    switch (k) {
        case Kind::LineOffAxis:
            return "chart line off its axis";
        case Kind::AxisOffPrices:
            return "chart axis off its instrument's prices";
        case Kind::DrawnOutsidePanel:
            return "chart drawing outside its panel";
    }
    return "?";
}

std::string ChartFault::describe() const {
    return std::string(kindName(kind)) + " on " + page + ": " + subject + " (" + detail + ")";
}

std::vector<ChartFault> checkCharts(Window& window, const ChartProbes& probes) {
    std::vector<Chart> charts;
    collect(window, probes, charts);
    if (charts.empty()) return {};
    RecordingGraphicsContext g;
    window.paint(g);

    std::vector<ChartFault> out;
    for (const Chart& chart : charts) {
        const View& view = *chart.view;
        for (const ChartProbe::Reading& r : chart.readings) {
            auto fault = [&](ChartFault::Kind kind, std::string detail) {
                out.push_back(
                    {kind, pageNameOf(view), viewTypeName(view) + " " + r.name, std::move(detail)});
            };
            const double bottom = r.axisBottom, top = r.axisTop;
            const std::string axis = "axis " + range(bottom, top);
            // The values against the axis (a hair of float rounding aside).
            bool offAxis = false;
            if (!r.values.empty()) {
                const auto [lo, hi] = std::minmax_element(r.values.begin(), r.values.end());
                const double tolerance = 1e-5 * std::max({std::fabs(top), std::fabs(bottom), 1.0});
                offAxis = !(*lo >= bottom - tolerance && *hi <= top + tolerance);
                if (offAxis)
                    fault(ChartFault::Kind::LineOffAxis,
                          "values " + range(*lo, *hi) + " on an " + axis);
            }
            // The lines the plot drew against its height (for a panel whose values are off its
            // axis already, they add nothing).
            bool lineOff = false;
            if (!offAxis && !r.linesCut && r.plot && r.plot->window() == &window) {
                const Rect panel = r.plot->frameInWindow();
                for (const DrawOp& op : g.strokes()) {
                    if (op.owner != r.plot) continue;
                    const double slack = op.lineWidth + kStrokeSlack;
                    if (op.bounds.y() >= panel.y() - slack &&
                        op.bounds.maxY() <= panel.maxY() + slack)
                        continue;
                    fault(ChartFault::Kind::LineOffAxis,
                          "a line drawn at y " + range(op.bounds.y(), op.bounds.maxY()) +
                              " beside a panel at y " + range(panel.y(), panel.maxY()));
                    lineOff = true;
                    break;
                }
            }
            // What the plot drew shows only in its panel: an average beyond the bars' range,
            // say, is cut to it (a panel off the pixel grid is cut to the nearest pixels).
            if (!offAxis && !lineOff && r.plot && r.plot->window() == &window) {
                const Rect panel = r.plot->frameInWindow().inset(-kStrokeSlack, -kStrokeSlack);
                for (const DrawOp& op : g.ops()) {
                    if (op.owner != r.plot) continue;
                    const double reach = op.kind == DrawOp::Kind::Stroke ? op.lineWidth / 2 : 0;
                    Rect shown = op.bounds.inset(-reach, -reach);
                    if (op.clip) shown = shown.intersection(*op.clip);
                    if (shown.isEmpty() || panel.contains(shown)) continue;
                    fault(ChartFault::Kind::DrawnOutsidePanel,
                          "drawn at x " + range(shown.x(), shown.maxX()) + ", y " +
                              range(shown.y(), shown.maxY()) + " beside a panel at x " +
                              range(panel.x(), panel.maxX()) + ", y " +
                              range(panel.y(), panel.maxY()));
                    break;
                }
            }
            // The axis against what the instrument's prices can be.
            if (r.instrumentPrices) {
                const auto& p = *r.instrumentPrices;
                const double margin =
                    kDayPriceMargin * std::max(std::fabs(p.high), std::fabs(p.low));
                if (!(bottom >= p.low - margin && top <= p.high + margin))
                    fault(ChartFault::Kind::AxisOffPrices,
                          axis + " for prices " + range(p.low, p.high));
            }
        }
    }
    return out;
}

}  // namespace platform
