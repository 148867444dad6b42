// The stand-in's HTTP endpoint under load: N clients, each on one kept-alive connection,
// post requests back to back for a while (a room page, 51521, and the start-up addresses,
// 90385, in turn). Reported: requests per second, the latency quantiles (p50, p99, max) and
// the errors (failed exchanges and replies other than 200). Goal: 200 clients for 30 s,
// p99 under 200 ms and no errors; an error (or no exchange at all) fails the run. The
// clients run in this process beside the stand-in; they turn Nagle off as the app's HTTP
// client does.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMain.h"
#include "service/Service.h"

namespace {

using Clock = std::chrono::steady_clock;

// state.range(0): clients; state.range(1): seconds.
void BM_StandInKeepAlive(benchmark::State& state) {
    const int clients = static_cast<int>(state.range(0));
    const auto duration = std::chrono::seconds(state.range(1));
    service::Service svc;
    if (!svc.start().ok()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const int port = svc.ports().http;
    const std::string forms[] = {
        "CMDId=51521&JSon=%7B%22PageIndex%22%3A%221%22%2C%22PageSize%22%3A%2210%22%2C%22Kind%22%3A%"
        "220%22%7D",
        "CMDId=90385&JSon=%7B%7D"};
    for (auto _ : state) {
        std::atomic<long> errors{0};
        std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        const auto end = Clock::now() + duration;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client http("127.0.0.1", port);
                http.set_keep_alive(true);
                http.set_tcp_nodelay(true);
                http.set_read_timeout(15, 0);
                auto& mine = latencies[static_cast<size_t>(c)];
                for (long i = c; Clock::now() < end; ++i) {
                    const auto start = Clock::now();
                    auto res =
                        http.Post("/req.aspx", forms[i % 2], "application/x-www-form-urlencoded");
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (!res || res->status != 200) ++errors;
                }
            });
        }
        for (auto& t : threads) t.join();
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        std::sort(all.begin(), all.end());
        auto quantile = [&all](double q) {
            return all.empty() ? 0.0
                               : all[std::min(all.size() - 1, size_t(q * double(all.size())))];
        };
        state.counters["requests_per_s"] =
            double(all.size()) / std::chrono::duration<double>(duration).count();
        state.counters["p50_ms"] = quantile(0.50);
        state.counters["p99_ms"] = quantile(0.99);
        state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
        state.counters["errors"] = double(errors.load());
        if (errors.load() > 0 || all.empty())
            state.SkipWithError((std::to_string(errors.load()) + " of " +
                                 std::to_string(all.size()) + " exchanges failed")
                                    .c_str());
    }
    svc.stop();
}
BENCHMARK(BM_StandInKeepAlive)
    ->Args({1, 5})
    ->Args({200, 30})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
FL_BENCHMARK_MAIN();
