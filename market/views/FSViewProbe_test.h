// FSViewProbe: the chart check's reading of the time-sharing chart (FSView): its price panel's
// axis, the closes and averages drawn in it and the prices its quote says the instrument took
// today (MarketChartProbes_test.h hands it out). Test code; main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "market/views/FSView.h"
#include "platform/testing/ChartProbe.h"

class FSViewProbe final : public platform::ChartProbe {
  public:
    std::vector<Reading> chartReadings(const platform::View& view) const override {
        const auto* fs = dynamic_cast<const FSView*>(&view);
        if (!fs) return {};
        const platform::Dict& times = fs->dicTimeCount;
        const int64_t roots = times ? times->objectForKey("Roots").integerValue() : 0;
        if (!fs->fsData || fs->fsData->empty() || roots <= 0) return {};
        Reading r;
        r.name = "time-sharing price " + fs->kindCode.value_or(std::string());
        r.plot = fs->kLinetopView.get();
        r.axisBottom = fs->kLinetopView->chartFrame()->bottom;
        r.axisTop = fs->kLinetopView->chartFrame()->top;
        // Points from position "Roots" on lie right of the panel, out of sight.
        const size_t shown = std::min(fs->fsData->size(), size_t(roots));
        for (size_t i = 0; i < shown; ++i) {
            r.values.push_back((*fs->fsData)[i].close);
            r.values.push_back((*fs->fsData)[i].average);
        }
        if (const platform::Dict& quote = fs->quote()) {
            Reading::Prices p;
            bool any = false;
            for (const char* key : {"min", "max", "open", "last", "close"}) {
                const double v = quote->objectForKey(key).doubleValue();
                if (!std::isfinite(v) || v <= 0) continue;
                p.low = any ? std::min(p.low, v) : v;
                p.high = any ? std::max(p.high, v) : v;
                any = true;
            }
            if (any) r.instrumentPrices = p;
        }
        return {r};
    }
};
