// KlinePanelProbe: the chart check's reading of a K-line price panel (ChartAllView drawing a
// "KLINE" item): its axis, and the highs and lows of the bars it drew, read back from where
// their wicks end. The bars set the axis, so each must lie within it; the averages are not
// read (one may lie beyond the bars' range: the panel cuts its lines). Test code; main thread.
#pragma once

#include <vector>

#include "market/draw/ChartAllView.h"
#include "platform/testing/ChartProbe.h"

class KlinePanelProbe final : public platform::ChartProbe {
  public:
    std::vector<Reading> chartReadings(const platform::View& view) const override {
        const auto* panel = dynamic_cast<const ChartAllView*>(&view);
        if (!panel || !panel->isKlineView() || panel->isFenshi()) return {};
        const ChartFrame& f = *panel->chartFrame();
        for (const auto& item : panel->drawLineDataArray()) {
            if (!item || item->status != "KLINE" || item->pointArray.empty()) continue;
            Reading r;
            r.name = "K-line price";
            r.plot = panel;
            r.axisBottom = item->minKline;
            r.axisTop = item->maxKline;
            r.linesCut = true;
            // y = f.y + (1 - (value - bottom) / (top - bottom)) * height, read backwards.
            const double span = r.axisTop - r.axisBottom;
            if (!(span > 0) || !(f.height > 0)) return {};
            for (const PointList& bar : item->pointArray)
                for (size_t end = 0; end < 2 && end < bar.size(); ++end)
                    r.values.push_back(r.axisBottom + (1 - (bar[end].y - f.y) / f.height) * span);
            return {r};
        }
        return {};
    }
};
