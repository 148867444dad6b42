// Our K-line indicator set beside Tulip Indicators' matching set over the same 1,000,000 bars,
// in one process: MA5 + MA10 + MACD(12,26,9) + KDJ(9,3,3) + BOLL(20,2) against
// SMA5 + SMA10 + MACD(12,26,9) + STOCH(9,3,3) + BBANDS(20,2). Ours is the one pass the charts
// draw through (IndicatorPass), writing into series kept from the iteration before, as Tulip
// writes into its output arrays. Goal: ours at >= 1.0 of Tulip's speed, every value the same as
// the per-indicator code gives (checked over the million bars before timing: "identical"; a
// difference fails the run).
// BM_PerIndicator times the per-indicator code (one indicator after another) for comparison.
//
// Tulip is not part of the build: bench/indicators-vs-tulip fetches it (the npm package
// tulind), compiles its C sources at -O2 into a shared library and hands its path over in
// FL_TULIP_LIBRARY. Without it only our side runs. BM_OursVsTulip times the two sets one after
// the other in every iteration (in alternating order) and reports both medians and the ratio
// tulip_ms / ours_ms as "speed_vs_tulip".
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/BenchMain.h"
#include "market/data/CKLineIndex.h"
#include "market/data/DrawLineData.h"
#include "market/data/IndicatorPass.h"
#include "platform/foundation/Allocator.h"

namespace {

constexpr size_t kBars = 1000000;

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

// ---- ours ----

struct Ours {
    std::vector<CKLine> bars;
    IndicatorSeries series;

    explicit Ours(const std::vector<CKLine>& b) : bars(b) {}

    void run() {
        IndicatorPass::compute(bars.data(), bars.size(), series);
        benchmark::ClobberMemory();
    }
};

// The per-indicator code, one indicator after another.
struct PerIndicator {
    std::vector<CKLine> bars;
    std::vector<float> closes;

    explicit PerIndicator(const std::vector<CKLine>& b) : bars(b), closes(b.size()) {}

    template <typename Index>
    void one(Index& index) {
        std::swap(index._klines, bars);  // the indicator works on the bars in place
        benchmark::DoNotOptimize(index.calculate());
        std::swap(index._klines, bars);
    }

    // The series land in `out` when given (the check of the one pass).
    void run(IndicatorSeries* out = nullptr) {
        for (size_t i = 0; i < bars.size(); ++i) closes[i] = bars[i].m_nClosePrice;
        auto ma = DrawLineData::movingAverages(closes, 5, 10);
        benchmark::DoNotOptimize(ma[0].data());
        benchmark::DoNotOptimize(ma[1].data());
        CKlineMACD macd;
        one(macd);
        CKlineKDJ kdj;
        one(kdj);
        CKlineBOLL boll;
        one(boll);
        benchmark::ClobberMemory();
        if (!out) return;
        out->ma5 = std::move(ma[0]);
        out->ma10 = std::move(ma[1]);
        out->dif = std::move(macd._curves1);
        out->dea = std::move(macd._curves2);
        out->bar = std::move(macd._result);
        out->k = std::move(kdj._curves_k);
        out->d = std::move(kdj._curves_d);
        out->j = std::move(kdj._curves_j);
        out->ub = std::move(boll._resultUB);
        out->mb = std::move(boll._resultMA);
        out->lb = std::move(boll._resultLB);
    }
};

// 1 when the one pass gives every value of the per-indicator code over the bars, bit for bit.
double identical(const std::vector<CKLine>& bars) {
    IndicatorSeries want, got;
    PerIndicator(bars).run(&want);
    IndicatorPass::compute(bars.data(), bars.size(), got);
    for (auto member :
         {&IndicatorSeries::ma5, &IndicatorSeries::ma10, &IndicatorSeries::dif,
          &IndicatorSeries::dea, &IndicatorSeries::bar, &IndicatorSeries::k, &IndicatorSeries::d,
          &IndicatorSeries::j, &IndicatorSeries::ub, &IndicatorSeries::mb, &IndicatorSeries::lb}) {
        const std::vector<float>& a = want.*member;
        const std::vector<float>& b = got.*member;
        if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0)
            return 0;
    }
    return 1;
}

// ---- Tulip, through its C interface ----

// int ti_<name>(int size, const double* const* inputs, const double* options,
//               double* const* outputs): 0 when done.
using TiIndicator = int (*)(int, const double* const*, const double*, double* const*);

struct Tulip {
    TiIndicator sma = nullptr, macd = nullptr, stoch = nullptr, bbands = nullptr;
    std::vector<double> high, low, close;
    std::vector<std::vector<double>> out;  // ten output series, filled in place

