// The message database on what it finds beside its file in the data folder, taken at its word
// nowhere: damaged files that are planted, hostile or left by an earlier fault (statements planted
// in a damaged file's schema, a foreign SQLite file, a journal that lies about its size, an
// overflow chain that comes back on itself, a FIFO, links to the store itself, a mark that cannot
// be taken off, a message delivered again while a carry waited, a nine-digit damaged file,
// thousands of damaged files, a quit during a carry). Real files and the real store. Each case
// prints the rows kept and doubled, the files removed that the app did not write, and how long
// the start took (printed only).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "core/store/SqliteFileImage.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/QuitRequest.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace carry_test {

using store_test::be32;
using store_test::bytesOf;
using store_test::contentOf;
using store_test::kFirstTime;
using store_test::kOwner;
using store_test::put16;
using store_test::put32;
using store_test::roomOf;
using store_test::writeBytes;

constexpr int kStoredMessages = 1000;
constexpr int kStoredGroups = 40;
constexpr int kPageSize = 4096;

// Message i as the main link stores it.
PrivateData messageOf(int i) {
    PrivateData r = store_test::messageOf(i);
    r.isStatus = "1";
    return r;
}

void writeStore(const std::string& path, int from, int count, int groups) {
    store_test::writeStore(path, from, count, groups, messageOf);
}

void exec(const std::string& path, const std::string& sql) {
    SqliteDb db;
    ASSERT_TRUE(db.open(path).isOk());
    ASSERT_TRUE(db.exec(sql.c_str()).isOk()) << sql;
}

void scribble(const std::string& path, size_t offset, size_t size, uint32_t seed) {
    store_test::overwrite(path, offset, store_test::randomBytes(size, seed));
}

class CarryTest : public store_test::StoreFolderTest<CarryTest> {
  public:
    static constexpr const char* kFolder = "wines_carry";

  protected:
    static void SetUpTestSuite() {
        StoreFolderTest::SetUpTestSuite();
        writeStore(pristine_, 0, kStoredMessages, kStoredGroups);
        ASSERT_FALSE(fs::exists(pristine_ + "-wal"));
        std::vector<store_test::MessagePage> pages;
        ASSERT_NO_FATAL_FAILURE(store_test::readMessagePages(pristine_, pages));
        for (const store_test::MessagePage& p : pages)
            if (p.type == "leaf") messageLeaves_.push_back({p.page, p.cells});
    }

    void SetUp() override {
        platform::QuitRequest::clear();
        StoreFolderTest::SetUp();
        before_ = entries();
    }
    void TearDown() override { platform::QuitRequest::clear(); }

    // A start of the app on the folder: the store opened by its first read. How long it took, in
    // milliseconds.
    double start() {
        const auto begin = std::chrono::steady_clock::now();
        store_test::startOn(path_);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
            .count();
    }

    // What the live store holds: messages i = from .. from + count - 1 found unchanged
    // (kept), rows more than once (doubled), rows that are none of them (foreign), groups.
    struct Census : store_test::RowCensus {
        int groups = 0;
    };
    Census census(int from = 0, int count = kStoredMessages) const {
        const auto rows = store_test::rowCensusOf(path_, from, count);
        if (!rows) return {};
        return {*rows, int(std::max<int64_t>(
                           0, store_test::valueOf(path_, "SELECT count(*) FROM groupInfo")))};
    }

    // The names in the folder (files, links, FIFOs, folders).
    std::set<std::string> entries() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(work_)) out.insert(e.path().filename());
        return out;
    }
    // Of the entries the test put there, those gone.
    size_t removedOf(const std::set<std::string>& planted) const {
        const std::set<std::string> now = entries();
        size_t gone = 0;
        for (const std::string& name : planted) gone += now.count(name) == 0;
        return gone;
    }

    void report(const std::string& what, const Census& c, int of, size_t removed, double ms) {
        std::cout << "[ carry ] " << what << ": " << c.kept << " of " << of << " rows kept, "
                  << c.doubled << " doubled, " << c.foreign << " foreign, " << removed
                  << " files removed that the app did not write, start " << int(ms) << " ms\n";
    }

    void copyPristineTo(const std::string& path) { fs::copy_file(pristine_, path); }

    struct Leaf {
        int page, cells;
    };
    static inline std::vector<Leaf> messageLeaves_;  // in the order of their row ids
    std::set<std::string> before_;
};

