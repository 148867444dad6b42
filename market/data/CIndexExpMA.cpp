/*
 * Computes exponential smoothing, a simple moving average and a moving root mean square, each in
 * one forward pass that carries a running value from entry to entry. Counts are cut to the input's
 * length, so a too large count is harmless. CKlineMACD and CKlineBOLL repeat these formulas in
 * their own combined passes and rely on identical rounding, so the order and the float or double
 * type of each operation matter.
 */
#include "market/data/CIndexExpMA.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool CIndexExpMA::calcwithlinetoi(const std::vector<CKLine>* lines, std::vector<float>& result,
                                  int32_t count, int32_t N, int32_t w) {
    if (!lines) return false;
    // A count below 1 returns before the clear and leaves the old result, whereas an empty bar
    // list empties it.
    if (count < 1) return true;
    count = std::min<int32_t>(count, static_cast<int32_t>(lines->size()));
    result.clear();
    if (count < 1) return true;
    result.reserve(count);
    const CKLine* k = lines->data();
    const float a = static_cast<float>(N + 1 - w);
    const float d = static_cast<float>(N + 1);
    float prev = k[0].m_nClosePrice;
    result.push_back(prev);
    for (int32_t i = 1; i < count; ++i) {
        // With N = 12 and w = 2, a previous value of 10 and a close of 23 give 110/13 + 46/13 =
        // 12.
        prev = (a * prev) / d + (2.0f * k[i].m_nClosePrice) / d;
        result.push_back(prev);
    }
    return true;
}

bool CIndexExpMA::calcwithitoi(const std::vector<float>& input, std::vector<float>& result,
                               int32_t count, int32_t N, int32_t w) {
    if (count < 1) return true;
    count = std::min<int32_t>(count, static_cast<int32_t>(input.size()));
    if (count < 1) return true;
    float prev = input[0];
    // In place is fine: each entry is read before it is overwritten.
    if (&input != &result) result.assign(count, 0.0f);
    // Matters for the in-place case, where it cuts off entries beyond count.
    result.resize(count);
    const float a = static_cast<float>(N + 1 - w);
    const float d = static_cast<float>(N + 1);
    const float wf = static_cast<float>(w);
    result[0] = prev;
    for (int32_t i = 1; i < count; ++i) {
        prev = (a * prev) / d + (wf * input[i]) / d;
        result[i] = prev;
    }
    return true;
}

bool CIndexExpMA::ccMovingAveragewithlinetoi(const std::vector<CKLine>& lines,
                                             std::vector<float>& result, int32_t count, int32_t N,
                                             int32_t t) {
    // The return value is true for other types too, so CKlineBOLL::calculate checks the size of
    // the result instead.
    if (t == 1) ccMathMAwithlinetoi(lines, result, count, N);
    return true;
}

void CIndexExpMA::ccMathMAwithlinetoi(const std::vector<CKLine>& lines, std::vector<float>& result,
                                      int32_t count, int32_t N) {
    result.clear();
    count = std::min<int32_t>(count, static_cast<int32_t>(lines.size()));
    if (count < 1 || N < 1) return;
    result.reserve(count);
    const CKLine* k = lines.data();
    // A double holds the sum of a window of float prices exactly, so the sum does not drift
    // however long the series.
    double S = 0;
    const int32_t m = std::min(count, N);
    for (int32_t i = 0; i < m; ++i) {
        S += k[i].m_nClosePrice;
        result.push_back(static_cast<float>(S / double(i + 1)));
    }
    // Closes 1, 2, 3, 4 with N = 3 give 1, 1.5, 2 from the growing window, then (6 + 4 - 1) / 3 =
    // 3 here. With count up to N this loop does not run.
    for (int32_t i = N; i < count; ++i) {
        S += k[i].m_nClosePrice;
        S -= k[i - N].m_nClosePrice;
        result.push_back(static_cast<float>(S / double(N)));
    }
}

bool CIndexExpMA::ccSSD(const std::vector<float>& input, std::vector<float>& result, int32_t count,
                        int32_t N) {
    const int32_t n = N < 1 ? 1 : N;
    count = std::min<int32_t>(count, static_cast<int32_t>(input.size()));
    if (count < 1) return true;
    result.reserve(result.size() + count);
    const int32_t m = std::min(n, count);
    double Q = 0;
    for (int32_t i = 0; i < m; ++i) {
        // Squared in float before joining the double sum; the loop below squares the same way, so
        // what leaves the window equals what entered.
        const float sq = input[i] * input[i];
        Q += sq;
        // Rounding can leave the running sum a hair below zero; the root is then 0.
        result.push_back(static_cast<float>(std::sqrt(std::max(0.0, Q / (i + 1)))));
    }
    if (n < count) {
        for (int32_t j = 0; j < count - n; ++j) {
            const float out = input[j] * input[j];
            const float in = input[n + j] * input[n + j];
            // For input 3, 4, 0 and N = 2, Q goes from 25 to 25 - 9 + 0 = 16, and the entry is
            // sqrt(16 / 2), about 2.83.
            Q -= out;
            Q += in;
            result.push_back(static_cast<float>(std::sqrt(std::max(0.0, Q / n))));
        }
    }
    return true;
}
