// The message database's record of the damaged files it carried, and the ids a carry leaves:
// records found in a damaged file (a waiting one, or the store itself found damaged) suppress
// no carry, whatever file they name; the record is committed with the rows it records (a start
// killed just before or just after that commit carries the file once); and a message stored
// after a carry takes an id above every id the damaged file's table had handed out, also those
// of rows gone before the damage. Real files, the real store, a real kill in a child process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "core/store/DamagedCarry.h"
#include "core/store/SqliteFileImage.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace carried_test {

using store_test::contentOf;
using store_test::kOwner;
using store_test::kRooms;
using store_test::roomOf;
using store_test::valueOf;

constexpr int kMessages = 1000;
constexpr int kGroups = 40;

PrivateData messageOf(int i) {
    PrivateData r = store_test::messageOf(i);
    r.issend = i % 3 == 0 ? "0" : "1";  // some sent by the owner, the rest received
    return r;
}

// A store of messages from .. from + count - 1 and `groups` groups, closed.
void writeStore(const std::string& path, int from, int count, int groups) {
    store_test::writeStore(path, from, count, groups, messageOf);
}

void exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "") << ": " << sql;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A record of a carry of the file `identity` names, as the store keeps them.
std::string recordOf(const SqliteFileImage::Identity& identity, const std::string& name) {
    return "CREATE TABLE IF NOT EXISTS carriedFile (device INTEGER, inode INTEGER, size INTEGER,"
           " modified INTEGER, name TEXT);"
           "INSERT INTO carriedFile VALUES (" +
           std::to_string(int64_t(identity.device)) + ", " +
           std::to_string(int64_t(identity.inode)) + ", " + std::to_string(identity.size) + ", " +
           std::to_string(identity.modifiedNs) + ", '" + name + "');";
}

void scribble(const std::string& path, size_t offset, size_t size) {
    store_test::overwrite(path, offset, std::string(size, '#'));
}

// What the store holds of messages from .. from + count - 1: those found unchanged (kept), rows
// more than once (doubled), rows that are none of them (foreign); its groups and its records.
struct Tally : store_test::RowCensus {
    int groups = 0;
    int records = 0;
};
Tally tallyOf(const std::string& path, int from, int count) {
    const auto rows = store_test::rowCensusOf(path, from, count);
    if (!rows) return {};
    return {*rows, int(valueOf(path, "SELECT count(*) FROM groupInfo")),
            int(std::max<int64_t>(0, valueOf(path, "SELECT count(*) FROM carriedFile")))};
}

class CarriedRecordTest : public store_test::StoreFolderTest<CarriedRecordTest> {
  public:
    static constexpr const char* kFolder = "wines_carried";

  protected:
    static void SetUpTestSuite() {
        StoreFolderTest::SetUpTestSuite();
        writeStore(pristine_, 0, kMessages, kGroups);
        ASSERT_FALSE(fs::exists(pristine_ + "-wal"));
    }

    void SetUp() override {
        StoreFolderTest::SetUp();
        // Steps of the carry by their rows alone (the kill below is at the first step's end).
        DamagedCarry::settings().stepTime = std::chrono::milliseconds(0);
    }
    void TearDown() override { DamagedCarry::settings() = {}; }
    void fresh() { store_test::emptyFolder(work_); }

    // A start of the app on the folder: the store opened by its first read.
    void start() const { store_test::startOn(path_); }
};

