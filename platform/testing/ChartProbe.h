// ChartProbe: reads what a chart view shows for the chart check (ChartCheck.h), so that the
// check can hold the view's drawing against its value axis and its axis against the prices its
// instrument can take. The chart views know nothing of it: the tests of the layers that hold
// them adapt their kind of view with a probe of their own and hand it to the check (or the
// crawler). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View;

class ChartProbe {
  public:
    // One panel of the chart: a value axis and what was drawn against it.
    struct Reading {
        std::string name;            // for reports: the panel and its instrument
        const View* plot = nullptr;  // the view that draws the lines against the axis
        double axisBottom = 0;       // the values at the panel's bottom and top edges
        double axisTop = 0;
        std::vector<double> values;  // the values the panel drew
        // Lines of the plot may run beyond the axis, cut to the panel (a K-line panel's
        // averages, which the bars' range need not hold); only the values are held to it.
        bool linesCut = false;
        // The prices the instrument is known to have taken today (from its quote: low, high,
        // open, last and reference close); none when the chart knows no quote.
        struct Prices {
            double low = 0;
            double high = 0;
        };
        std::optional<Prices> instrumentPrices;
    };

    virtual ~ChartProbe() = default;
    // The panels a view shows now when it is a chart of the probe's kind; none when it is
    // another view, or has nothing to show yet.
    [[nodiscard]] virtual std::vector<Reading> chartReadings(const View& view) const = 0;
};

// The probes a check asks about every view in sight.
using ChartProbes = std::vector<std::shared_ptr<const ChartProbe>>;

}  // namespace platform
