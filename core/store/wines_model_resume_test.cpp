// The carry of a damaged file's rows goes in steps, and a start killed anywhere in it loses
// nothing: real files, the real store, real kills (SIGKILL, in a forked start) at each boundary
// between two steps (just before a step's commit, just after it) and in the middle of steps,
// while the store takes messages between the steps. The next start goes on from where the last
// commit left the carry: every carried row is there once, at the id it had, every message the
// store took is there once, above them. The steps leave the run loop its turns: what a step
// carried shows at once (a notification says so), and a message stored between two steps never
// takes an id a later step needs. A carry that met read errors waits and carries, at a later
// start, only what no earlier start read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "core/store/DamagedCarry.h"
#include "core/store/SqliteDb.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/QuitRequest.h"
#include "platform/foundation/TestLoop.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace resume_test {

using store_test::kFirstTime;
using store_test::kOwner;
using store_test::messageOf;
using store_test::valueOf;

constexpr int kMessages = 1000;
constexpr int kGroups = 40;
constexpr int kRowsPerStep = 100;
// The messages the store takes while a carry goes on: messages kLive, kLive + 1, ...; and the one
// a damaged store took after its rows.
constexpr int kLive = 5000;
constexpr int kLater = kLive + 50000;

// --- In the child of a killed start: when to die
// --------------------------------------------------

enum class KillAt {
    kBeforeCommit,  // as the n-th commit of the carry begins (it is rolled back)
    kAfterCommit,   // just after the n-th commit of the carry
    kInStep,        // at the n-th row the carry writes (in the middle of its step)
    kAtRow,         // whenever the carry writes the row of id n (a fault it meets each time)
    kNever,
};
KillAt killAt = KillAt::kNever;
int killNumber = 0;
int commits = 0;      // of the carry, so far
int carriedRows = 0;  // rows the carry wrote, so far
bool carryWrote = false;

int afterCommit(void*, sqlite3*, const char*, int) {
    if (killAt == KillAt::kAfterCommit && commits == killNumber) ::kill(::getpid(), SIGKILL);
    return SQLITE_OK;
}
// A write of the carry: its rows (ids up to kMessages), and its own records.
void noteWrite(void* connection, int, const char* db, const char* table, sqlite3_int64 rowId) {
    if (std::strcmp(db, "main") != 0) return;
    const bool message = std::strcmp(table, "user_privateMessage") == 0;
    if (message && rowId > kMessages) return;  // a message the store took meanwhile
    bool carry = message;
    for (const char* ours : {"groupInfo", "carriedFile", "carryProgress", "carryRange"})
        carry = carry || std::strcmp(table, ours) == 0;
    if (!carry) return;
    carryWrote = true;
    if (message && ++carriedRows == killNumber && killAt == KillAt::kInStep)
        ::kill(::getpid(), SIGKILL);
    if (message && rowId == killNumber && killAt == KillAt::kAtRow) ::kill(::getpid(), SIGKILL);
    // Set here, not when the connection opens: SQLite sets its own (the checkpoints) after the
    // connection's extensions are loaded.
    sqlite3_wal_hook(static_cast<sqlite3*>(connection), afterCommit, nullptr);
}
int atCommit(void*) {
    if (!carryWrote) return 0;
    carryWrote = false;
    ++commits;
    if (killAt == KillAt::kBeforeCommit && commits == killNumber) ::kill(::getpid(), SIGKILL);
    return 0;
}
void noteRollback(void*) {
    carryWrote = false;
}
int watchConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_update_hook(db, noteWrite, db);
    sqlite3_commit_hook(db, atCommit, nullptr);
    sqlite3_rollback_hook(db, noteRollback, nullptr);
    return SQLITE_OK;
}

// A start of the app that stores a message as it opens the store and one more at each turn of
// the run loop while the carry goes on.
void startTakingMessages(const std::string& path, int& taken) {
    auto db = wines_model::createAtPath(path);
    (void)db->getTalkUser(kOwner);
    (void)db->insertOnePrivateMessage(messageOf(kLive + taken++), kOwner);
    std::function<void()> take = [&] {
        if (!db->carrying()) return;
        (void)db->insertOnePrivateMessage(messageOf(kLive + taken++), kOwner);
        platform::RunLoop::main().schedule(platform::Duration::zero(), take);
    };
    platform::RunLoop::main().schedule(platform::Duration::zero(), take);
    store_test::carryAll(*db);
}

