/*
 * Drives the message store against real SQLite files and checks what comes back through its own
 * query calls. The fixture opens a store on a file in an emptied folder, tests write rows built
 * from one template and compare the texts read back, and teardown drops the store before its
 * folder goes. A second fixture reopens the store with no lock wait and pairs it with a test loop,
 * so that lock failures and timed retries run without real waiting. Tests that replace or inspect
 * the file itself first drop the store and then open the path again.
 */
#include "core/store/wines_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "core/store/MessageSchema.h"
#include "core/store/StoreTestSupport_test.h"
#include "platform/foundation/TestLoop.h"

namespace fs = std::filesystem;

namespace {

// gtest builds a new fixture object for each test, so rows and row ids never carry over from one
// test to the next. Several tests count on that, for instance by expecting the first insert to get
// row id 1.
class WinesModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = store_test::emptyFolder(store_test::processFolder("wines", store_test::testName()));
        path_ = (dir_ / "userMessage.sqlite").string();
        db_ = wines_model::createAtPath(path_);
    }
    void TearDown() override {
        // The store is let go before its folder is deleted, so that no connection is still open on
        // the file being removed.
        db_.reset();
        fs::remove_all(dir_);
    }

    // Template for a received row from peer "77": issend "1" is the received side, and the burst
    // test sets "0" for a row the user sent. Fields not set here keep the defaults of PrivateData,
    // which the tests for missing values and for unplaced rows rely on.
    PrivateData message(const std::string& room, const std::string& content) {
        PrivateData r;
        r.userid = "77";
        r.content = content;
        r.issend = "1";
        r.createTime = "1700000000000";
        r.isvoice = "1";
        r.roomId = room;
        return r;
    }

    fs::path dir_;
    std::string path_;
    // Tests that swap the file underneath reset this pointer first and then assign a newly created
    // store. Assigning alone would open the new store while the old one still exists.
    std::shared_ptr<wines_model> db_;
};

std::vector<std::string> contents(const std::vector<PrivateDataPtr>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r->content.value_or("<none>"));
    return out;
}

}  // namespace

TEST_F(WinesModelTest, TextsWithQuotesAndSemicolonsRoundTrip) {
    // The texts would end or extend a statement if they were pasted into the SQL. The last one is
    // empty and has to come back as an empty text, not as a missing value.
    const std::vector<std::string> texts = {"it's",
                                            "say \"hi\"",
                                            "a; DROP TABLE user_privateMessage; --",
                                            "'); DELETE FROM groupInfo;",
                                            "中文 消息",
                                            ""};
    for (const auto& t : texts) ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", t), "5"));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")), texts);
}

// The message database and its journal are the owner's alone, whatever the umask.
TEST_F(WinesModelTest, DatabaseFileIsTheOwnersAlone) {
    db_.reset();
    fs::remove(path_);
    // With umask 022 a file created with ordinary permissions stays readable by group and others,
    // so mode 0600 can only come from the store restricting it. The umask belongs to the whole
    // process, so the insert result is kept in a variable and asserted only after the old mask is
    // back; a failing ASSERT returns from the test at once.
    const mode_t savedMask = ::umask(022);
    db_ = wines_model::createAtPath(path_);
    const bool inserted = db_->insertOnePrivateMessage(message("12", "secret"), "5").isOk();
    ::umask(savedMask);
    ASSERT_TRUE(inserted);
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WinesModelTest, TransactionCommitsAllOrNothing) {
    EXPECT_TRUE(db_->inTransaction([&] {
        return db_->insertOnePrivateMessage(message("12", "a"), "5") &&
               db_->insertOnePrivateMessage(message("12", "b"), "5");
    }));
    // The insert inside the callback is not what decides: returning false undoes it, and
    // inTransaction passes the false on. The final read therefore finds "a" and "b" from the first
    // transaction and nothing of the third row.
    EXPECT_FALSE(db_->inTransaction([&] {
        (void)db_->insertOnePrivateMessage(message("12", "rolled back"), "5");
        return false;
    }));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")), (std::vector<std::string>{"a", "b"}));
}