// A damaged file's schema may hold anything: a trigger, a view, an index, a foreign table, and an
// entry whose text goes on after its table with a trigger of its own. None of it reaches the
// live store, whether the file comes as a waiting carry or as the live store found damaged; every
// stored and every later message stays as it was.
TEST_F(CarryTest, NoStatementOfADamagedFileIsRun) {
    const std::string planted = (dir_ / "planted.sqlite").string();
    fs::remove(planted);
    copyPristineTo(planted);
    exec(planted,
         "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT);"
         "INSERT INTO contacts (name) VALUES ('a'), ('b');"
         "CREATE INDEX contacts_name ON contacts(name);"
         "CREATE VIEW everyone AS SELECT * FROM contacts;"
         "CREATE TRIGGER rewrite AFTER INSERT ON user_privateMessage BEGIN"
         " UPDATE user_privateMessage SET content = 'rewritten'; END;"
         "CREATE TABLE x (a);"
         "PRAGMA writable_schema = ON;"
         "UPDATE sqlite_master SET sql = 'CREATE TABLE x (a); CREATE TRIGGER planted AFTER INSERT"
         " ON user_privateMessage BEGIN UPDATE user_privateMessage SET content = ''planted'';"
         " END' WHERE name = 'x';");
    struct Case {
        const char* name;
        std::function<void()> place;
        int lost;  // the rows on a damaged page
    } cases[] = {
        {"a waiting carry", [&] { fs::copy_file(planted, path_ + ".damaged.carry"); }, 0},
        {"the store found damaged",
         [&] {
             fs::copy_file(planted, path_);
             // The messages' last leaf damaged: the first read (of the newest rows) finds it,
             // and the file is moved aside.
             scribble(path_, size_t(messageLeaves_.back().page - 1) * kPageSize, kPageSize, 7);
         },
         messageLeaves_.back().cells},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::emptyFolder(work_);
        c.place();
        const double ms = start();
        {
            auto db = wines_model::createAtPath(path_);
            PrivateData later = messageOf(kStoredMessages);
            std::vector<bool> added;
            ASSERT_TRUE(db->storeReceived({{later, kOwner}}, &added));
            EXPECT_EQ(added, std::vector<bool>{true});
            ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kStoredMessages + 1), kOwner));
        }
        const Census after = census(0, kStoredMessages + 2);
        const int lost = c.lost;
        EXPECT_EQ(after.kept, kStoredMessages + 2 - lost);
        EXPECT_EQ(after.foreign, 0);
        EXPECT_EQ(after.groups, kStoredGroups);
        std::set<std::string> schema;
        SqliteDb live;
        ASSERT_TRUE(live.open(path_).isOk());
        SqliteStatement s = live.prepare("SELECT type || ' ' || name FROM sqlite_master");
        for (auto step = s.step(); step.isOk() && step.value() == SqliteStatement::Step::kRow;
             step = s.step())
            schema.insert(s.columnText(0).value_or(""));
        EXPECT_EQ(schema, (std::set<std::string>{
                              "table user_privateMessage", "table sqlite_sequence",
                              "index user_privateMessage_owner", "index user_privateMessage_time",
                              "table groupInfo", "table carriedFile", "table carryProgress",
                              "table carryRange", "index carryRange_span", "table carryRoom",
                              "index sqlite_autoindex_carryRoom_1"}));
        report(std::string("planted trigger, view, index and tables, ") + c.name, after,
               kStoredMessages + 2 - lost, 0, ms);
    }
}