class ResumeTest : public store_test::StoreFolderTest<ResumeTest> {
  public:
    static constexpr const char* kFolder = "wines_resume";

  protected:
    static void SetUpTestSuite() {
        StoreFolderTest::SetUpTestSuite();
        store_test::writeStore(pristine_, 0, kMessages, kGroups);
    }

    void SetUp() override {
        platform::QuitRequest::clear();
        DamagedCarry::settings() = {};
        DamagedCarry::settings().rowsPerStep = kRowsPerStep;
        DamagedCarry::settings().stepTime = std::chrono::milliseconds(0);
        StoreFolderTest::SetUp();
    }
    void TearDown() override { DamagedCarry::settings() = {}; }

    // A start in a child process, killed as `at` and `n` say: whether it was killed.
    bool killedStart(KillAt at, int n) {
        const auto status = store_test::statusOfChild([&] {
            killAt = at;
            killNumber = n;
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchConnection));
            int taken = 0;
            startTakingMessages(path_, taken);
            // Never killed: it ends with 3.
        });
        if (!status) return false;
        EXPECT_TRUE(WIFSIGNALED(*status) || (WIFEXITED(*status) && WEXITSTATUS(*status) == 3))
            << *status;
        return WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
    }

    // What the store holds: the carried messages and the messages taken meanwhile, each counted
    // once (kept) and the rows more than once (doubled); carried ones at their own ids; taken
    // ones above every carried id.
    struct Held {
        int carried = 0, carriedTwice = 0, atTheirIds = 0;
        int taken = 0, takenTwice = 0, takenBelow = 0;
        int later = 0;  // the message the damaged store took after its rows
        int groups = 0;
    };
    Held held() const {
        Held h;
        const auto carried = store_test::rowCensusOf(path_, 0, kMessages);
        const auto taken = store_test::rowCensusOf(path_, kLive, kLater - kLive);
        const auto later = store_test::rowCensusOf(path_, kLater, 1);
        if (!carried || !taken || !later) return h;
        h.later = later->kept;
        h.takenTwice += later->doubled;
        h.carried = carried->kept;
        h.carriedTwice = carried->doubled;
        h.taken = taken->kept;
        h.takenTwice = taken->doubled;
        // The pristine store's message i has id i + 1.
        h.atTheirIds = int(valueOf(
            path_,
            "SELECT count(*) FROM user_privateMessage WHERE id <= " + std::to_string(kMessages) +
                " AND CAST(createTime AS INTEGER) = " + std::to_string(kFirstTime - 1) + " + id"));
        h.takenBelow = int(valueOf(
            path_,
            "SELECT count(*) FROM user_privateMessage WHERE id <= " + std::to_string(kMessages) +
                " AND CAST(createTime AS INTEGER) >= " + std::to_string(kFirstTime + kLive)));
        h.groups = int(valueOf(path_, "SELECT count(*) FROM groupInfo"));
        return h;
    }

    // The next start, after a kill: done with the carry. When `deleting`, the user deletes that
    // conversation as the store opens, before the carry goes on.
    struct Deleted {
        int carried = 0;  // rows of it carried before
        int taken = 0;    // messages of it the store took
    };
    Deleted finish(const std::string& deleting = "") {
        auto db = wines_model::createAtPath(path_);
        (void)db->getTalkUser(kOwner);
        Deleted deleted;
        if (!deleting.empty()) {
            for (const auto& r : db->getPrivateOnePerson(deleting, kOwner)) {
                const int64_t i = std::stoll(r->createTime.value_or("0")) - kFirstTime;
                ++(i < kMessages ? deleted.carried : deleted.taken);
            }
            EXPECT_TRUE(db->deletePrivateMessage(deleting, kOwner));
        }
        store_test::carryAll(*db);
        EXPECT_FALSE(db->carrying());
        return deleted;
    }
};

