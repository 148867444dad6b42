// CIndexExpMA: the indicator arithmetic, stateless passes over a whole series: exponential
// smoothing (MACD), a moving average kept in whole numbers and a root mean square over a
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
                                           std::vector<int32_t>& result, int32_t count, int32_t N,
                                           int32_t t);
    // Moving average with a running sum truncated to whole numbers after every step.
    static void ccMathMAwithlinetoi(const std::vector<CKLine>& lines, std::vector<int32_t>& result,
                                    int32_t count, int32_t N);
    // Root mean square over a window of N, appended to `result`.
    static bool ccSSD(const std::vector<float>& input, std::vector<float>& result, int32_t count,
                      int32_t N);
};
