// Reading one owner's conversation of 20 rows (its whole history, oldest
// first) out of a table of 100,000 rows in 2,500 conversations of two owners.
// Beside it, the anchor: SQLite alone running the same query on the same file
// and reading every column of every row (opened with SQLite's default flags;
// the NoMutex anchor without SQLite's mutex, as the message database is).
//
// BM_ConversationVsSqlite reads 2,500 conversations through ours and through
// each anchor in every iteration, in rotating order, and reports the medians
// per conversation and "speed_vs_sqlite" (the anchor's time / ours). Goal:
// >= 0.95.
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
constexpr int kRooms = 2500;  // 40 rows each, 20 per owner

std::shared_ptr<wines_model> filledDatabase() {
    static std::shared_ptr<wines_model> db = [] {
        const std::string dir = std::string(FL_BINARY_DIR) + "/bench_db_newest20";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto d = wines_model::createAtPath(dir + "/userMessage.sqlite");
        PrivateData r;
        r.userid = "10086";
        r.issend = "1";
        r.isvoice = "1";
        r.content = "今天的行情怎么看？ a message of ordinary length";
        for (int i = 0; i < kRows; ++i) {
            r.roomId = std::to_string(1000 + i % kRooms);
            r.createTime = std::to_string(1700000000000LL + i);
            if (!d->insertOnePrivateMessage(r, std::string((i / kRooms) % 2 ? "5" : "6"))) break;
        }
        return d;
    }();
    return db;
}

void BM_GetPrivateOnePerson(benchmark::State& state) {
    auto db = filledDatabase();
    int room = 0;
    size_t rows = 0;
    for (auto _ : state) {
        auto list = db->getPrivateOnePerson(std::to_string(1000 + room), std::string("5"));
        rows = list.size();
        benchmark::DoNotOptimize(list);
        room = (room + 7) % kRooms;
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_GetPrivateOnePerson)->Unit(benchmark::kMicrosecond);

// SQLite by itself: the conversation query on its own connection to the same
// file, every column of every row read (as text where the row holds text).
class Anchor {
  public:
    Anchor(const std::string& path, int openFlags) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | openFlags, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        sqlite3_prepare_v2(
            db_,
            "SELECT id, type, ownerId, userid, content, isSend, soundName, createTime,"
            " soundTime, userHeadUrl, userNickName, isVoice, ownerName, ownerHeadUrl,"
            " roomid FROM user_privateMessage WHERE roomid = ?1 AND selfId IS ?2"
            " ORDER BY id ASC",
            -1, &stmt_, nullptr);
    }
    ~Anchor() {
        sqlite3_finalize(stmt_);
        sqlite3_close(db_);
    }
    bool ok() const { return stmt_ != nullptr; }
    // The rows of one conversation.
    size_t read(int room) {
        const std::string roomId = std::to_string(1000 + room);
        sqlite3_bind_text(stmt_, 1, roomId.data(), int(roomId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt_, 2, "5", 1, SQLITE_STATIC);
        size_t rows = 0;
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            for (int c = 0; c < 14; ++c) {
                if (c < 3) {
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt_, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt_, c));
                }
            }
            ++rows;
        }
        sqlite3_reset(stmt_);
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

void anchorBench(benchmark::State& state, int openFlags) {
    Anchor anchor(filledDatabase()->path(), openFlags);
    if (!anchor.ok()) {
        state.SkipWithError("cannot prepare");
        return;
    }
    int room = 0;
    size_t rows = 0;
    for (auto _ : state) {
        rows = anchor.read(room);
        room = (room + 7) % kRooms;
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SqliteConversationAnchor(benchmark::State& state) {
    anchorBench(state, 0);
}
BENCHMARK(BM_SqliteConversationAnchor)->Unit(benchmark::kMicrosecond);

void BM_SqliteConversationAnchorNoMutex(benchmark::State& state) {
    anchorBench(state, SQLITE_OPEN_NOMUTEX);
}
BENCHMARK(BM_SqliteConversationAnchorNoMutex)->Unit(benchmark::kMicrosecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Ours and the two anchors in turn over every conversation, in rotating order.
void BM_ConversationVsSqlite(benchmark::State& state) {
    auto db = filledDatabase();
    Anchor plain(db->path(), 0), noMutex(db->path(), SQLITE_OPEN_NOMUTEX);
    if (!plain.ok() || !noMutex.ok()) {
        state.SkipWithError("cannot prepare");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, anchor, anchorNoMutex;
    int round = 0;
    for (auto _ : state) {
        double total = 0;
        for (int k = 0; k < 3; ++k) {
            const int which = (k + round) % 3;
            const auto start = Clock::now();
            size_t rows = 0;
            for (int room = 0; room < kRooms; ++room) {
                if (which == 0) {
                    auto list =
                        db->getPrivateOnePerson(std::to_string(1000 + room), std::string("5"));
                    rows += list.size();
                    benchmark::DoNotOptimize(list);
                } else {
                    rows += (which == 1 ? plain : noMutex).read(room);
                }
            }
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            if (rows != size_t(kRows) / 2) state.SkipWithError("rows missing");
            (which == 0 ? ours : which == 1 ? anchor : anchorNoMutex).push_back(s / kRooms);
            total += s;
        }
        ++round;
        state.SetIterationTime(total);
    }
    const double o = median(ours), a = median(anchor), n = median(anchorNoMutex);
    state.counters["ours_us"] = o * 1e6;
    state.counters["sqlite_us"] = a * 1e6;
    state.counters["speed_vs_sqlite"] = a / o;
    state.counters["speed_vs_sqlite_nomutex"] = n / o;
}
BENCHMARK(BM_ConversationVsSqlite)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// The conversation list of one owner: the newest row of each of its 2,500
// conversations.
void BM_GetTalkUser(benchmark::State& state) {
    auto db = filledDatabase();
    size_t rows = 0;
    for (auto _ : state) {
        auto list = db->getTalkUser(std::string("5"));
        rows = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_GetTalkUser)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