// The file waiting to be carried, or the store itself found damaged (its header scribbled, a
// message stored in it after the rows) as it opens. A start killed at each commit of the carry
// (just before, just after) and at rows in the middle of its steps; the next start carries the
// rest (while the user deletes a conversation). Every row once, at its id, but those deleted;
// every message taken once, above them; every group once.
TEST_F(ResumeTest, AStartKilledAnywhereInTheCarryLosesNothing) {
    struct Place {
        const char* what;
        std::function<void(const std::string&)> put;
        int extra;  // messages of the damaged file beyond the pristine ones (kLater)
    } places[] = {
        {"a waiting file",
         [](const std::string& p) { fs::copy_file(pristine_, p + ".damaged.carry"); }, 0},
        {"the store found damaged",
         [](const std::string& p) {
             fs::copy_file(pristine_, p);
             {
                 auto db = wines_model::createAtPath(p);
                 ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kLater), kOwner));
             }
             store_test::overwrite(p, 0, std::string(100, '#'));
         },
         1},
    };
    struct Kill {
        KillAt at;
        int n;
    };
    std::vector<Kill> kills;
    for (int n = 1; n <= kMessages / kRowsPerStep + 3; ++n) {
        kills.push_back({KillAt::kBeforeCommit, n});
        kills.push_back({KillAt::kAfterCommit, n});
    }
    for (int n : {1, 37, kRowsPerStep, kRowsPerStep + 1, 555, kMessages - 1, kMessages})
        kills.push_back({KillAt::kInStep, n});
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        int runs = 0, lost = 0, doubled = 0;
        for (const Kill& k : kills) {
            SCOPED_TRACE(std::string(k.at == KillAt::kInStep        ? "at row "
                                     : k.at == KillAt::kAfterCommit ? "after commit "
                                                                    : "before commit ") +
                         std::to_string(k.n));
            store_test::emptyFolder(work_);
            place.put(path_);
            if (!killedStart(k.at, k.n)) continue;  // the carry had fewer commits
            ++runs;
            const Held killed = held();
            // A conversation deleted by the user before the carry goes on: its rows carried
            // before do not come back, those not carried yet come.
            const Deleted deleted = finish(store_test::roomOf(7));
            const Held after = held();
            EXPECT_EQ(after.carried, kMessages - deleted.carried);
            EXPECT_EQ(after.carriedTwice, 0);
            EXPECT_EQ(after.atTheirIds, kMessages - deleted.carried);
            EXPECT_EQ(after.groups, kGroups);
            // What the killed start had taken, and no more, once each; above the carried ids.
            EXPECT_EQ(after.taken, killed.taken - deleted.taken);
            EXPECT_EQ(after.later, place.extra);
            EXPECT_EQ(after.takenTwice, 0);
            EXPECT_EQ(after.takenBelow, 0);
            EXPECT_FALSE(fs::exists(path_ + ".damaged.carry"));
            EXPECT_TRUE(fs::exists(path_ + ".damaged"));
            EXPECT_EQ(valueOf(path_, "SELECT count(*) FROM carryProgress"), 0);
            lost += kMessages - deleted.carried - after.carried;
            doubled += after.carriedTwice + after.takenTwice;
        }
        EXPECT_GE(runs, 2 * (kMessages / kRowsPerStep));
        std::cout << "[ resume ] " << place.what << ": " << runs
                  << " starts killed in the carry; after the next start " << lost << " rows lost, "
                  << doubled << " doubled\n";
    }
}

// The first screen does not wait for the carry: the store's first read answers with what the
// first step carried, and each turn of the run loop carries one step more, announced by a
// notification; a message stored between two steps takes an id above every id of the file.
// All on a virtual clock that never moves: the steps wait for turns, not for time.
TEST_F(ResumeTest, TheCarryGoesInStepsAtTurnsOfTheRunLoop) {
    platform::TestLoop loop;
    fs::copy_file(pristine_, path_ + ".damaged.carry");
    int announced = 0;
    const auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        wines_model::kRowsCarried, [&](const platform::Notification&) { ++announced; });
    auto db = wines_model::createAtPath(path_);
    EXPECT_FALSE(db->getTalkUser(kOwner).empty());
    EXPECT_TRUE(db->carrying());
    const int afterOpen = held().carried;
    EXPECT_EQ(afterOpen, kRowsPerStep);
    EXPECT_EQ(held().groups, kGroups);
    ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kLive), kOwner));
    int turns = 0;
    int before = afterOpen;
    while (db->carrying() && turns < 1000) {
        ASSERT_GT(loop.loop().runOnce(), 0u);
        ++turns;
        const int now = held().carried;
        EXPECT_LE(now - before, kRowsPerStep);
        before = now;
    }
    EXPECT_FALSE(db->carrying());
    const Held after = held();
    EXPECT_EQ(after.carried, kMessages);
    EXPECT_EQ(after.atTheirIds, kMessages);
    EXPECT_EQ(after.taken, 1);
    EXPECT_EQ(after.takenBelow, 0);
    EXPECT_GE(turns, kMessages / kRowsPerStep - 1);
    EXPECT_GE(announced, kMessages / kRowsPerStep - 1);
    EXPECT_EQ(db->getTalkUser(kOwner).size(), size_t(store_test::kRooms));
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
    std::cout << "[ resume ] " << afterOpen << " rows at the first read, the rest in " << turns
              << " turns of the run loop\n";
}

