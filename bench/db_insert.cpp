// Storing message rows through the message database's own insert (WAL
// journal): one transaction per row, and in transactions of 1,000 rows.
// Beside it, the anchor: SQLite alone storing the same rows with one prepared
// statement in a file of the same schema and settings. Goal: >= 450,000 rows/s
// in transactions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>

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
                            : db->inTransaction([&] { return insertRows(from, to); }).isOk();
        }
        if (!ok) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InsertOnePrivateMessage)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// SQLite by itself: the same rows, bound to one prepared statement, in
// transactions of 1,000, into a file whose tables and indexes the message
// database made.
void BM_SqliteInsertAnchor(benchmark::State& state) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/bench_db_insert_anchor";
    const std::string path = dir + "/userMessage.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        (void)wines_model::createAtPath(path)->getTalkUser(std::string("5"));  // the schema
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO user_privateMessage (userid, isSend, createTime, content,"
                           " soundName, soundTime, userHeadUrl, userNickName, isVoice, selfId,"
                           " sendstatus, roomid, type, ownerId, ownerName, ownerHeadUrl)"
                           " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &stmt, nullptr);
        const std::string content =
            "今天的行情怎么看？ a message of ordinary length, with \"quotes\"; and more";
        state.ResumeTiming();
        bool ok = stmt != nullptr;
        for (int from = 0; ok && from < kRows; from += 1000) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            for (int i = from; ok && i < std::min(kRows, from + 1000); ++i) {
                const std::string room = std::to_string(1000 + i % 5000);
                const std::string time = std::to_string(1700000000000LL + i);
                auto text = [&](int at, const std::string& v) {
                    sqlite3_bind_text(stmt, at, v.data(), int(v.size()), SQLITE_STATIC);
                };
                sqlite3_bind_text(stmt, 1, "10086", 5, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 2, "1", 1, SQLITE_STATIC);
                text(3, time);
                text(4, content);
                sqlite3_bind_null(stmt, 5);
                sqlite3_bind_null(stmt, 6);
                sqlite3_bind_text(stmt, 7, "http://127.0.0.1/head/10086.png", -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 8, "analyst", 7, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 9, "1", 1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 10, "5", 1, SQLITE_STATIC);
                sqlite3_bind_null(stmt, 11);
                text(12, room);
                sqlite3_bind_int64(stmt, 13, 0);
                sqlite3_bind_int64(stmt, 14, 0);
                sqlite3_bind_null(stmt, 15);
                sqlite3_bind_null(stmt, 16);
                ok = sqlite3_step(stmt) == SQLITE_DONE;
                sqlite3_reset(stmt);
            }
            ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
        }
        // Closed inside the timing, as the message database is above.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (!ok) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SqliteInsertAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