TEST_F(WinesModelTest, RecordFieldsRoundTrip) {
    PrivateData r = message("12", "hello");
    r.soundName = "http://voice/1.amr";
    r.soundTime = "4";
    r.userHeadUrl = "http://head";
    r.userNickName = "nick";
    r.isvoice = "2";
    r.isStatus = "3";
    // The numeric fields get values other than zero, so a column that was skipped or swapped on
    // the way in or out would show up.
    r.type = 8;
    r.ownerId = 42;
    r.ownerName = "owner";
    r.ownerHeadUrl = "http://owner";
    ASSERT_TRUE(db_->insertOnePrivateMessage(r, "5"));
    auto rows = db_->getPrivateOnePerson("12", "5");
    ASSERT_EQ(rows.size(), 1u);
    const PrivateData& g = *rows[0];
    EXPECT_EQ(g.rowId, 1);
    EXPECT_EQ(g.userid, "77");
    EXPECT_EQ(g.issend, "1");
    EXPECT_EQ(g.createTime, "1700000000000");
    EXPECT_EQ(g.soundName, "http://voice/1.amr");
    EXPECT_EQ(g.soundTime, "4");
    EXPECT_EQ(g.userHeadUrl, "http://head");
    EXPECT_EQ(g.userNickName, "nick");
    EXPECT_EQ(g.isvoice, "2");
    EXPECT_EQ(g.type, 8);
    EXPECT_EQ(g.ownerId, 42);
    EXPECT_EQ(g.ownerName, "owner");
    EXPECT_EQ(g.ownerHeadUrl, "http://owner");
    EXPECT_FALSE(g.isStatus.has_value());  // kept in "sendstatus", never read back
    EXPECT_FALSE(g.roomId.has_value());    // the caller knows its room
}

TEST_F(WinesModelTest, FieldWithoutValueReadsBackWithoutValue) {
    PrivateData r = message("12", "x");
    // A field without a value has to stay without one and not turn into an empty string, as
    // callers tell the two apart through has_value().
    r.soundName.reset();
    ASSERT_TRUE(db_->insertOnePrivateMessage(r, "5"));
    auto rows = db_->getPrivateOnePerson("12", "5");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->soundName.has_value());
    EXPECT_FALSE(rows[0]->userHeadUrl.has_value());
}

// A conversation is ranked and represented by its newest row. The rows get ids 1 and 2 in room
// "12" and 3 in room "30", so "30" comes first with "c", and "12" follows with "b", not "a".
TEST_F(WinesModelTest, TalkUserListsNewestConversationFirst) {
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "a"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "b"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("30", "c"), "5"));
    auto talks = db_->getTalkUser("5");
    ASSERT_EQ(talks.size(), 2u);
    EXPECT_EQ(talks[0]->roomId, "30");
    EXPECT_EQ(talks[0]->content, "c");
    EXPECT_EQ(talks[1]->roomId, "12");
    EXPECT_EQ(talks[1]->content, "b");
}

