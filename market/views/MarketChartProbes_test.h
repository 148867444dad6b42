// The chart check's probes of the market's chart views, for the tests of the screens that show
// them and for the app's crawler. Test code; main thread.
//
//   for (const auto& f : platform::checkCharts(window, marketChartProbes())) ...
#pragma once

#include <memory>

#include "market/draw/KlinePanelProbe_test.h"
#include "market/views/FSViewProbe_test.h"
#include "platform/testing/ChartProbe.h"

inline platform::ChartProbes marketChartProbes() {
    return {std::make_shared<FSViewProbe>(), std::make_shared<KlinePanelProbe>()};
}
