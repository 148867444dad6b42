// Storing message rows through the message database's own insert (WAL journal): one
// transaction per row, and in transactions of 1,000 rows. Beside it, the anchor: SQLite alone
// storing the same rows with one prepared statement in a file of the same schema, index and
// pragmas (opened with SQLite's default flags; BM_SqliteInsertAnchorNoMutex opens it without
// SQLite's mutex, as the message database does).
//
// BM_InsertVsSqlite stores the 100,000 rows in transactions of 1,000 through both in every
// iteration, in alternating order, and reports both medians and "speed_vs_sqlite" (the
// anchor's time / ours). Goal: >= 0.95.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store/wines_model.h"

namespace {

constexpr int kRows = 100000;
constexpr int kBatch = 1000;
using Clock = std::chrono::steady_clock;

std::string freshDir(const char* name) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/" + name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Our insert into a new database at dir: rows in transactions of `batch` (1: one commit per
// row). Seconds, or a negative value when a row failed.
double oursInsert(const std::string& dir, int batch) {
    auto db = wines_model::createAtPath(dir + "/userMessage.sqlite");
    PrivateData r;
    r.userid = "10086";
    r.issend = "1";
    r.isvoice = "1";
    r.userNickName = "analyst";
    r.userHeadUrl = "http://127.0.0.1/head/10086.png";
    r.content = "今天的行情怎么看？ a message of ordinary length, with \"quotes\"; and more";
    // Opened with its schema before the timing, as the anchor's file is.
    (void)db->getTalkUser(std::string("5"));
    const auto start = Clock::now();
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
    db.reset();  // closed inside the timing, as the anchor's is
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1;
}

// SQLite by itself: the same rows, bound to one prepared statement, in transactions of
// 1,000, into a file whose tables and indexes the message database made, with its pragmas.
double anchorInsert(const std::string& dir, int openFlags) {
    const std::string path = dir + "/userMessage.sqlite";
    (void)wines_model::createAtPath(path)->getTalkUser(std::string("5"));  // the schema
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | openFlags, nullptr);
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
    const auto start = Clock::now();
    bool ok = stmt != nullptr;
    for (int from = 0; ok && from < kRows; from += kBatch) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = from; ok && i < std::min(kRows, from + kBatch); ++i) {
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
    // Closed inside the timing, as the message database is.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return ok ? seconds : -1;
}

// batch 1: one commit per row; otherwise rows go in transactions of that size.
void BM_InsertOnePrivateMessage(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = freshDir("bench_db_insert");
        state.ResumeTiming();
        if (oursInsert(dir, batch) < 0) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert");
}
BENCHMARK(BM_InsertOnePrivateMessage)
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void anchorBench(benchmark::State& state, int openFlags) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string dir = freshDir("bench_db_insert_anchor");
        state.ResumeTiming();
        if (anchorInsert(dir, openFlags) < 0) state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert_anchor");
}

void BM_SqliteInsertAnchor(benchmark::State& state) {
    anchorBench(state, 0);
}
BENCHMARK(BM_SqliteInsertAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteInsertAnchorNoMutex(benchmark::State& state) {
    anchorBench(state, SQLITE_OPEN_NOMUTEX);
}
BENCHMARK(BM_SqliteInsertAnchorNoMutex)->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Ours and the anchor (default flags and without the mutex) in turn, in rotating order.
void BM_InsertVsSqlite(benchmark::State& state) {
    std::vector<double> ours, anchor, anchorNoMutex;
    int round = 0;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            const int which = (k + round) % 3;
            const std::string dir = freshDir("bench_db_insert_vs");
            const double s = which == 0   ? oursInsert(dir, kBatch)
                             : which == 1 ? anchorInsert(dir, 0)
                                          : anchorInsert(dir, SQLITE_OPEN_NOMUTEX);
            if (s < 0) state.SkipWithError("insert failed");
            (which == 0 ? ours : which == 1 ? anchor : anchorNoMutex).push_back(s);
            total += s;
        }
        ++round;
        state.SetIterationTime(total);
    }
    std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert_vs");
    const double o = median(ours), a = median(anchor), n = median(anchorNoMutex);
    state.counters["ours_rows_per_s"] = kRows / o;
    state.counters["sqlite_rows_per_s"] = kRows / a;
    state.counters["speed_vs_sqlite"] = a / o;
    state.counters["speed_vs_sqlite_nomutex"] = n / o;
}
BENCHMARK(BM_InsertVsSqlite)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