// The conversations are found room by room: every room of the owner's rows is there, the rows
// without a room id among them as one conversation, whatever else shares the rooms (another
// owner's rows, rows without an owner), each with its newest row of the owner, newest first; as
// the rows of a whole table grouped by room give them.
TEST_F(WinesModelTest, TalkUserGivesEachRoomsNewestOwnRow) {
    // An empty room id and a missing one are separate conversations here. "12", "120" and "1x"
    // share a beginning, so a search that goes from one room to the next must compare whole ids as
    // text, not as prefixes or numbers.
    const std::optional<std::string> rooms[] = {"12", "", std::nullopt, "3", "120", "1x", "30"};
    const std::optional<std::string> owners[] = {"5", "6", std::nullopt};
    // Expected results kept beside the inserts: owner, then room, then the text of the last row
    // written. An optional without a value is a valid map key and differs from an empty string, so
    // rows without owner or room are tracked like the others.
    std::map<std::optional<std::string>, std::map<std::optional<std::string>, std::string>> newest;
    std::vector<std::optional<std::string>> order;  // of the rooms of owner 5, by newest row
    for (int i = 0; i < 200; ++i) {
        // Since i * 7 is divisible by 7, the room index is just (i / 13) % 7: 13 rows in a row
        // share a room, and the 16 blocks of the 200 rows visit all seven rooms at least twice.
        // The owner changes within each block, so a room's newest row often belongs to somebody
        // else.
        const auto& room = rooms[(i * 7 + i / 13) % 7];
        const auto& owner = owners[(i * 5 + i / 3) % 3];
        PrivateData r = message("", "row " + std::to_string(i));
        r.roomId = room;
        ASSERT_TRUE(db_->insertOnePrivateMessage(r, owner));
        newest[owner][room] = "row " + std::to_string(i);
        if (owner == std::optional<std::string>("5")) {
            // Moves the room to the front: its earlier entry is erased before it is inserted
            // again, so a room is listed once, at the place of its newest row.
            order.erase(std::remove(order.begin(), order.end(), room), order.end());
            order.insert(order.begin(), room);
        }
    }
    for (const auto& owner : owners) {
        SCOPED_TRACE(owner.value_or("no owner"));
        const auto talks = db_->getTalkUser(owner);
        ASSERT_EQ(talks.size(), newest[owner].size());
        for (const auto& t : talks) EXPECT_EQ(t->content, newest[owner][t->roomId]);
        // Strictly falling row ids prove both the order and that no row is listed twice.
        for (size_t i = 1; i < talks.size(); ++i) EXPECT_GT(talks[i - 1]->rowId, talks[i]->rowId);
    }
    const auto mine = db_->getTalkUser(std::string("5"));
    std::vector<std::optional<std::string>> listed;
    for (const auto& t : mine) listed.push_back(t->roomId);
    EXPECT_EQ(listed, order);
}

// Both delete calls are limited to one owner within a room. Deleting room "12" for "5" empties
// that owner's conversation and talk list while the row of "6" in the same room survives, until
// the second call removes that one too.
TEST_F(WinesModelTest, OwnersSeeAndDeleteOnlyTheirOwnRows) {
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "mine 1"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "mine 2"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "other"), "6"));

    auto talks = db_->getTalkUser("5");
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]->content, "mine 2");  // not the newer row of owner 6
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")),
              (std::vector<std::string>{"mine 1", "mine 2"}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "6")), (std::vector<std::string>{"other"}));

    EXPECT_TRUE(db_->deletePrivateMessage("12", "5"));
    EXPECT_TRUE(db_->getPrivateOnePerson("12", "5").empty());
    EXPECT_TRUE(db_->getTalkUser("5").empty());
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "6")), (std::vector<std::string>{"other"}));

    EXPECT_TRUE(db_->deleteMsgWithRoomid("12", "6"));
    EXPECT_TRUE(db_->getTalkUser("6").empty());
}

// The limit is a row id and is exclusive. The inserts get ids 1 to 5 and the conversation owns 1,
// 2 and 5: after 1 come "b" and "c", after 5 nothing, and 0 lies below every id and so gives the
// whole conversation. Ids may have gaps, because other rooms and owners draw from the same
// sequence.
TEST_F(WinesModelTest, RowsAfterAGivenRowAreTheConversationsNewerOnes) {
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "a"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "b"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("30", "elsewhere"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "not mine"), "6"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "c"), "5"));
    const auto all = db_->getPrivateOnePerson("12", "5");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(contents(db_->getPrivateOnePersonAfter("12", "5", 0)), contents(all));
    const auto newer = db_->getPrivateOnePersonAfter("12", "5", all[0]->rowId);
    EXPECT_EQ(contents(newer), (std::vector<std::string>{"b", "c"}));
    ASSERT_EQ(newer.size(), 2u);
    EXPECT_EQ(newer[1]->rowId, all[2]->rowId);
    EXPECT_FALSE(newer[0]->roomId);  // as the whole conversation reads
    EXPECT_TRUE(db_->getPrivateOnePersonAfter("12", "5", all[2]->rowId).empty());
    EXPECT_EQ(contents(db_->getPrivateOnePersonAfter("12", std::nullopt, 0)),
              std::vector<std::string>{});
}

