// ChartProbe: what a chart view tells a test about what it shows, so that the chart check
// (ChartCheck.h) can hold its drawing against its value axis and its axis against the prices
// its instrument can take. The chart views above the platform implement it; nothing here
// knows them. Main thread.
#pragma once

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
        // The prices the instrument is known to have taken today (from its quote: low, high,
        // open, last and reference close); none when the chart knows no quote.
        struct Prices {
            double low = 0;
            double high = 0;
        };
        std::optional<Prices> instrumentPrices;
    };

    virtual ~ChartProbe() = default;
    // The panels shown now (none before there is anything to show).
    [[nodiscard]] virtual std::vector<Reading> chartReadings() const = 0;
};

}  // namespace platform
