// CIndexExpMA: the indicator arithmetic, stateless passes over a whole series: exponential
// smoothing (MACD), a simple moving average of the closes and a root mean square over a
// moving window (BOLL). Each pass is O(n) whatever the period. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "market/data/CKLine.h"

class CIndexExpMA {
  public:
    // Smoothing of close prices: empties `result`, then count entries. The newest close
    // weighs 2 whatever w is. False when there is no bar list.
    static bool calcwithlinetoi(const std::vector<CKLine>* lines, std::vector<float>& result,
                                int32_t count, int32_t N, int32_t w);
    // Smoothing of numbers, the newest weighing w.
    static bool calcwithitoi(const std::vector<float>& input, std::vector<float>& result,
                             int32_t count, int32_t N, int32_t w);
    // Type 1: ccMathMAwithlinetoi. Other types leave `result` alone.
    static bool ccMovingAveragewithlinetoi(const std::vector<CKLine>& lines,
                                           std::vector<float>& result, int32_t count, int32_t N,
                                           int32_t t);
    // Moving average of the closes over N bars (the first N - 1 entries average all bars so
    // far), in the closes' own precision: a running sum in double, each mean rounded to float.
    // Empties `result`, then count entries.
    static void ccMathMAwithlinetoi(const std::vector<CKLine>& lines, std::vector<float>& result,
                                    int32_t count, int32_t N);
    // Root mean square over a window of N, appended to `result`.
    static bool ccSSD(const std::vector<float>& input, std::vector<float>& result, int32_t count,
                      int32_t N);
};