// A missing owner is a value of its own in these queries: it matches only rows stored without an
// owner, and it is neither a wildcard nor the same as an empty owner, which finds nothing here.
TEST_F(WinesModelTest, RowsWithoutOwnerAreFoundOnlyWithoutOwner) {
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "guest"), std::nullopt));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "user"), "5"));
    EXPECT_EQ(contents(db_->getTalkUser(std::nullopt)), (std::vector<std::string>{"guest"}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", std::nullopt)),
              (std::vector<std::string>{"guest"}));
    EXPECT_EQ(contents(db_->getTalkUser("5")), (std::vector<std::string>{"user"}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "")), std::vector<std::string>{});
}

TEST_F(WinesModelTest, UpdateAndSenderLookup) {
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "notice"), "5"));
    // The lookup goes by the sender's userid and the owner, not by room. The row it returns can be
    // changed and handed back to updatePrivateMessage, after which it is still found under its
    // room and owner.
    auto rows = db_->getGroupWithId("77", "5");
    ASSERT_EQ(rows.size(), 1u);
    rows[0]->type = 3;
    EXPECT_TRUE(db_->updatePrivateMessage(*rows[0]));
    EXPECT_EQ(db_->getPrivateOnePerson("12", "5")[0]->type, 3);
    EXPECT_TRUE(db_->getGroupWithId("77", "6").empty());
}

TEST_F(WinesModelTest, GroupInfoLastStoredRowWins) {
    // An unknown group gives an object, not null: it carries the id asked for and has its other
    // fields unset or zero, so callers can use the result without a null check.
    GroupInfoPtr none = db_->fetchGroupInfo(9);
    EXPECT_EQ(none->GroupId, 9);
    EXPECT_FALSE(none->GroupName.has_value());
    EXPECT_FALSE(none->GroupImage.has_value());
    EXPECT_EQ(none->FromId, 0);

    GroupInfo g;
    g.GroupId = 9;
    g.GroupName = "first";
    g.GroupImage = "http://1";
    g.FromId = 1;
    g.Nick = "n1";
    g.Type = 8;
    g.Info = "i1";
    g.Time = 123;
    ASSERT_TRUE(db_->insertOneGroupInfo(g));
    g.GroupName = "it's \"second\";";
    g.FromId = 2;
    // Storing the same group again succeeds, and the later row is the one fetched: the name and
    // FromId come from this call, the unchanged fields are equal in both. Time goes in as 123 and
    // reads back as 0, so it does not survive storage.
    ASSERT_TRUE(db_->insertOneGroupInfo(g));

    GroupInfoPtr got = db_->fetchGroupInfo(9);
    EXPECT_EQ(got->GroupId, 9);
    EXPECT_EQ(got->GroupName, "it's \"second\";");
    EXPECT_EQ(got->GroupImage, "http://1");
    EXPECT_EQ(got->FromId, 2);
    EXPECT_EQ(got->Nick, "n1");
    EXPECT_EQ(got->Type, 8);
    EXPECT_EQ(got->Info, "i1");
    EXPECT_EQ(got->Time, 0);

    EXPECT_TRUE(db_->deleteAllGroup());
    // Both rows stored for group 9 must be gone; were only the newest deleted, the older name
    // "first" would turn up here.
    EXPECT_FALSE(db_->fetchGroupInfo(9)->GroupName.has_value());
}

