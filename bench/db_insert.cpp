// Storing message rows through the message database's own insert (WAL journal): one
// transaction per row, and in transactions of 1,000 rows. Beside it, the anchor: SQLite alone
// storing the same rows with one prepared statement in a file of the same schema, indexes and
// pragmas, opened as the message database opens its file (without SQLite's mutex).
//
// BM_InsertVsSqlite stores the 100,000 rows in transactions of 1,000 through ours and the
// anchor, a transaction of each in turn, and reports "speed_vs_sqlite": the median of the
// anchor's time / ours over the transactions taken side by side. Goal: >= 0.95. Each bench
// fails when a file does not hold every row it was given.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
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

// Our insert into a new database at dir, a transaction of rows at a time.
class Ours {
  public:
    explicit Ours(const std::string& dir)
        : path_(dir + "/userMessage.sqlite"), db_(wines_model::createAtPath(path_)) {
        r_.userid = "10086";
        r_.issend = "1";
        r_.isvoice = "1";
        r_.userNickName = "analyst";
        r_.userHeadUrl = "http://127.0.0.1/head/10086.png";
        r_.content = "今天的行情怎么看？ a message of ordinary length, with \"quotes\"; and more";
        // Opened with its schema before the timing, as the anchor's file is.
        (void)db_->getTalkUser(std::string("5"));
    }
    // Rows [from, to); batch 1: one commit per row, else one transaction.
    bool insert(int from, int to, int batch) {
        auto insertRows = [&](int a, int b) {
            for (int i = a; i < b; ++i) {
                r_.roomId = std::to_string(1000 + i % 5000);
                r_.createTime = std::to_string(1700000000000LL + i);
                if (!db_->insertOnePrivateMessage(r_, std::string("5"))) return false;
            }
            return true;
        };
        return batch == 1 ? insertRows(from, to)
                          : db_->inTransaction([&] { return insertRows(from, to); }).isOk();
    }
    void close() { db_.reset(); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::shared_ptr<wines_model> db_;
    PrivateData r_;
};

// SQLite by itself: the same rows, bound to one prepared statement, in transactions, into a
// file whose tables and indexes the message database made, with its pragmas.
class Anchor {
  public:
    explicit Anchor(const std::string& dir) : path_(dir + "/userMessage.sqlite") {
        (void)wines_model::createAtPath(path_)->getTalkUser(std::string("5"));  // the schema
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(db_,
                           "INSERT INTO user_privateMessage (userid, isSend, createTime, content,"
                           " soundName, soundTime, userHeadUrl, userNickName, isVoice, selfId,"
                           " sendstatus, roomid, type, ownerId, ownerName, ownerHeadUrl)"
                           " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &stmt_, nullptr);
    }
    ~Anchor() { close(); }
    bool insert(int from, int to) {
        bool ok = stmt_ != nullptr;
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = from; ok && i < to; ++i) {
            const std::string room = std::to_string(1000 + i % 5000);
            const std::string time = std::to_string(1700000000000LL + i);
            auto text = [&](int at, const std::string& v) {
                sqlite3_bind_text(stmt_, at, v.data(), int(v.size()), SQLITE_STATIC);
            };
            sqlite3_bind_text(stmt_, 1, "10086", 5, SQLITE_STATIC);
            sqlite3_bind_text(stmt_, 2, "1", 1, SQLITE_STATIC);
            text(3, time);
            text(4, content_);
            sqlite3_bind_null(stmt_, 5);
            sqlite3_bind_null(stmt_, 6);
            sqlite3_bind_text(stmt_, 7, "http://127.0.0.1/head/10086.png", -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt_, 8, "analyst", 7, SQLITE_STATIC);
            sqlite3_bind_text(stmt_, 9, "1", 1, SQLITE_STATIC);
            sqlite3_bind_text(stmt_, 10, "5", 1, SQLITE_STATIC);
            sqlite3_bind_null(stmt_, 11);
            text(12, room);
            sqlite3_bind_int64(stmt_, 13, 0);
            sqlite3_bind_int64(stmt_, 14, 0);
            sqlite3_bind_null(stmt_, 15);
            sqlite3_bind_null(stmt_, 16);
            ok = sqlite3_step(stmt_) == SQLITE_DONE;
            sqlite3_reset(stmt_);
        }
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    }
    void close() {
        if (stmt_) sqlite3_finalize(stmt_);
        if (db_) sqlite3_close(db_);
        stmt_ = nullptr;
        db_ = nullptr;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    const std::string content_ =
        "今天的行情怎么看？ a message of ordinary length, with \"quotes\"; and more";
};

// The rows a file holds, read on a connection of its own (-1 when it cannot be read).
long long storedRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM user_privateMessage", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rows;
}

// batch 1: one commit per row; otherwise rows go in transactions of that size.
void BM_InsertOnePrivateMessage(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Ours ours(freshDir("bench_db_insert"));
        state.ResumeTiming();
        bool ok = true;
        for (int from = 0; ok && from < kRows; from += batch)
            ok = ours.insert(from, std::min(kRows, from + batch), batch);
        ours.close();  // inside the timing, as the anchor's
        if (!ok) state.SkipWithError("insert failed");
        state.PauseTiming();
        if (ok && storedRows(ours.path()) != kRows) state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert");
}
BENCHMARK(BM_InsertOnePrivateMessage)
    ->Arg(1)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SqliteInsertAnchor(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Anchor anchor(freshDir("bench_db_insert_anchor"));
        state.ResumeTiming();
        bool ok = true;
        for (int from = 0; ok && from < kRows; from += kBatch)
            ok = anchor.insert(from, std::min(kRows, from + kBatch));
        anchor.close();
        if (!ok) state.SkipWithError("insert failed");
        state.PauseTiming();
        if (ok && storedRows(anchor.path()) != kRows) state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert_anchor");
}
BENCHMARK(BM_SqliteInsertAnchor)->Unit(benchmark::kMillisecond)->Iterations(3);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Ours and the anchor in turn, a transaction of 1,000 rows each, in alternating order, each
// into its own file: "speed_vs_sqlite" is the median of the anchor's time / ours over the
// transactions taken side by side.
void BM_InsertVsSqlite(benchmark::State& state) {
    std::vector<double> ratio, ours, anchor;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Ours o(freshDir("bench_db_insert_vs_ours"));
        Anchor a(freshDir("bench_db_insert_vs_anchor"));
        state.ResumeTiming();
        double total = 0;
        bool ok = true;
        for (int from = 0; from < kRows; from += kBatch, ++round) {
            const int to = std::min(kRows, from + kBatch);
            double t[2] = {};
            for (int k = 0; k < 2; ++k) {
                const int which = (k + round) % 2;
                const auto start = Clock::now();
                ok = (which == 0 ? o.insert(from, to, kBatch) : a.insert(from, to)) && ok;
                t[which] = std::chrono::duration<double>(Clock::now() - start).count();
            }
            ratio.push_back(t[1] / t[0]);
            ours.push_back(t[0]);
            anchor.push_back(t[1]);
            total += t[0] + t[1];
        }
        state.SetIterationTime(total);
        state.PauseTiming();
        o.close();
        a.close();
        if (!ok) state.SkipWithError("insert failed");
        if (ok && (storedRows(o.path()) != kRows || storedRows(a.path()) != kRows))
            state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
    for (const char* dir : {"ours", "anchor"})
        std::filesystem::remove_all(std::string(FL_BINARY_DIR) + "/bench_db_insert_vs_" + dir);
    state.counters["ours_rows_per_s"] = kBatch / median(ours);
    state.counters["sqlite_rows_per_s"] = kBatch / median(anchor);
    state.counters["speed_vs_sqlite"] = median(ratio);
}
BENCHMARK(BM_InsertVsSqlite)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
