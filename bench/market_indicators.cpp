// The K-line indicators over 1,000,000 bars already in memory: MA5, MA10, MACD(12,26,9),
// KDJ(9,3,3) and BOLL(20,2), the whole set per iteration: BM_AllIndicators through the one
// pass the charts use (IndicatorPass, into the series of the iteration before),
// BM_AllIndicatorsOneByOne through the per-indicator code. Goal: O(n), >= 20 million bars/s.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>

#include "bench/BenchMain.h"
#include "market/data/CKLineIndex.h"
#include "market/data/DrawLineData.h"
#include "market/data/IndicatorPass.h"
#include "platform/foundation/Allocator.h"

namespace {

std::vector<CKLine> makeBars(size_t n) {
    std::vector<CKLine> bars(n);
    float p = 100;
    for (size_t i = 0; i < n; ++i) {
        const float open = p;
        p += std::sin(float(i) * 0.37f) * 0.8f;
        bars[i].m_nOpenPrice = open;
        bars[i].m_nClosePrice = p;
        bars[i].m_nMaxPrice = std::max(open, p) + 0.3f;
        bars[i].m_nMinPrice = std::min(open, p) - 0.3f;
        bars[i].m_nTime = int64_t(201401010000) + int64_t(i);
    }
    return bars;
}

template <typename Index>
void run(Index& index, std::vector<CKLine>& bars) {
    std::swap(index._klines, bars);  // the indicator works on the bars in place
    benchmark::DoNotOptimize(index.calculate());
    std::swap(index._klines, bars);
}

void BM_AllIndicators(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    const std::vector<CKLine> bars = makeBars(n);
    IndicatorSeries series;
    IndicatorPass::compute(bars.data(), n, series);
    for (auto _ : state) {
        IndicatorPass::compute(bars.data(), n, series);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.SetLabel("items = bars");
}
BENCHMARK(BM_AllIndicators)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AllIndicatorsOneByOne(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::vector<CKLine> bars = makeBars(n);
    std::vector<float> closes(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) closes[i] = bars[i].m_nClosePrice;
        auto ma = DrawLineData::movingAverages(closes, 5, 10);
        benchmark::DoNotOptimize(ma[0].data());
        benchmark::DoNotOptimize(ma[1].data());
        CKlineMACD macd;
        run(macd, bars);
        CKlineKDJ kdj;
        run(kdj, bars);
        CKlineBOLL boll;
        run(boll, bars);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
    state.SetLabel("items = bars");
}
BENCHMARK(BM_AllIndicatorsOneByOne)->Arg(1000000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The app's start-up keeps freed memory for reuse; measure under the same setting.
int main(int argc, char** argv) {
    platform::keepFreedMemoryForReuse();
    return bench::runBenchmarks(argc, argv);
}