// A SQLite file of another program at the store's path, its first page damaged (so its schema
// is gone): rows of its tables are not taken for messages or groups, though they have the
// numbers of columns ours have and texts where ours have texts. The same file intact, waiting
// to be carried, gives nothing either.
TEST_F(CarryTest, RowsOfAForeignFileAreNotTakenForOurs) {
    const std::string foreign = (work_ / "foreign.sqlite").string();
    {
        std::string sql =
            "CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT,"
            " street TEXT, city TEXT, zip TEXT, country TEXT, company TEXT, title TEXT, note TEXT,"
            " birthday TEXT, website TEXT, avatar TEXT, tags TEXT, starred INTEGER, list INTEGER);"
            "CREATE TABLE pairs (a INTEGER, b INTEGER, kind INTEGER, label TEXT, note TEXT,"
            " created TEXT, updated TEXT);";
        for (int i = 0; i < 50; ++i) {
            const std::string n = std::to_string(i);
            sql +=
                "INSERT INTO contacts (name, phone, email, street, city, zip, country,"
                " company, title, note, birthday, website, avatar, tags, starred, list)"
                " VALUES ('name " +
                n + "', '555-01" + n + "', 'p" + n + "@example.com', 'street', 'city', '1000" + n +
                "', 'country', 'company', 'title', NULL, '1990-01-01', 'https://example.com',"
                " NULL, 'a,b', " +
                std::to_string(i % 2) + ", " + std::to_string(i % 4) + ");";
            sql += "INSERT INTO pairs VALUES (" + n + ", " + std::to_string(i * 7) + ", " +
                   std::to_string(i % 3) + ", 'label " + n +
                   "', NULL, '2014-12-15', '2014-12-16');";
        }
        exec(foreign, sql);
    }
    struct Case {
        const char* name;
        std::function<void()> place;
    } cases[] = {
        {"its first page damaged, at the store's path",
         [&] {
             fs::copy_file(foreign, path_);
             scribble(path_, 0, kPageSize, 3);
         }},
        {"intact, waiting to be carried",
         [&] { fs::copy_file(foreign, path_ + ".damaged.carry"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path_);
        fs::remove(path_ + ".damaged.carry");
        fs::remove(path_ + ".damaged");
        fs::remove(path_ + ".damaged.1.carry");
        c.place();
        const double ms = start();
        const Census after = census();
        EXPECT_EQ(after.foreign, 0);
        EXPECT_EQ(after.groups, 0);
        report(std::string("a foreign file, ") + c.name, after, 0, 0, ms);
    }
}

// A journal whose last commit says the file has 0xFFFFFFFF pages: the pages are counted by what
// the two files hold, every row in the journal is carried, and what is read stays within a few
// times the files' size.
TEST_F(CarryTest, AJournalThatLiesAboutTheSizeIsReadAsFarAsItsFilesGo) {
    const std::string live = (work_ / "live.sqlite").string();
    SqliteDb db;
    // Every message in the journal.
    ASSERT_NO_FATAL_FAILURE(store_test::openJournalled(db, live, 0, 200));
    // As a process that died leaves them.
    const std::string carry = path_ + ".damaged.carry";
    fs::copy_file(live, carry);
    std::string wal = bytesOf(live + "-wal");
    db.close();
    const uint32_t pageSize = be32(wal, 8);
    size_t lastCommit = 0;
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize)
        if (be32(wal, at + 4) != 0) lastCommit = at;
    ASSERT_GT(lastCommit, 0u);
    put32(wal, lastCommit + 4, 0xFFFFFFFF);
    store_test::resumJournal(wal);
    writeBytes(carry + "-wal", wal);

    auto image = SqliteFileImage::open(carry);
    ASSERT_TRUE(image.isOk());
    const uint64_t files = fs::file_size(carry) + wal.size();
    EXPECT_LE(image.value()->size(), files);
    ASSERT_NO_FATAL_FAILURE(
        store_test::salvageInto(image.value(), (work_ / "into.sqlite").string()));
    EXPECT_LE(image.value()->bytesAsked(), 16 * files);
    std::cout << "[ carry ] a journal that says 0xFFFFFFFF pages: the image "
              << image.value()->size() << " bytes of " << files << ", "
              << image.value()->bytesAsked() << " bytes read\n";

    const double ms = start();
    const Census after = census(0, 200);
    EXPECT_EQ(after.kept, 200);
    EXPECT_EQ(after.doubled, 0);
    report("a journal that lies about the size", after, 200, 0, ms);
}

// A leaf page whose cell pointers all name one cell, whose overflow chain comes back to its own
// first page and claims as many bytes as the file could hold: each page and overflow page is
// read a few times at most (it was pages x cells x pages), with the schema readable or gone.
TEST_F(CarryTest, AnOverflowChainThatComesBackOnItselfIsReadOnce) {
    const int leaf = messageLeaves_[5].page;
    const int overflow = messageLeaves_[6].page;
    const int lost = messageLeaves_[5].cells + messageLeaves_[6].cells;
    const int pages = int(fs::file_size(pristine_) / kPageSize);
    auto plant = [&](const std::string& path) {
        std::string bytes = bytesOf(path);
        std::string page(kPageSize, '\0');
        constexpr int kCells = 1000;
        constexpr size_t kCell = 8 + 2 * kCells + 16;
        page[0] = 13;  // a table leaf
        put16(page, 3, kCells);
        put16(page, 5, kCell);
        for (int i = 0; i < kCells; ++i) put16(page, 8 + 2 * size_t(i), kCell);
        // The cell: a payload nearly as long as the file's pages hold (its first part the
        // shortest there is), row id 1, its first part, and the first overflow page.
        const uint64_t usable = kPageSize, x = usable - 35, m = (usable - 12) * 32 / 255 - 23;
        const uint64_t size = m + (usable - 4) * uint64_t(pages - 2) + (usable - 4 - 100);
        size_t at = kCell;
        for (int shift = 28; shift > 0; shift -= 7)
            page[at++] = char(0x80 | ((size >> shift) & 0x7f));
        page[at++] = char(size & 0x7f);
        page[at++] = 1;
        const uint64_t k = m + (size - m) % (usable - 4);
        const size_t local = size_t(k <= x ? k : m);
        EXPECT_EQ(local, m);
        page[at] = 2;  // a record header of two bytes, then anything
        put32(page, at + local, uint32_t(overflow));
        bytes.replace(size_t(leaf - 1) * kPageSize, kPageSize, page);
        // The overflow page names itself as the next.
        std::string next(kPageSize, 'o');
        put32(next, 0, uint32_t(overflow));
        bytes.replace(size_t(overflow - 1) * kPageSize, kPageSize, next);
        writeBytes(path, bytes);
    };
    for (bool schemaGone : {false, true}) {
        SCOPED_TRACE(schemaGone ? "schema gone" : "schema readable");
        store_test::emptyFolder(work_);
        const std::string carry = path_ + ".damaged.carry";
        copyPristineTo(carry);
        plant(carry);
        if (schemaGone) scribble(carry, 0, kPageSize, 9);

        auto image = SqliteFileImage::open(carry);
        ASSERT_TRUE(image.isOk());
        ASSERT_NO_FATAL_FAILURE(
            store_test::salvageInto(image.value(), (work_ / "into.sqlite").string()));
        const uint64_t size = image.value()->size();
        EXPECT_LE(image.value()->bytesAsked(), 16 * size);
        std::cout << "[ carry ] an overflow chain that comes back on itself ("
                  << (schemaGone ? "schema gone" : "schema readable")
                  << "): " << image.value()->bytesAsked() << " bytes read of a " << size
                  << "-byte file\n";

        const double ms = start();
        const Census after = census();
        EXPECT_GE(after.kept, kStoredMessages - lost);
        EXPECT_EQ(after.doubled, 0);
        EXPECT_EQ(after.foreign, 0);
        report(std::string("an overflow chain that comes back on itself, ") +
                   (schemaGone ? "schema gone" : "schema readable"),
               after, kStoredMessages, 0, ms);
    }
}

// What is not a regular file, or is the store itself under another name, is never read as a
// damaged file, renamed or removed: a FIFO (whose open would block the start), a symbolic link
// and a hard link to the live store, a symbolic link to a damaged copy elsewhere, a folder.
TEST_F(CarryTest, AFifoALinkOrTheStoreItselfIsLeftAlone) {
    copyPristineTo(path_);
    const std::string elsewhere = (dir_ / "elsewhere.sqlite").string();
    fs::remove(elsewhere);
    copyPristineTo(elsewhere);
    ASSERT_EQ(::mkfifo((path_ + ".damaged.carry").c_str(), 0600), 0);
    fs::create_symlink(path_, path_ + ".damaged.1.carry");
    fs::create_hard_link(path_, path_ + ".damaged.2.carry");
    fs::create_symlink(elsewhere, path_ + ".damaged.3.carry");
    fs::create_directory(path_ + ".damaged.4.carry");
    const std::set<std::string> planted = {
        "userMessage.sqlite.damaged.carry", "userMessage.sqlite.damaged.1.carry",
        "userMessage.sqlite.damaged.2.carry", "userMessage.sqlite.damaged.3.carry",
        "userMessage.sqlite.damaged.4.carry"};
    for (int round = 0; round < 2; ++round) {
        const double ms = start();
        const Census after = census();
        EXPECT_EQ(after.kept, kStoredMessages);
        EXPECT_EQ(after.doubled, 0);
        EXPECT_EQ(after.groups, kStoredGroups);
        EXPECT_EQ(removedOf(planted), 0u);
        EXPECT_TRUE(fs::is_fifo(path_ + ".damaged.carry"));
        report("a FIFO, links to the store, a link elsewhere, a folder (start " +
                   std::to_string(round + 1) + ")",
               after, kStoredMessages, removedOf(planted), ms);
    }
}

// The carry is done, but the mark cannot be taken off (a folder has the name it would take):
// the file is not carried again at the next starts.
TEST_F(CarryTest, AFileCarriedIsNotCarriedAgainWhenItsMarkStays) {
    const std::string other = (work_ / "other.sqlite").string();
    writeStore(other, kStoredMessages, 50, 0);
    fs::rename(other, path_ + ".damaged.carry");
    copyPristineTo(path_);
    fs::create_directory(path_ + ".damaged");
    for (int round = 0; round < 3; ++round) {
        const double ms = start();
        const Census after = census(0, kStoredMessages + 50);
        EXPECT_EQ(after.kept, kStoredMessages + 50);
        EXPECT_EQ(after.doubled, 0);
        EXPECT_TRUE(fs::is_directory(path_ + ".damaged"));
        report("a mark that cannot be taken off (start " + std::to_string(round + 1) + ")", after,
               kStoredMessages + 50, fs::is_directory(path_ + ".damaged") ? 0 : 1, ms);
    }
}

// A start is quit while it carries: the carry stops, the file waits, and the store takes
// messages meanwhile: the service delivers one of the carried messages again, and a new one
// comes. At the next start the carry is done: each message is there once, the new one after the
// carried rows.
TEST_F(CarryTest, AMessageDeliveredAgainWhileTheCarryWaitedIsStoredOnce) {
    copyPristineTo(path_ + ".damaged.carry");
    platform::QuitRequest::note();
    double ms = 0;
    {
        const auto begin = std::chrono::steady_clock::now();
        auto db = wines_model::createAtPath(path_);
        (void)db->getTalkUser(kOwner);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                 .count();
        EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));
        std::vector<bool> added;
        ASSERT_TRUE(db->storeReceived(
            {{messageOf(7), kOwner}, {messageOf(kStoredMessages), kOwner}}, &added));
        EXPECT_EQ(added, (std::vector<bool>{true, true}));  // the carried rows are not there yet
    }
    EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));
    EXPECT_EQ(census(0, kStoredMessages + 1).kept, 2);
    report("quit during the carry", census(0, kStoredMessages + 1), 2, 0, ms);
    platform::QuitRequest::clear();
    // The next start: quit no more (each open is a start of its own here).
    ms = start();
    EXPECT_FALSE(fs::exists(path_ + ".damaged.carry"));
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    const Census after = census(0, kStoredMessages + 1);
    EXPECT_EQ(after.kept, kStoredMessages + 1);
    EXPECT_EQ(after.doubled, 0);
    auto db = wines_model::createAtPath(path_);
    const auto room = db->getPrivateOnePerson(roomOf(7), kOwner);
    int seven = 0;
    for (const auto& r : room) seven += r->content == contentOf(7);
    EXPECT_EQ(seven, 1);
    const auto fresh = db->getPrivateOnePerson(roomOf(kStoredMessages), kOwner);
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh.back()->content, contentOf(kStoredMessages));
    EXPECT_GT(fresh.back()->rowId, kStoredMessages);
    report("a message delivered again while the carry waited", after, kStoredMessages + 1, 0, ms);
}

