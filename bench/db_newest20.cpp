// Reading the newest 20 rows of a conversation of 10,000 rows the way the chat screen reads
// them: the chat shows a conversation's rows up to the last one it has read and reads the rows
// stored after that one (getPrivateOnePersonAfter, oldest first); here the rows after the
// 21st newest. Beside it, the anchor: SQLite alone running the same query on the same file,
// opened as the message database opens it (without SQLite's mutex), reading every column of
// every row. The table holds 200,000 rows: 10 rooms, each with a conversation of 10,000 rows
// for each of two owners, stored interleaved as messages come.
//
// BM_NewestVsSqlite reads the newest 20 of each of the 20 conversations in turn, 2,000 reads
// through ours and 2,000 through the anchor in every iteration (in alternating order), and
// reports the medians per read and "speed_vs_sqlite": the median over the iterations of the
// anchor's time / ours. Goal: >= 0.95. Times are the thread's own running time (CPU time), so
// that other work on the machine does not land on one side.
// BM_ConversationVsSqlite does the same with what the chat screen reads when it opens: the
// whole conversation, 10,000 rows, oldest first (getPrivateOnePerson); it has no goal of its
// own and shows what making 10,000 records costs over SQLite's reading of them.
// The anchor reads each column as the store does (the value looked up once for its text and
// length), so that the ratio is the store's own cost: the statement, and the records with
// their own copies of the texts.
// Each fails when a read does not give the rows it should.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "core/store/wines_model.h"