// A waiting file whose records name another waiting file (its exact identity), as the store
// itself found damaged or as a file beside it: the other file's rows are carried all the same,
// and the live store records the two files it carried, nothing it found.
TEST_F(CarriedRecordTest, RecordsInADamagedFileSuppressNoCarry) {
    struct Case {
        const char* what;
        bool storeDamaged;  // the file with the records is the store itself, its header damaged
    } cases[] = {{"a waiting file", false}, {"the store found damaged", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::string victim = path_ + ".damaged.carry";
        writeStore(victim, kMessages, 50, 0);
        const auto identity = SqliteFileImage::identityOf(victim);
        ASSERT_TRUE(identity);
        // Written aside: a store opened at its path would carry the waiting file itself.
        const std::string other = (work_ / "other.sqlite").string();
        writeStore(other, 2 * kMessages, 20, 0);
        exec(other, recordOf(*identity, "userMessage.sqlite.damaged.carry"));
        fs::rename(other, c.storeDamaged ? path_ : path_ + ".damaged.1.carry");
        ASSERT_EQ(SqliteFileImage::identityOf(victim), identity);
        if (c.storeDamaged) scribble(path_, 0, 100);
        start();
        const Tally victims = tallyOf(path_, kMessages, 50);
        const Tally others = tallyOf(path_, 2 * kMessages, 20);
        EXPECT_EQ(victims.kept, 50);
        EXPECT_EQ(victims.doubled, 0);
        EXPECT_EQ(others.kept, 20);
        EXPECT_EQ(victims.records, 2);
        EXPECT_EQ(valueOf(path_,
                          "SELECT count(*) FROM carriedFile WHERE name IN"
                          " ('userMessage.sqlite.damaged.carry',"
                          " 'userMessage.sqlite.damaged.1.carry')"),
                  2);
        EXPECT_TRUE(fs::exists(path_ + ".damaged"));
        EXPECT_TRUE(fs::exists(path_ + ".damaged.1"));
        std::cout << "[ carried ] records in " << c.what
                  << " naming a waiting file: " << victims.kept << " of 50 of its rows kept\n";
    }
}

// The store carried a file but could not take its mark off (a folder has the name), then was
// itself damaged: the new store carries both (it knows nothing of the old one's records), and
// each row is there once.
TEST_F(CarriedRecordTest, AStoreDamagedAfterACarryWhoseMarkStayedHoldsEachRowOnce) {
    const std::string carried = path_ + ".damaged.carry";
    fs::copy_file(pristine_, carried);
    fs::create_directory(path_ + ".damaged");
    start();
    ASSERT_EQ(tallyOf(path_, 0, kMessages).kept, kMessages);
    ASSERT_TRUE(fs::exists(carried));
    {
        auto db = wines_model::createAtPath(path_);
        ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kMessages), kOwner));
    }
    scribble(path_, 0, 100);
    start();
    start();
    const Tally after = tallyOf(path_, 0, kMessages + 1);
    EXPECT_EQ(after.kept, kMessages + 1);
    EXPECT_EQ(after.doubled, 0);
    EXPECT_EQ(after.foreign, 0);
    EXPECT_EQ(after.groups, kGroups);
    EXPECT_EQ(after.records, 2);
    EXPECT_TRUE(fs::is_directory(path_ + ".damaged"));
}

// In the child of the next test: kills the process on the live store's connection, either as the
// first commit holding carried rows or a record begins, or just after it is written.
enum class KillAt { kCommit, kAfterCommit };
KillAt killAt = KillAt::kCommit;
bool carryWritten = false;

int killAfterCommit(void*, sqlite3*, const char*, int) {
    if (killAt == KillAt::kAfterCommit && carryWritten) ::kill(::getpid(), SIGKILL);
    return SQLITE_OK;
}
void noteWrite(void* connection, int op, const char* db, const char* table, sqlite3_int64) {
    if (op != SQLITE_INSERT || std::strcmp(db, "main") != 0) return;
    for (const char* ours : {"user_privateMessage", "groupInfo", "carriedFile"})
        if (std::strcmp(table, ours) == 0) carryWritten = true;
    // Set here, not when the connection opens: SQLite sets its own (the checkpoints) after the
    // connection's extensions are loaded.
    if (carryWritten) sqlite3_wal_hook(static_cast<sqlite3*>(connection), killAfterCommit, nullptr);
}
int killAtCommit(void*) {
    if (killAt == KillAt::kCommit && carryWritten) ::kill(::getpid(), SIGKILL);
    return 0;
}
int watchConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_update_hook(db, noteWrite, db);
    sqlite3_commit_hook(db, killAtCommit, nullptr);
    return SQLITE_OK;
}