// A reader of the damaged file whose reads of some of its blocks fail (EIO), while `failing`.
class FailingBlocks : public SqliteFileImage::Reader {
  public:
    FailingBlocks(std::unique_ptr<SqliteFileImage::Reader> plain, std::set<uint64_t> blocks)
        : plain_(std::move(plain)), blocks_(std::move(blocks)) {}
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        for (uint64_t b = offset / 4096; b <= (offset + length - 1) / 4096; ++b) {
            if (blocks_.count(b)) {
                errno = EIO;
                return -1;
            }
        }
        return plain_->readAt(offset, out, length);
    }

  private:
    std::unique_ptr<SqliteFileImage::Reader> plain_;
    std::set<uint64_t> blocks_;
};

// Leaf pages of the messages fail to read at the first start: their rows are missing, the file
// waits. The user deletes a conversation. At the next start the file reads: the missing rows are
// carried, and only they (the deleted conversation's rows carried before do not come back).
// A file whose blocks keep failing is given up after kPasses starts, keeping what read.
TEST_F(ResumeTest, ACarryThatMetReadErrorsCarriesTheRestWhenTheFileReads) {
    std::vector<store_test::MessagePage> pages;
    ASSERT_NO_FATAL_FAILURE(store_test::readMessagePages(pristine_, pages));
    std::set<uint64_t> failing;
    int onFailing = 0;
    int leaves = 0;
    for (const auto& p : pages) {
        if (p.type != "leaf") continue;
        if (++leaves % 7 != 3) continue;
        failing.insert(uint64_t(p.page - 1));
        onFailing += p.cells;
    }
    ASSERT_GE(failing.size(), 2u);
    auto failingReads = [failing](std::unique_ptr<SqliteFileImage::Reader> plain, bool journal) {
        if (journal) return plain;
        return std::unique_ptr<SqliteFileImage::Reader>(
            new FailingBlocks(std::move(plain), failing));
    };
    const std::string deleted = store_test::roomOf(3);
    for (bool reads : {true, false}) {
        SCOPED_TRACE(reads ? "the file reads at the next start" : "it keeps failing");
        store_test::emptyFolder(work_);
        fs::copy_file(pristine_, path_ + ".damaged.carry");
        DamagedCarry::settings().readerWrap = failingReads;
        {
            platform::LogCapture logs;
            finish();
            EXPECT_TRUE(logs.contains("read again at the next start"));
        }
        EXPECT_EQ(held().carried, kMessages - onFailing);
        EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));
        const int deletedCarried = int(valueOf(
            path_, "SELECT count(*) FROM user_privateMessage WHERE roomid = '" + deleted + "'"));
        {
            auto db = wines_model::createAtPath(path_);
            ASSERT_TRUE(db->deletePrivateMessage(deleted, kOwner));
        }
        if (reads) {
            DamagedCarry::settings().readerWrap = nullptr;
            finish();
            EXPECT_EQ(held().carried, kMessages - deletedCarried);
            EXPECT_EQ(held().carriedTwice, 0);
            EXPECT_EQ(held().atTheirIds, kMessages - deletedCarried);
            EXPECT_TRUE(fs::exists(path_ + ".damaged"));
            std::cout << "[ resume ] " << onFailing << " rows on pages that failed to read, "
                      << kMessages - onFailing << " carried; at the next start the rest, "
                      << held().carried << " in all (" << deletedCarried
                      << " deleted meanwhile stay deleted)\n";
        } else {
            for (unsigned start = 2; start <= DamagedCarry::kPasses; ++start) finish();
            EXPECT_TRUE(fs::exists(path_ + ".damaged"));
            EXPECT_EQ(held().carried, kMessages - onFailing - deletedCarried);
            EXPECT_EQ(held().carriedTwice, 0);
        }
        EXPECT_FALSE(fs::exists(path_ + ".damaged.carry"));
        EXPECT_EQ(held().groups, kGroups);
    }
}

