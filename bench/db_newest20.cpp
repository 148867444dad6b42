// Reading one owner's conversation of 20 rows (its whole history, oldest
// first) out of a table of 100,000 rows in 2,500 conversations of two owners.
// Beside it, the anchor: SQLite alone running the same query on the same file
// and reading every column of every row. Goal: <= 20 us per conversation.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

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
void BM_SqliteConversationAnchor(benchmark::State& state) {
    auto filled = filledDatabase();
    sqlite3* db = nullptr;
    sqlite3_open_v2(filled->path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, type, ownerId, userid, content, isSend, soundName, createTime,"
                       " soundTime, userHeadUrl, userNickName, isVoice, ownerName, ownerHeadUrl,"
                       " roomid FROM user_privateMessage WHERE roomid = ?1 AND selfId IS ?2"
                       " ORDER BY id ASC",
                       -1, &stmt, nullptr);
    if (!stmt) {
        state.SkipWithError("cannot prepare");
        sqlite3_close(db);
        return;
    }
    int room = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const std::string roomId = std::to_string(1000 + room);
        sqlite3_bind_text(stmt, 1, roomId.data(), int(roomId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, "5", 1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 14; ++c) {
                if (c < 3) {
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, c));
                }
            }
            ++rows;
        }
        sqlite3_reset(stmt);
        room = (room + 7) % kRooms;
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteConversationAnchor)->Unit(benchmark::kMicrosecond);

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
