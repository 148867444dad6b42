// ChartCheck: whether the charts in a window show what they are about, measured on what the
// probes read of them (ChartProbe) and on the window's drawing (a RecordingGraphicsContext,
// which knows which view drew each line): a panel's values, and the lines its plot view drew,
// lie within its value axis; and its axis lies within the prices its instrument can take
// today, its quote's low and high widened by kDayPriceMargin of its price either way (a chart
// that shows another instrument's values, or a mix of two, has an axis far from them); and
// nothing its plot view draws shows outside the panel (drawn there, or cut to it). Used by the
// crawler and by screen tests; main thread.
//
//   for (const auto& f : checkCharts(window, probes)) ADD_FAILURE() << f.describe();
#pragma once

#include <string>
#include <vector>

#include "platform/testing/ChartProbe.h"

namespace platform {

class Window;

// How far beyond its quote's low and high an instrument's prices of a day may lie, as a share
// of its price: the axis of a time-sharing day adds a tenth of the day's range to it.
inline constexpr double kDayPriceMargin = 0.2;

struct ChartFault {
    enum class Kind { LineOffAxis, AxisOffPrices, DrawnOutsidePanel };
    Kind kind = Kind::LineOffAxis;
    std::string page;     // the controller class of the chart
    std::string subject;  // the chart view's class and the panel's name
    std::string detail;   // the values and ranges found

    static const char* kindName(Kind k);
    std::string describe() const;
};

// The faults of the charts the probes read in the window now (views hidden, or under a hidden
// view, are not looked at).
std::vector<ChartFault> checkCharts(Window& window, const ChartProbes& probes);

}  // namespace platform