// A damaged file of a nine-digit number (or more) is one of ours: the next damaged file takes
// the number after it, is carried, and never takes the name of another.
TEST_F(CarryTest, DamagedFilesAreNumberedWithoutADigitLimit) {
    std::ofstream(path_ + ".damaged.99999999") << "keep me\n";
    copyPristineTo(path_);
    scribble(path_, 0, kPageSize, 5);  // damaged: moved aside at the first start
    double ms = start();
    EXPECT_TRUE(fs::exists(path_ + ".damaged.100000000"));
    Census after = census();
    EXPECT_EQ(after.kept, kStoredMessages);
    report("a nine-digit damaged file beside the store", after, kStoredMessages, 0, ms);
    // Damaged once more: the next number, and the first ones stay as they were.
    std::ofstream(path_, std::ios::trunc) << "damaged again\n";
    ms = start();
    EXPECT_EQ(bytesOf(path_ + ".damaged.99999999"), "keep me\n");
    EXPECT_TRUE(fs::exists(path_ + ".damaged.100000000"));
    EXPECT_EQ(bytesOf(path_ + ".damaged.100000001"), "damaged again\n");
}

// Thousands of damaged files waiting (planted, or left by faults): at most the three newest stay
// after a start, and what is not a regular file of ours stays as it is.
TEST_F(CarryTest, WhatIsKeptIsBounded) {
    for (int n = 1; n <= 2000; ++n)
        std::ofstream(path_ + ".damaged." + std::to_string(n) + ".carry") << "damage " << n;
    ASSERT_EQ(::mkfifo((path_ + ".damaged.2001.carry").c_str(), 0600), 0);
    fs::create_directory(path_ + ".damaged.2002");
    copyPristineTo(path_);
    const double ms = start();
    std::set<std::string> left;
    for (const std::string& name : entries())
        if (name.find(".damaged") != std::string::npos) left.insert(name);
    EXPECT_EQ(left, (std::set<std::string>{
                        "userMessage.sqlite.damaged.1998", "userMessage.sqlite.damaged.1999",
                        "userMessage.sqlite.damaged.2000", "userMessage.sqlite.damaged.2001.carry",
                        "userMessage.sqlite.damaged.2002"}));
    const Census after = census();
    EXPECT_EQ(after.kept, kStoredMessages);
    std::cout << "[ carry ] 2,000 damaged files waiting: " << left.size()
              << " entries left (3 carried files, a FIFO and a folder), start " << int(ms)
              << " ms\n";
}

}  // namespace carry_test