TEST_F(WinesModelTest, GroupInfoFromDictionary) {
    // The entries cover the conversions: a number given as text becomes 3, a null entry and an
    // absent one (Info) both leave the field without a value, and the time needs 64 bits. A null
    // dictionary gives a group with id 0.
    auto dict = platform::Dictionary::make({{"Type", "3"},
                                            {"GroupId", 15},
                                            {"GroupName", "g"},
                                            {"FromId", 7},
                                            {"Nick", nullptr},
                                            {"Time", int64_t{1700000000123}}});
    GroupInfoPtr g = GroupInfo::initWithDict(dict);
    EXPECT_EQ(g->Type, 3);
    EXPECT_EQ(g->GroupId, 15);
    EXPECT_EQ(g->GroupName, "g");
    EXPECT_EQ(g->FromId, 7);
    EXPECT_FALSE(g->Nick.has_value());
    EXPECT_FALSE(g->Info.has_value());
    EXPECT_EQ(g->Time, 1700000000123);
    EXPECT_EQ(GroupInfo::initWithDict(nullptr)->GroupId, 0);
}

TEST_F(WinesModelTest, DamagedFileIsKeptAsideAndANewOneStarted) {
    // The store is dropped before its file is overwritten, so the garbage is met by a fresh open
    // and not by a connection that read the good file earlier.
    db_.reset();
    const std::string garbage(4096, 'x');
    {
        // The inner scope closes the stream, which flushes the bytes to disk before the store
        // opens the path.
        std::ofstream out(path_, std::ios::binary);
        out << garbage;
    }
    db_ = wines_model::createAtPath(path_);
    EXPECT_TRUE(db_->getTalkUser("5").empty());
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("12", "fresh"), "5"));
    EXPECT_EQ(contents(db_->getTalkUser("5")), (std::vector<std::string>{"fresh"}));

    std::ifstream kept(path_ + ".damaged", std::ios::binary);
    ASSERT_TRUE(kept.good());
    // The extra parentheses around the first iterator are needed: without them the line declares a
    // function instead of a string.
    std::string keptBytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(keptBytes, garbage);
}

TEST_F(WinesModelTest, UnopenableFileGivesEmptyResults) {
    // SQLite creates a missing file but not a missing folder, so this open fails. The store object
    // exists all the same: inserts report failure, lists are empty, and a group fetch still echoes
    // its id.
    db_ = wines_model::createAtPath((dir_ / "missing-folder" / "x.sqlite").string());
    EXPECT_FALSE(db_->insertOnePrivateMessage(message("12", "a"), "5"));
    EXPECT_TRUE(db_->getTalkUser("5").empty());
    EXPECT_EQ(db_->fetchGroupInfo(3)->GroupId, 3);
}

TEST(WinesModelShared, OneInstanceEvenWhenFirstCalledFromTwoThreads) {
    platform::TestDataDir dir;
    std::shared_ptr<wines_model> a, b;
    // Each thread writes only its own pointer and both are read after the joins, so the only thing
    // the threads compete for is the creation of the shared instance.
    std::thread t1([&] { a = wines_model::shareObject(); });
    std::thread t2([&] { b = wines_model::shareObject(); });
    t1.join();
    t2.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, wines_model::shareObject());
    EXPECT_NE(a->path().find("/Documents/userMessage.sqlite"), std::string::npos);
}