    static Tulip* load() {
        const char* path = std::getenv("FL_TULIP_LIBRARY");
        if (!path || !*path) return nullptr;
        void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
            return nullptr;
        }
        auto* t = new Tulip;
        t->sma = reinterpret_cast<TiIndicator>(dlsym(lib, "ti_sma"));
        t->macd = reinterpret_cast<TiIndicator>(dlsym(lib, "ti_macd"));
        t->stoch = reinterpret_cast<TiIndicator>(dlsym(lib, "ti_stoch"));
        t->bbands = reinterpret_cast<TiIndicator>(dlsym(lib, "ti_bbands"));
        if (!t->sma || !t->macd || !t->stoch || !t->bbands) {
            std::fprintf(stderr, "%s lacks an indicator\n", path);
            delete t;
            return nullptr;
        }
        return t;
    }

    void setBars(const std::vector<CKLine>& bars) {
        high.resize(bars.size());
        low.resize(bars.size());
        close.resize(bars.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            high[i] = bars[i].m_nMaxPrice;
            low[i] = bars[i].m_nMinPrice;
            close[i] = bars[i].m_nClosePrice;
        }
        out.assign(10, std::vector<double>(bars.size()));
    }

    bool run() {
        const int n = static_cast<int>(close.size());
        const double* c[] = {close.data()};
        const double* hlc[] = {high.data(), low.data(), close.data()};
        double* sma5[] = {out[0].data()};
        double* sma10[] = {out[1].data()};
        double* macdOut[] = {out[2].data(), out[3].data(), out[4].data()};
        double* stochOut[] = {out[5].data(), out[6].data()};
        double* bandsOut[] = {out[7].data(), out[8].data(), out[9].data()};
        const double o5[] = {5}, o10[] = {10}, oMacd[] = {12, 26, 9}, oStoch[] = {9, 3, 3},
                     oBands[] = {20, 2};
        bool ok = sma(n, c, o5, sma5) == 0;
        ok = sma(n, c, o10, sma10) == 0 && ok;
        ok = macd(n, c, oMacd, macdOut) == 0 && ok;
        ok = stoch(n, hlc, oStoch, stochOut) == 0 && ok;
        ok = bbands(n, c, oBands, bandsOut) == 0 && ok;
        benchmark::ClobberMemory();
        return ok;
    }
};

Tulip* tulip() {
    static Tulip* t = Tulip::load();
    return t;
}

const std::vector<CKLine>& bars() {
    static const std::vector<CKLine> b = makeBars(kBars);
    return b;
}

void BM_Ours(benchmark::State& state) {
    const double same = identical(bars());
    state.counters["identical"] = same;
    if (!same) {
        state.SkipWithError("the one pass differs from the per-indicator code");
        return;
    }
    Ours ours(bars());
    ours.run();  // the series exist from here on
    for (auto _ : state) ours.run();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBars));
}

void BM_PerIndicator(benchmark::State& state) {
    PerIndicator per(bars());
    for (auto _ : state) per.run();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBars));
}

void BM_Tulip(benchmark::State& state) {
    Tulip* t = tulip();
    t->setBars(bars());
    for (auto _ : state) {
        if (!t->run()) state.SkipWithError("an indicator failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBars));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_OursVsTulip(benchmark::State& state) {
    Tulip* t = tulip();
    t->setBars(bars());
    Ours ours(bars());
    ours.run();
    using Clock = std::chrono::steady_clock;
    std::vector<double> oursMs, tulipMs;
    bool tulipFirst = false;
    for (auto _ : state) {
        double msOurs = 0, msTulip = 0;
        for (int k = 0; k < 2; ++k) {
            const auto start = Clock::now();
            if ((k == 0) == tulipFirst) {
                if (!t->run()) state.SkipWithError("an indicator failed");
                msTulip = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            } else {
                ours.run();
                msOurs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        tulipFirst = !tulipFirst;
        oursMs.push_back(msOurs);
        tulipMs.push_back(msTulip);
        state.SetIterationTime((msOurs + msTulip) / 1000);
    }
    const double o = median(oursMs), tu = median(tulipMs);
    state.counters["ours_ms"] = o;
    state.counters["tulip_ms"] = tu;
    state.counters["speed_vs_tulip"] = tu / o;
}

}  // namespace

int main(int argc, char** argv) {
    // The app's start-up keeps freed memory for reuse; measure under the same setting.
    platform::keepFreedMemoryForReuse();
    benchmark::RegisterBenchmark("BM_Ours", BM_Ours)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PerIndicator", BM_PerIndicator)->Unit(benchmark::kMillisecond);
    if (tulip()) {
        benchmark::RegisterBenchmark("BM_Tulip", BM_Tulip)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_OursVsTulip", BM_OursVsTulip)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(21);
    } else {
        std::fprintf(stderr,
                     "FL_TULIP_LIBRARY not set: our side alone (bench/indicators-vs-tulip "
                     "runs both)\n");
    }
    return bench::runBenchmarks(argc, argv);
}
