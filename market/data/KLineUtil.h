// KLineUtil: point lists of a chart frame for the K-line draw items (candles, averages), and
// display names of instrument codes and K-line cycles (live room top bar, market chart,
// watchlist editor). Stateless; main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market/data/ChartFrame.h"
#include "market/data/KlineNumbers.h"
#include "market/data/ParamObject.h"
#include "platform/foundation/Value.h"

class KLineUtil {
  public:
    // One entry per bar index from start to end: four points (high, low, open, last) at the
    // bar's x. Indices outside the list are left out.
    static std::vector<PointList> resultKlineQuoteArrayWithArray(const platform::List& bars,
                                                                 const ChartFrame& frame,
                                                                 int32_t start, int32_t end);
    // The same from the bars' numbers, read once (places without a bar are left out).
    static std::vector<PointList> resultKlineQuoteArrayWithBars(const KlineNumbers& bars,
                                                                const ChartFrame& frame,
                                                                int32_t start, int32_t end);
    // (getX(i), getY(value i)) for i from start to end; `space` has no effect.
    static PointList resultMAWithArray(const std::vector<float>& values, const ChartFrame& frame,
                                       int32_t start, int32_t end, int32_t space);
    // The stored quote kinds' "name" of the code, else the fixed table.
    static std::string resultKlineType(const std::string& code);
    static std::string resultKlineType11(const std::string& code);
    static std::string resultKlineTime(const std::string& cycle);
};
