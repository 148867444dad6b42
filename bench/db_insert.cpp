// Storing message rows through the message database's own insert (one
// statement, and so one transaction, per row; WAL journal).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/store/wines_model.h"

namespace {

constexpr int kRows = 100000;

void BM_InsertOnePrivateMessage(benchmark::State& state) {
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
        for (int i = 0; i < kRows; ++i) {
            r.roomId = std::to_string(1000 + i % 5000);
            r.createTime = std::to_string(1700000000000LL + i);
            if (!db->insertOnePrivateMessage(r, std::string("5"))) {
                state.SkipWithError("insert failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InsertOnePrivateMessage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