namespace carry_test {

// An intact file waiting to be carried whose readable schema names tables that are not ours, of
// rows that have every form of ours (a NULL row id, ids, a time, "1" for received): the schema
// accounts for their pages, so none of them is taken. A table of our name whose columns are not
// ours (no sender, time or owner) gives no rows either, nor a row of our tables whose value in
// a column the app always writes is not of its form; the store's own file gives all of its.
TEST_F(CarryTest, ATableAReadableSchemaNamesKeepsItsRows) {
    const std::string foreign = (work_ / "foreign.sqlite").string();
    {
        std::string sql =
            "CREATE TABLE contacts (id INTEGER PRIMARY KEY, peer TEXT, way TEXT, since TEXT,"
            " name TEXT, phone TEXT, email TEXT, street TEXT, city TEXT, zip TEXT, owner TEXT,"
            " note TEXT, circle TEXT, company TEXT, title TEXT, starred INTEGER, list INTEGER);"
            "CREATE TABLE pairs (a INTEGER, b INTEGER, kind INTEGER, label TEXT, note TEXT,"
            " created TEXT, updated TEXT);";
        for (int i = 0; i < 50; ++i) {
            const std::string n = std::to_string(i);
            sql +=
                "INSERT INTO contacts (peer, way, since, name, phone, email, owner, circle,"
                " starred, list) VALUES ('" +
                std::to_string(100 + i) + "', '1', '" + std::to_string(kFirstTime + i) +
                "', 'name " + n + "', '555-01" + n + "', 'p" + n + "@example.com', '5', '" +
                std::to_string(1000 + i % 3) + "', 0, 0);";
            sql += "INSERT INTO pairs VALUES (" + n + ", " + std::to_string(i * 7) +
                   ", 8, 'label " + n + "', NULL, '2014-12-15', '2014-12-16');";
        }
        exec(foreign, sql);
    }
    const std::string sameName = (work_ / "same-name.sqlite").string();
    {
        std::string sql =
            "CREATE TABLE user_privateMessage (id INTEGER PRIMARY KEY, content TEXT, note TEXT);";
        for (int i = 0; i < 30; ++i)
            sql += "INSERT INTO user_privateMessage (content, note) VALUES ('" + contentOf(i) +
                   "', 'note');";
        exec(sameName, sql);
    }
    // Our own tables, some of whose rows are not of the forms the app writes.
    const std::string unfit = (work_ / "unfit.sqlite").string();
    writeStore(unfit, 0, 20, 0);
    exec(unfit,
         "INSERT INTO user_privateMessage (userid, isSend, createTime, content, selfId, roomid,"
         " type, ownerId) VALUES ('77', '1', 'yesterday', 'a time that is none', '5', '1000', 0,"
         " 0), ('77', NULL, '1700000000000', 'no direction', '5', '1000', 0, 0), ('77', '1',"
         " '1700000000000', 'a type that is text', '5', '1000', 'private', 0);"
         "INSERT INTO groupInfo (groupId, ownerId, type, groupNick) VALUES (1, 3, 8, 'a group'),"
         " (2, 3, 5, 'a group notice is no group'), ('three', 3, 8, 'an id that is text');");
    struct Case {
        const char* name;
        std::string file;
        int kept, groups;  // what the store holds after
    } cases[] = {
        {"foreign tables whose rows have our forms", foreign, 0, 0},
        {"a table of our name with other columns", sameName, 0, 0},
        {"our tables, with rows not of our forms", unfit, 20, 1},
        {"the store's own file", pristine_, kStoredMessages, kStoredGroups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::emptyFolder(work_ / "store");
        path_ = (work_ / "store" / "userMessage.sqlite").string();
        fs::copy_file(c.file, path_ + ".damaged.carry");
        const double ms = start();
        const Census after = census();
        EXPECT_EQ(after.kept, c.kept);
        EXPECT_EQ(after.foreign, 0);
        EXPECT_EQ(after.groups, c.groups);
        EXPECT_FALSE(fs::exists(path_ + ".damaged.carry"));
        report(std::string("a readable schema, ") + c.name, after, c.kept, 0, ms);
    }
}

// Nothing found at a name stops the carrying: a folder at the note's name, a folder at the name a
// file set aside would take and a FIFO at the next: the waiting file is carried, and so is the
// store itself when it is damaged later, and a file set aside finds a free name of its own.
TEST_F(CarryTest, NothingFoundAtANameStopsTheCarrying) {
    const std::string waiting = (work_ / "waiting.sqlite").string();
    writeStore(waiting, kStoredMessages, 50, 0);
    fs::rename(waiting, path_ + ".damaged.carry");
    fs::create_directories(path_ + ".salvaging/inside");
    fs::create_directory(path_ + ".damaged.failed");
    ASSERT_EQ(::mkfifo((path_ + ".damaged.1.failed").c_str(), 0600), 0);
    const std::set<std::string> planted = {"userMessage.sqlite.salvaging",
                                           "userMessage.sqlite.damaged.failed",
                                           "userMessage.sqlite.damaged.1.failed"};
    double ms = start();
    Census after = census(kStoredMessages, 50);
    EXPECT_EQ(after.kept, 50);
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    EXPECT_EQ(removedOf(planted), 0u);
    report("a folder at the note's name and at the set-aside name", after, 50, removedOf(planted),
           ms);
    // The store itself damaged later (1,051 messages): moved aside and carried.
    {
        auto db = wines_model::createAtPath(path_);
        ASSERT_TRUE(db->inTransaction([&] {
            for (int i = 0; i < kStoredMessages; ++i)
                if (!db->insertOnePrivateMessage(messageOf(i), kOwner)) return false;
            return db->insertOnePrivateMessage(messageOf(kStoredMessages + 50), kOwner).isOk();
        }));
    }
    scribble(path_, 0, 100, 11);
    ms = start();
    after = census(0, kStoredMessages + 51);
    EXPECT_EQ(after.kept, kStoredMessages + 51);
    EXPECT_EQ(after.doubled, 0);
    EXPECT_EQ(removedOf(planted), 0u);
    EXPECT_TRUE(fs::is_directory(path_ + ".salvaging/inside"));
    report("the store damaged later, beside them", after, kStoredMessages + 51, removedOf(planted),
           ms);
}

// Files set aside count in the bound of the damaged files kept: beyond kKeptDamaged, the carried
// ones go first (their rows are in the store), then those set aside, oldest first; what is not a
// regular file at such a name is never counted or removed.
TEST_F(CarryTest, FilesSetAsideCountInTheBound) {
    copyPristineTo(path_);
    for (const char* name : {".damaged.failed", ".damaged.1.failed", ".damaged.4.failed"})
        std::ofstream(path_ + name) << "set aside " << name << "\n";
    for (const char* name : {".damaged.2", ".damaged.3"})
        std::ofstream(path_ + name) << "carried " << name << "\n";
    fs::create_directory(path_ + ".damaged.5.failed");
    auto damagedNames = [&] {
        std::set<std::string> out;
        for (const std::string& name : entries())
            if (name.find(".damaged") != std::string::npos) out.insert(name);
        return out;
    };
    (void)start();
    EXPECT_EQ(damagedNames(), (std::set<std::string>{
                                  "userMessage.sqlite.damaged.failed",
                                  "userMessage.sqlite.damaged.1.failed",
                                  "userMessage.sqlite.damaged.4.failed",
                                  "userMessage.sqlite.damaged.5.failed",
                              }));
    // The store damaged: moved aside, carried, and the oldest set aside goes.
    scribble(path_, 0, 100, 12);
    (void)start();
    EXPECT_EQ(damagedNames(), (std::set<std::string>{
                                  "userMessage.sqlite.damaged.1.failed",
                                  "userMessage.sqlite.damaged.4.failed",
                                  "userMessage.sqlite.damaged.5.failed",
                                  "userMessage.sqlite.damaged.6",
                              }));
    EXPECT_EQ(census().kept, kStoredMessages);
}

}  // namespace carry_test
