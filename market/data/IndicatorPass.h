// IndicatorPass: the K-line chart's indicators, MA5, MA10, MACD(12, 26, 9), KDJ(9, 3, 3) and
// BOLL(20, 2), in one pass over the bars, block by block. Every value is the one the
// per-indicator code gives (DrawLineData::movingAverage, CKlineMACD, CKlineKDJ, CKlineBOLL with
// its usual settings), bit for bit: the same float and double operations on the same operands
// in the same order, only scheduled differently. The K-line model runs it once per change of
// its bars; the indicators of a redraw take their series from it (CKLineIndex::takeSeries).
// Pure: any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "market/data/CKLine.h"

struct IndicatorSeries {
    // DrawLineData::movingAverage of the closes over 5 and 10 bars: no entry when there are
    // fewer bars than the period, else one per bar (0 before the first full window).
    std::vector<float> ma5, ma10;
    // CKlineMACD's _curves1, _curves2 and _result.
    std::vector<float> dif, dea, bar;
    // CKlineKDJ's _curves_k, _curves_d and _curves_j.
    std::vector<float> k, d, j;
    // CKlineBOLL's _resultUB, _resultMA and _resultLB (period 20, factor 2, moving average 1).
    std::vector<float> ub, mb, lb;
};

class IndicatorPass {
  public:
    // Fills `out` from bars[0, n). The series are resized, not emptied first, so the series of
    // an earlier pass are written over in place.
    static void compute(const CKLine* bars, size_t n, IndicatorSeries& out);
};