namespace {

constexpr int kRooms = 10;
constexpr int kOwners = 2;
constexpr int kConversation = 10000;  // rows of one owner in one room
constexpr int kRows = kRooms * kOwners * kConversation;
constexpr int kNewest = 20;

std::string roomOf(int c) {
    return std::to_string(1000 + c % kRooms);
}
std::string ownerOf(int c) {
    return std::to_string(5 + c / kRooms);
}

// The file, filled once, and for each conversation the id of its 21st newest row and of its
// newest row (read by SQLite alone).
struct Filled {
    std::shared_ptr<wines_model> db;
    std::vector<int64_t> after, newest;
};

const Filled& filled() {
    static const Filled f = [] {
        Filled out;
        const std::string dir = std::string(FL_BINARY_DIR) + "/bench_db_newest20";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        out.db = wines_model::createAtPath(dir + "/userMessage.sqlite");
        PrivateData r;
        r.userid = "10086";
        r.issend = "1";
        r.isvoice = "1";
        r.content = "今天的行情怎么看？ a message of ordinary length";
        for (int from = 0; from < kRows; from += 10000) {
            (void)out.db->inTransaction([&] {
                for (int i = from; i < from + 10000; ++i) {
                    const int c = i % (kRooms * kOwners);
                    r.roomId = roomOf(c);
                    r.createTime = std::to_string(1700000000000LL + i);
                    if (!out.db->insertOnePrivateMessage(r, ownerOf(c))) return false;
                }
                return true;
            });
        }
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        sqlite3_open_v2(out.db->path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT id FROM user_privateMessage WHERE roomid = ?1 AND selfId IS ?2"
                           " ORDER BY id DESC LIMIT 21",
                           -1, &s, nullptr);
        for (int c = 0; c < kRooms * kOwners; ++c) {
            const std::string room = roomOf(c), owner = ownerOf(c);
            sqlite3_bind_text(s, 1, room.data(), int(room.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, owner.data(), int(owner.size()), SQLITE_TRANSIENT);
            std::vector<int64_t> ids;
            while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(s, 0));
            sqlite3_reset(s);
            out.newest.push_back(ids.empty() ? -1 : ids.front());
            out.after.push_back(ids.size() == 21 ? ids.back() : -1);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }();
    return f;
}

// SQLite by itself: the chat's queries on their own connection to the same file, every column
// the chat reads of every row read (as text where the row holds text).
class Anchor {
  public:
    explicit Anchor(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        const char* columns =
            "SELECT id, type, ownerId, userid, content, isSend, soundName, createTime,"
            " soundTime, userHeadUrl, userNickName, isVoice, ownerName, ownerHeadUrl,"
            " roomid FROM user_privateMessage";
        sqlite3_prepare_v2(db_,
                           (std::string(columns) +
                            " WHERE roomid = ?1 AND selfId IS ?2 AND id > ?3 ORDER BY id ASC")
                               .c_str(),
                           -1, &after_, nullptr);
        sqlite3_prepare_v2(
            db_,
            (std::string(columns) + " WHERE roomid = ?1 AND selfId IS ?2 ORDER BY id ASC").c_str(),
            -1, &whole_, nullptr);
    }
    ~Anchor() {
        sqlite3_finalize(after_);
        sqlite3_finalize(whole_);
        sqlite3_close(db_);
    }
    bool ok() const { return after_ && whole_; }
    // The rows of conversation c after the row id `after` (whole: every row); the last row's id.
    int64_t read(int c, int64_t after, bool whole, size_t& rows) {
        sqlite3_stmt* s = whole ? whole_ : after_;
        const std::string room = roomOf(c), owner = ownerOf(c);
        sqlite3_bind_text(s, 1, room.data(), int(room.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, owner.data(), int(owner.size()), SQLITE_TRANSIENT);
        if (!whole) sqlite3_bind_int64(s, 3, after);
        int64_t last = -1;
        rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            last = sqlite3_column_int64(s, 0);
            for (int col = 1; col < 14; ++col) {
                if (col < 3) {
                    benchmark::DoNotOptimize(sqlite3_column_int64(s, col));
                } else {
                    // Each value looked up once for its text and length, as the store does.
                    sqlite3_value* v = sqlite3_column_value(s, col);
                    benchmark::DoNotOptimize(sqlite3_value_text(v));
                    benchmark::DoNotOptimize(sqlite3_value_bytes(v));
                }
            }
            ++rows;
        }
        sqlite3_reset(s);
        return last;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* after_ = nullptr;
    sqlite3_stmt* whole_ = nullptr;
};

// The time this thread has run, in seconds: a read's own time, whatever else the machine runs.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Ours and the anchor in turn, `reads` reads each per iteration over the conversations.
void versusSqlite(benchmark::State& state, bool whole, int reads) {
    const Filled& f = filled();
    Anchor anchor(f.db->path());
    if (!anchor.ok()) {
        state.SkipWithError("cannot prepare");
        return;
    }
    if (std::count(f.after.begin(), f.after.end(), -1) > 0) {
        state.SkipWithError("rows missing from the filled file");
        return;
    }
    const size_t expected = whole ? kConversation : kNewest;
    std::vector<double> ours, sqlite, ratio;
    int round = 0;
    bool right = true;
    for (auto _ : state) {
        double t[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int which = (k + round) % 2;
            const double start = threadSeconds();
            for (int i = 0; i < reads; ++i) {
                const int c = i % (kRooms * kOwners);
                size_t rows = 0;
                int64_t last = -1;
                if (which == 0) {
                    auto list = whole ? f.db->getPrivateOnePerson(roomOf(c), ownerOf(c))
                                      : f.db->getPrivateOnePersonAfter(roomOf(c), ownerOf(c),
                                                                       f.after[size_t(c)]);
                    rows = list.size();
                    if (!list.empty()) last = list.back()->rowId;
                    benchmark::DoNotOptimize(list);
                } else {
                    last = anchor.read(c, f.after[size_t(c)], whole, rows);
                }
                right = right && rows == expected && last == f.newest[size_t(c)];
            }
            t[which] = threadSeconds() - start;
        }
        ++round;
        ours.push_back(t[0] / reads);
        sqlite.push_back(t[1] / reads);
        ratio.push_back(t[1] / t[0]);
        state.SetIterationTime(t[0] + t[1]);
    }
    if (!right)
        state.SkipWithError(whole ? "a conversation read lost rows"
                                  : "a read of the newest rows lost rows");
    state.counters["ours_us"] = median(ours) * 1e6;
    state.counters["sqlite_us"] = median(sqlite) * 1e6;
    state.counters["speed_vs_sqlite"] = median(ratio);
}

void BM_NewestVsSqlite(benchmark::State& state) {
    versusSqlite(state, false, 2000);
}
BENCHMARK(BM_NewestVsSqlite)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);

void BM_ConversationVsSqlite(benchmark::State& state) {
    versusSqlite(state, true, 20);
}
BENCHMARK(BM_ConversationVsSqlite)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
