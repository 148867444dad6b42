// Storing message rows through the message database's own insert (WAL
// journal): one transaction per row, and in transactions of 1,000 rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "core/store/wines_model.h"

namespace {

constexpr int kRows = 100000;

// batch 1: one commit per row; otherwise rows go in transactions of that size.
void BM_InsertOnePrivateMessage(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    const std::string dir = std::string(FL_BINARY_DIR) + "/bench_db_insert";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto db = wines_model::createAtPath(dir + "/userMessage.sqlite");
        PrivateData r;
        r.userid = "10086";
        r.issend = "1";
        r.isvoice = "1";
        r.userNickName = "analyst";
        r.userHeadUrl = "http://127.0.0.1/head/10086.png";
        r.content = "今天的行情怎么看？ a message of ordinary length, with \"quotes\"; and more";
        state.ResumeTiming();
        auto insertRows = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                r.roomId = std::to_string(1000 + i % 5000);
                r.createTime = std::to_string(1700000000000LL + i);
                if (!db->insertOnePrivateMessage(r, std::string("5"))) return false;
            }
            return true;
        };
        bool ok = true;
        for (int from = 0; ok && from < kRows; from += batch) {
            int to = std::min(kRows, from + batch);
            ok = batch == 1 ? insertRows(from, to)
                            : db->inTransaction([&] { return insertRows(from, to); });
        }
        if (!ok) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InsertOnePrivateMessage)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