namespace {

// A second connection to the message database holding its write lock, as another
// program on the same file would.
class WriteLockHolder {
  public:
    // The lock is held from construction until release(). If the open or the BEGIN fails, locked()
    // stays false, so tests assert it first; otherwise an insert would succeed and the test would
    // prove nothing about locking.
    explicit WriteLockHolder(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Closing a connection with an open transaction rolls it back, so the lock also goes away when
    // a test ends early without calling release().
    ~WriteLockHolder() { sqlite3_close(db_); }
    bool locked() const { return locked_; }
    void release() { (void)sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// Without a wait for the lock, so a held lock fails an insert at once.
class WinesModelLockedTest : public WinesModelTest {
  protected:
    void SetUp() override {
        WinesModelTest::SetUp();
        // Replaces the store of the base fixture with one that waits zero milliseconds. The read
        // after it runs before a test takes the lock, since setting up the schema would otherwise
        // run into that lock.
        db_ = wines_model::createAtPath(path_, std::chrono::milliseconds(0));
        (void)db_->getTalkUser(std::string("5"));  // the schema
    }
    // As a member it exists before SetUp creates the store and outlives the TearDown that drops
    // it, so the store's timed retries have their loop for as long as the store lives.
    platform::TestLoop loop_;
};

}  // namespace

TEST_F(WinesModelLockedTest, RowFailedByALockIsStoredByTheRetry) {
    WriteLockHolder other(path_);
    ASSERT_TRUE(other.locked());
    // False means the row is not in the file yet, not that it is lost: the store keeps it and
    // tries again after each interval. A caller that inserted the row again on failure would end
    // up with it twice.
    EXPECT_FALSE(db_->insertOnePrivateMessage(message("12", "a"), "5"));
    EXPECT_EQ(db_->unstoredCount(), 1u);
    loop_.advance(wines_model::kRetryInterval);  // still locked: kept
    EXPECT_EQ(db_->unstoredCount(), 1u);
    other.release();
    loop_.advance(wines_model::kRetryInterval);
    EXPECT_EQ(db_->unstoredCount(), 0u);
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")), (std::vector<std::string>{"a"}));
}

TEST_F(WinesModelLockedTest, KeptRowsGoFirstOnTheNextInsert) {
    WriteLockHolder other(path_);
    ASSERT_TRUE(other.locked());
    EXPECT_FALSE(db_->insertOnePrivateMessage(message("12", "a"), "5"));
    EXPECT_FALSE(db_->insertOnePrivateMessage(message("12", "b"), "5"));
    other.release();
    // The insert writes the two waiting rows before its own, without waiting for the timer. Row
    // ids give the reading order, so storing "c" first would put it ahead of the older messages
    // for good.
    EXPECT_TRUE(db_->insertOnePrivateMessage(message("12", "c"), "5"));
    EXPECT_EQ(db_->unstoredCount(), 0u);
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(WinesModelLockedTest, KeptRowsAreBoundedDroppingTheOldest) {
    WriteLockHolder other(path_);
    ASSERT_TRUE(other.locked());
    // One more than the limit, so exactly one row has to give way. Text "0" is the oldest and is
    // dropped, which leaves "1" up to n - 1, still in the order they were inserted.
    const size_t n = wines_model::kMaxUnstored + 1;
    for (size_t i = 0; i < n; ++i)
        (void)db_->insertOnePrivateMessage(message("12", std::to_string(i)), "5");
    EXPECT_EQ(db_->unstoredCount(), wines_model::kMaxUnstored);
    other.release();
    loop_.advance(wines_model::kRetryInterval);
    auto stored = contents(db_->getPrivateOnePerson("12", "5"));
    ASSERT_EQ(stored.size(), wines_model::kMaxUnstored);
    EXPECT_EQ(stored.front(), "1");
    EXPECT_EQ(stored.back(), std::to_string(n - 1));
}

// A burst of received rows goes in one transaction; a row stored already (delivered again) is
// left out, for its owner only, and a row the user sent never stands for a received one.
TEST_F(WinesModelTest, ReceivedBurstLeavesOutRowsStoredAlready) {
    // Only text and time vary between these rows; peer and room stay those of the template, so
    // whether two rows of one owner count as the same message depends on these two values.
    auto row = [&](const std::string& content, const std::string& time) {
        PrivateData r = message("12", content);
        r.createTime = time;
        return r;
    };
    PrivateData sent = row("x", "4");
    sent.issend = "0";
    // This row has the same text and time as the received "x" further down. That one is still
    // stored, which is why "x" appears twice in the final list.
    ASSERT_TRUE(db_->insertOnePrivateMessage(sent, "5"));
    std::vector<bool> added;
    ASSERT_TRUE(db_->storeReceived({{row("a", "1"), "5"}, {row("b", "2"), "5"}}, &added));
    EXPECT_EQ(added, (std::vector<bool>{true, true}));
    // Each row says whether it was stored now; one twice in a burst is stored once.
    ASSERT_TRUE(db_->storeReceived({{row("b", "2"), "5"},
                                    {row("c", "3"), "5"},
                                    {row("b", "2"), "6"},
                                    {row("x", "4"), "5"},
                                    {row("c", "3"), "5"}},
                                   &added));
    // In order: "b" is already stored for "5"; "c" is new; "b" is new for "6"; "x" matches only a
    // sent row; the second "c" repeats one from this very burst. Rows left out do not make the
    // call fail, so the caller learns about them only from these flags.
    EXPECT_EQ(added, (std::vector<bool>{false, true, true, true, false}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")),
              (std::vector<std::string>{"x", "a", "b", "c", "x"}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "6")), std::vector<std::string>{"b"});
    // The same text at another time is another message.
    ASSERT_TRUE(db_->storeReceived({{row("a", "9"), "5"}}));
    EXPECT_EQ(db_->getPrivateOnePerson("12", "5").size(), 6u);
}

TEST_F(WinesModelLockedTest, ReceivedBurstIsStoredWholeOrNotAtAll) {
    WriteLockHolder other(path_);
    ASSERT_TRUE(other.locked());
    // Starts with one stale true, to show that a failed call also resets the flags and sizes them
    // to the burst. Unlike a single insert, a failed burst is not queued for retry, so the caller
    // has to hand it in again.
    std::vector<bool> added = {true};
    EXPECT_FALSE(
        db_->storeReceived({{message("12", "a"), "5"}, {message("12", "b"), "5"}}, &added));
    EXPECT_EQ(added, (std::vector<bool>{false, false}));  // nothing was stored
    EXPECT_EQ(db_->unstoredCount(), 0u);                  // the caller keeps them
    other.release();
    ASSERT_TRUE(db_->storeReceived({{message("12", "a"), "5"}, {message("12", "b"), "5"}}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")), (std::vector<std::string>{"a", "b"}));
}

// Rows stored before a private conversation's room id was known join it once it is; rows
// of other peers, other owners, group rows and placed rows stay where they are.
TEST_F(WinesModelTest, UnplacedRowsJoinTheirConversation) {
    // A row counts as unplaced when its room id is empty, "0" or missing. The rows that follow
    // each differ in one respect that must keep them out of the move: a real room, another owner,
    // another peer, or group type 8.
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("", "empty"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("0", "zero"), "5"));
    PrivateData none = message("", "none");
    none.roomId.reset();
    ASSERT_TRUE(db_->insertOnePrivateMessage(none, "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("31", "placed"), "5"));
    ASSERT_TRUE(db_->insertOnePrivateMessage(message("", "other owner"), "6"));
    PrivateData otherPeer = message("", "other peer");
    otherPeer.userid = "78";
    ASSERT_TRUE(db_->insertOnePrivateMessage(otherPeer, "5"));
    PrivateData group = message("", "group");
    group.type = 8;
    ASSERT_TRUE(db_->insertOnePrivateMessage(group, "5"));

    EXPECT_TRUE(db_->setRoomIdOfUnplacedRows("77", "40", "5"));
    // The moved rows are read in the order they were first stored, so joining a conversation does
    // not make them look newer.
    EXPECT_EQ(contents(db_->getPrivateOnePerson("40", "5")),
              (std::vector<std::string>{"empty", "zero", "none"}));
    EXPECT_EQ(contents(db_->getPrivateOnePerson("31", "5")), std::vector<std::string>{"placed"});
    EXPECT_EQ(contents(db_->getPrivateOnePerson("", "6")), std::vector<std::string>{"other owner"});
    EXPECT_EQ(contents(db_->getPrivateOnePerson("", "5")),
              (std::vector<std::string>{"other peer", "group"}));
}

namespace {

// What a file holds: its schema version and the names of its indexes.
struct FileSchema {
    // Stays -1 when the file cannot be opened or its version cannot be read, a value none of the
    // cases expects.
    int version = -1;
    std::vector<std::string> indexes;
};

// Reads the file through a connection of its own, past the store, so it reports what is on disk.
// Names with the sqlite_ prefix are skipped, as SQLite reserves them for its own objects. A step
// that fails ends the loop like the last row does and leaves a shorter list.
FileSchema schemaOf(const std::string& path) {
    FileSchema out;
    SqliteDb db;
    if (db.open(path).isError()) return out;
    out.version = db.userVersion().valueOr(-1);
    SqliteStatement s = db.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'"
        " ORDER BY name");
    for (auto step = s.step(); step.isOk() && step.value() == SqliteStatement::Step::kRow;
         step = s.step())
        out.indexes.push_back(s.columnText(0).value_or(""));
    return out;
}

}  // namespace

// Files of every earlier layout open with their rows and are brought to the current version;
// a file of a newer version is used as it is.
TEST_F(WinesModelTest, SchemaVersionsAreBroughtUpToDate) {
    // An old layout with one row in it, so each case built on it also shows that the row survives
    // the opening. It sets no user_version, which SQLite then reports as 0.
    const std::string table =
        "CREATE TABLE user_privateMessage (id INTEGER PRIMARY KEY AUTOINCREMENT, userid TEXT,"
        " isSend TEXT, createTime TEXT, content TEXT, soundName TEXT, soundTime TEXT,"
        " userHeadUrl TEXT, userNickName TEXT, isVoice TEXT, selfId TEXT, sendstatus TEXT,"
        " roomid TEXT, ownerName TEXT, ownerHeadUrl TEXT, type INTEGER, ownerId INTEGER);"
        "CREATE TABLE groupInfo (groupId INTEGER, ownerId INTEGER, type INTEGER,"
        " groupIcon TEXT, groupNick TEXT, ownerNick TEXT, info TEXT);"
        "INSERT INTO user_privateMessage (userid, isSend, content, selfId, roomid, type)"
        " VALUES ('77', '1', 'old', '5', '12', 0);";
    const std::string ownerIndex =
        "CREATE INDEX user_privateMessage_owner ON user_privateMessage(selfId, roomid, id);";
    // Sorted by name, because schemaOf returns the indexes in that order and the vectors are
    // compared element by element.
    const std::vector<std::string> current = {"user_privateMessage_owner",
                                              "user_privateMessage_time"};
    struct Case {
        const char* name;
        std::string sql;  // the file before it is opened; empty: no file
        int version;      // expected after
        std::vector<std::string> indexes;
        std::vector<std::string> rows;
    } cases[] = {
        {"new file", "", MessageSchema::kVersion, current, {}},
        {"version 0, bare tables", table, MessageSchema::kVersion, current, {"old"}},
        {"version 0, owner index", table + ownerIndex, MessageSchema::kVersion, current, {"old"}},
        {"newer version", table + "PRAGMA user_version = 7;", 7, {}, {"old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_.reset();
        fs::remove(path_);
        if (!c.sql.empty()) {
            // The connection that builds the old file lives only in this block, so it is closed
            // before the store opens the same path.
            SqliteDb file;
            ASSERT_TRUE(file.open(path_).isOk());
            ASSERT_TRUE(file.exec(c.sql.c_str()).isOk());
        }
        db_ = wines_model::createAtPath(path_);
        EXPECT_EQ(contents(db_->getPrivateOnePerson("12", "5")), c.rows);
        db_.reset();
        const FileSchema after = schemaOf(path_);
        // The newer file keeps version 7 and gets no indexes, which shows that the store neither
        // lowers the version nor adds its own layout to a file from a later one.
        EXPECT_EQ(after.version, c.version);
        EXPECT_EQ(after.indexes, c.indexes);
    }
}