// A start killed (SIGKILL) in the middle of a carry, as its first transaction of carried rows
// commits: just before, the store holds neither the rows nor the record of how far the carry got;
// just after, both (a step's rows and that record are one commit). The next start goes on from
// there: each row is there once, the file recorded as carried once and kept.
TEST_F(CarriedRecordTest, AStartKilledAsTheCarryCommitsCarriesTheFileOnce) {
    struct Case {
        const char* what;
        KillAt at;
        int rowsBefore;  // in the store when the child died
    } cases[] = {{"killed as the carry commits", KillAt::kCommit, 0},
                 {"killed just after the carry's commit", KillAt::kAfterCommit, kMessages}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::string waiting = path_ + ".damaged.carry";
        fs::copy_file(pristine_, waiting);
        const auto status = store_test::statusOfChild([&] {
            killAt = c.at;
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watchConnection));
            start();
        });
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << *status;
        const Tally killed = tallyOf(path_, 0, kMessages);
        EXPECT_EQ(killed.kept, c.rowsBefore);
        EXPECT_EQ(killed.groups, c.rowsBefore ? kGroups : 0);
        // With the rows, the record of how far the carry got (the file is not done yet: its
        // record as carried comes with its last step).
        EXPECT_EQ(valueOf(path_, "SELECT count(*) FROM carryProgress WHERE cursor IS NOT NULL"),
                  c.rowsBefore ? 1 : 0);
        EXPECT_EQ(killed.records, 0);
        EXPECT_TRUE(fs::exists(waiting));

        start();
        start();
        const Tally after = tallyOf(path_, 0, kMessages);
        EXPECT_EQ(after.kept, kMessages);
        EXPECT_EQ(after.doubled, 0);
        EXPECT_EQ(after.groups, kGroups);
        EXPECT_EQ(after.records, 1);
        EXPECT_FALSE(fs::exists(waiting));
        EXPECT_TRUE(fs::exists(path_ + ".damaged"));
        std::cout << "[ carried ] " << c.what << ": " << killed.kept << " rows and "
                  << killed.records << " records when killed; after the next start " << after.kept
                  << " of " << kMessages << " rows, " << after.doubled << " doubled, "
                  << after.records << " record\n";
    }
}

// The newest conversation was deleted before the damage, so the highest ids the messages'
// table had handed out are on no row: a message stored after the carry still takes an id above
// them, whether the file is read through its tables (its header damaged: just above them) or from
// its leaf pages (its schema page damaged: the ids are not known when the carry begins, so the
// store keeps as many free as the file's pages could hold rows). A sequence beyond what the row
// ids can hold is the damage speaking: it is not followed.
TEST_F(CarriedRecordTest, AMessageStoredAfterACarryTakesAnIdAboveEveryIdHandedOut) {
    const std::string deleted = roomOf(kMessages - 1);
    // As many rows as the file's pages hold at most (a message row's cell takes 21 bytes).
    const int64_t kRowsThePagesHold = int64_t(fs::file_size(pristine_) / 4096) * (4096 / 21);
    struct Case {
        const char* what;
        std::function<void()> damage;
        int kept;
        int64_t lowestNewId;
        int64_t highestNewId;
    } cases[] = {
        {"header damaged", [&] { scribble(path_, 0, 100); }, kMessages - kMessages / kRooms,
         kMessages + 1, kMessages + 1},
        {"schema page damaged", [&] { scribble(path_, 0, 4096); }, kMessages - kMessages / kRooms,
         kMessages + 1, kRowsThePagesHold + 1},
        {"a sequence beyond the row ids",
         [&] {
             exec(path_,
                  "UPDATE sqlite_sequence SET seq = 2147483000"
                  " WHERE name = 'user_privateMessage'");
             scribble(path_, 0, 100);
         },
         kMessages - kMessages / kRooms, kMessages, kMessages + 1},
        {"a sequence beyond the row ids, on the leaf pages",
         [&] {
             exec(path_,
                  "UPDATE sqlite_sequence SET seq = 2147483000"
                  " WHERE name = 'user_privateMessage'");
             scribble(path_, 0, 4096);
         },
         kMessages - kMessages / kRooms, kMessages + 1, kRowsThePagesHold + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        fs::copy_file(pristine_, path_);
        {
            auto db = wines_model::createAtPath(path_);
            ASSERT_TRUE(db->deletePrivateMessage(deleted, kOwner));
        }
        ASSERT_EQ(valueOf(path_, "SELECT max(id) FROM user_privateMessage"), kMessages - 1);
        c.damage();
        int64_t id = 0;
        {
            auto db = wines_model::createAtPath(path_);
            ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kMessages), kOwner));
            store_test::carryAll(*db);
            const auto room = db->getPrivateOnePerson(roomOf(kMessages), kOwner);
            ASSERT_FALSE(room.empty());
            EXPECT_EQ(room.back()->content, contentOf(kMessages));
            id = room.back()->rowId;
        }
        EXPECT_EQ(tallyOf(path_, 0, kMessages).kept, c.kept);
        EXPECT_GE(id, c.lowestNewId);
        EXPECT_LE(id, c.highestNewId);
        std::cout << "[ carried ] " << c.what << ": the message stored after the carry has id "
                  << id << " (rows up to " << kMessages - 1 << " left, " << kMessages
                  << " handed out)\n";
    }
}

}  // namespace carried_test