// A row whose carry ends the app each time (a fault met in it, whatever reads it): the starts that
// die at one point are counted, and after three the point is passed by: the rest of the table's
// read through its B-tree is left to its leaf pages, which are then read one a step around where
// the app died, and the leaf page it dies in is passed by after three more. Only the rows of that
// page not carried before are lost; the file is carried, not set aside.
TEST_F(ResumeTest, ARowWhoseCarryKeepsEndingTheAppCostsItsPageAlone) {
    std::vector<store_test::MessagePage> pages;
    ASSERT_NO_FATAL_FAILURE(store_test::readMessagePages(pristine_, pages));
    std::vector<store_test::MessagePage> leaves;
    for (const auto& p : pages)
        if (p.type == "leaf") leaves.push_back(p);
    ASSERT_GT(leaves.size(), 20u);
    // A row in the middle of a leaf page half way through the table.
    int firstId = 1;
    for (size_t i = 0; i < leaves.size() / 2; ++i) firstId += leaves[i].cells;
    const store_test::MessagePage& fatal = leaves[leaves.size() / 2];
    const int fatalRow = firstId + fatal.cells / 2;
    fs::copy_file(pristine_, path_ + ".damaged.carry");
    int deaths = 0;
    while (deaths < 20 && killedStart(KillAt::kAtRow, fatalRow)) ++deaths;
    platform::LogCapture logs;
    finish();
    const Held after = held();
    // The rows of the fatal page from where the step the app first died in began.
    EXPECT_GE(after.carried, kMessages - fatal.cells);
    EXPECT_LT(after.carried, kMessages);
    EXPECT_EQ(after.carriedTwice, 0);
    EXPECT_EQ(after.atTheirIds, after.carried);
    EXPECT_EQ(valueOf(path_, "SELECT count(*) FROM user_privateMessage WHERE id = " +
                                 std::to_string(fatalRow)),
              0);
    // Every row of every other page is there.
    EXPECT_EQ(
        valueOf(path_, "SELECT count(*) FROM user_privateMessage WHERE id <= " +
                           std::to_string(kMessages) + " AND (id < " + std::to_string(firstId) +
                           " OR id >= " + std::to_string(firstId + fatal.cells) + ")"),
        kMessages - fatal.cells);
    EXPECT_GE(deaths, int(2 * DamagedCarry::kTries));
    EXPECT_LE(deaths, int(2 * DamagedCarry::kTries + 2));
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    EXPECT_FALSE(fs::exists(path_ + ".damaged.failed"));
    EXPECT_FALSE(fs::exists(path_ + ".salvaging"));
    std::cout << "[ resume ] a row whose carry ends the app: " << deaths << " starts died, then "
              << after.carried << " of " << kMessages << " rows carried (its page holds "
              << fatal.cells << ")\n";
}

// Three waiting files, carried in small steps: two of other ids (stores of their own, whose ids
// overlap with other rows) and a later version of one of them (the same rows, a conversation's
// notices answered since: their type changed). Every message is there once, in the version of
// the newest file; the ids of the newest file's rows are theirs.
TEST_F(ResumeTest, FilesOfOverlappingIdsKeepEveryRowOnce) {
    const std::string older = (work_ / "older.sqlite").string();
    const std::string other = (work_ / "other.sqlite").string();
    store_test::writeStore(older, 0, kMessages / 2);
    store_test::writeStore(other, kMessages / 2, kMessages / 2);
    fs::copy_file(older, path_ + ".damaged.carry");
    fs::copy_file(other, path_ + ".damaged.1.carry");
    const std::string answered = store_test::roomOf(4);
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(older).isOk());
        ASSERT_TRUE(
            db.exec(("UPDATE user_privateMessage SET type = 5 WHERE roomid = '" + answered + "'")
                        .c_str())
                .isOk());
    }
    fs::rename(older, path_ + ".damaged.2.carry");
    fs::remove(other);
    finish();
    const Held after = held();
    EXPECT_EQ(after.carried, kMessages);
    EXPECT_EQ(after.carriedTwice, 0);
    EXPECT_EQ(valueOf(path_, "SELECT count(*) FROM user_privateMessage WHERE roomid = '" +
                                 answered + "' AND type <> 5 AND CAST(createTime AS INTEGER) < " +
                                 std::to_string(kFirstTime + kMessages / 2)),
              0);
    EXPECT_EQ(
        valueOf(path_, "SELECT count(*) FROM user_privateMessage WHERE id <= " +
                           std::to_string(kMessages / 2) + " AND CAST(createTime AS INTEGER) = " +
                           std::to_string(kFirstTime - 1) + " + id"),
        kMessages / 2);
    for (const char* name : {".damaged", ".damaged.1", ".damaged.2"})
        EXPECT_TRUE(fs::exists(path_ + name)) << name;
}

}  // namespace resume_test
