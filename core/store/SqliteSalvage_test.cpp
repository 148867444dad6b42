// Carrying the readable rows of a damaged SQLite file into a new one (real files): every table of
// ours, by the columns both files have, row ids and the next id kept, rows still in the
// write-ahead journal, nothing else of the damaged file taken, and the damaged file left as it
// was; the work bounded by the file's size, and stopped when asked.
#include "core/store/SqliteSalvage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "core/store/MessageSchema.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

namespace {

class SqliteSalvageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            store_test::emptyFolder(store_test::processFolder("salvage", store_test::testName()));
        from_ = (dir_ / "old.sqlite").string();
        into_ = (dir_ / "new.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string bytesOf(const std::string& path) { return store_test::bytesOf(path); }
    // The rows of a query as text, one "a|b|c" line each.
    static std::vector<std::string> rows(SqliteDb& db, const char* sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &s, nullptr) != SQLITE_OK) return {"error"};
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string line;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* text = sqlite3_column_text(s, c);
                line += (c ? "|" : "") + (text ? std::string(reinterpret_cast<const char*>(text))
                                               : std::string("NULL"));
            }
            out.push_back(line);
        }
        sqlite3_finalize(s);
        return out;
    }

    // Our tables, with no forms of their own.
    static SalvageOptions ours(std::initializer_list<const char*> names) {
        SalvageOptions o;
        for (const char* n : names) o.tables.push_back(OwnTable{n});
        return o;
    }

    fs::path dir_;
    std::string from_, into_;
};

}  // namespace

TEST_F(SqliteSalvageTest, EveryTableOfOursWithItsRowIdsAndTheColumnsBothHave) {
    {
        SqliteDb old;
        ASSERT_TRUE(old.open(from_).isOk());
        ASSERT_TRUE(old.exec("CREATE TABLE m (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT,"
                             " gone TEXT);"
                             "CREATE TABLE g (n INTEGER, t TEXT);"
                             "CREATE TABLE waiting (k INTEGER PRIMARY KEY, body BLOB);"
                             "INSERT INTO m (a, gone) VALUES ('one', 'x'), ('two', 'y'),"
                             " ('three', 'z');"
                             "DELETE FROM m WHERE id = 3;"
                             "INSERT INTO g VALUES (7, 'it''s'), (8, NULL);"
                             "DELETE FROM g WHERE n = 7;"
                             "INSERT INTO g VALUES (9, 'after');"
                             "INSERT INTO waiting VALUES (5, x'00ff');")
                        .isOk());
    }
    const std::string before = bytesOf(from_);
    SqliteDb db;
    ASSERT_TRUE(db.open(into_).isOk());
    ASSERT_TRUE(db.exec("CREATE TABLE m (id INTEGER PRIMARY KEY AUTOINCREMENT, a TEXT, b TEXT);"
                        "CREATE TABLE g (n INTEGER, t TEXT);")
                    .isOk());
    // "waiting" is a table of ours that the new file does not have: it is not made there.
    auto carried = salvageRows(from_, db, ours({"m", "g", "waiting"}));
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
    std::vector<std::pair<std::string, size_t>> counts;
    for (const auto& t : carried.value()) counts.emplace_back(t.name, t.rows);
    EXPECT_EQ(counts, (std::vector<std::pair<std::string, size_t>>{{"m", 2}, {"g", 2}}));
    EXPECT_EQ(rows(db, "SELECT id, a, b FROM m"),
              (std::vector<std::string>{"1|one|NULL", "2|two|NULL"}));
    // Rows keep their ids (the later of two rows stays the later one).
    EXPECT_EQ(rows(db, "SELECT rowid, n, t FROM g ORDER BY rowid"),
              (std::vector<std::string>{"2|8|NULL", "3|9|after"}));
    EXPECT_EQ(rows(db, "SELECT name FROM sqlite_master WHERE name = 'waiting'"),
              std::vector<std::string>());
    // The next id stays above the ids the old file handed out (3 was used, then deleted).
    ASSERT_TRUE(db.exec("INSERT INTO m (a) VALUES ('four')").isOk());
    EXPECT_EQ(rows(db, "SELECT id FROM m WHERE a = 'four'"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(bytesOf(from_), before);
}

TEST_F(SqliteSalvageTest, RowsStillInTheWriteAheadJournalAreCarried) {
    SqliteDb old;
    ASSERT_TRUE(old.open(from_).isOk());
    ASSERT_TRUE(old.exec("PRAGMA journal_mode=WAL; CREATE TABLE m (id INTEGER PRIMARY KEY, a);"
                         "INSERT INTO m (a) VALUES ('in the journal');")
                    .isOk());
    // A copy taken while the connection is open, as a process that died leaves its files.
    const std::string copy = (dir_ / "copy.sqlite").string();
    fs::copy_file(from_, copy);
    fs::copy_file(from_ + "-wal", copy + "-wal");
    ASSERT_GT(fs::file_size(copy + "-wal"), 0u);
    SqliteDb db;
    ASSERT_TRUE(db.open(into_).isOk());
    ASSERT_TRUE(db.exec("CREATE TABLE m (id INTEGER PRIMARY KEY, a)").isOk());
    auto carried = salvageRows(copy, db, ours({"m"}));
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
    EXPECT_EQ(rows(db, "SELECT id, a FROM m"), (std::vector<std::string>{"1|in the journal"}));
}

TEST_F(SqliteSalvageTest, NothingReadableIsAFailureThatLeavesTheNewFileAsItWas) {
    std::ofstream(from_) << "not a database at all, and long enough to have a byte 100 ......."
                            "..................................................................";
    SqliteDb db;
    ASSERT_TRUE(db.open(into_).isOk());
    ASSERT_TRUE(db.exec("CREATE TABLE m (a)").isOk());
    EXPECT_TRUE(salvageRows(from_, db, ours({"m"})).isError());
    EXPECT_TRUE(salvageRows((dir_ / "missing.sqlite").string(), db, ours({"m"})).isError());
    EXPECT_TRUE(rows(db, "SELECT a FROM m").empty());
    EXPECT_FALSE(fs::exists(from_ + ".header"));
    EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite"));
}

// The salvage asks whether to stop as it works, through SQLite's reads and the leaf pages' alike
// (at least once for every few pages it reads), and stops when told: SQLITE_INTERRUPT, and the
// new file as it was.
TEST_F(SqliteSalvageTest, ItAsksWhetherToStopAsItWorksAndStopsWhenTold) {
    {
        SqliteDb old;
        ASSERT_TRUE(old.open(from_).isOk());
        ASSERT_TRUE(old.exec("CREATE TABLE m (id INTEGER PRIMARY KEY, t TEXT);"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                             " WHERE i < 3000) INSERT INTO m SELECT i, printf('%.500c', 'x')"
                             " FROM n;")
                        .isOk());
    }
    const uint64_t pages = fs::file_size(from_) / 4096;
    ASSERT_GT(pages, 300u);
    const std::string schemaGone = (dir_ / "gone.sqlite").string();
    {
        std::string bytes = bytesOf(from_);
        std::fill(bytes.begin(), bytes.begin() + 4096, '\0');
        std::ofstream(schemaGone, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }
    for (const std::string& file : {from_, schemaGone}) {
        SCOPED_TRACE(file);
        for (size_t stopAt : {size_t(0), size_t(5), size_t(100)}) {
            SqliteDb db;
            fs::remove(into_);
            ASSERT_TRUE(db.open(into_).isOk());
            ASSERT_TRUE(db.exec("CREATE TABLE m (id INTEGER PRIMARY KEY, t TEXT)").isOk());
            SalvageOptions options = ours({"m"});
            size_t asked = 0;
            options.stop = [&] { return ++asked > stopAt && stopAt != 0; };
            auto carried = salvageRows(file, db, options);
            if (stopAt == 0) {
                ASSERT_TRUE(carried.isOk()) << carried.error().message();
                EXPECT_EQ(rows(db, "SELECT count(*) FROM m"), std::vector<std::string>{"3000"});
                EXPECT_GE(asked, pages / 4);
            } else {
                ASSERT_TRUE(carried.isError());
                EXPECT_EQ(carried.error().code() & 0xff, SQLITE_INTERRUPT);
                EXPECT_EQ(rows(db, "SELECT count(*) FROM m"), std::vector<std::string>{"0"});
                EXPECT_LE(asked, stopAt + 1);
            }
        }
    }
}

// Helpers of the tests below that build damaged files of the app's own schema.
namespace salvage_test {

using store_test::put16;
using store_test::put32;

// A new store of the app's schema, with its tables of damaged files' records (in pages of
// `pageSize` bytes; 0: SQLite's own size).
void openStore(SqliteDb& db, const std::string& path, uint32_t pageSize = 0) {
    ASSERT_TRUE(db.open(path).isOk());
    if (pageSize != 0) {
        ASSERT_TRUE(db.exec(("PRAGMA page_size = " + std::to_string(pageSize)).c_str()).isOk());
    }
    ASSERT_TRUE(MessageSchema::migrate(db).isOk());
    ASSERT_TRUE(db.exec(MessageSchema::kCarriedFileTable).isOk());
}

// The root pages of a file's tables and indexes, by name.
std::map<std::string, uint32_t> rootsOf(const std::string& path) {
    std::map<std::string, uint32_t> roots;
    SqliteDb db;
    if (db.open(path).isError()) return roots;
    SqliteStatement s = db.prepare("SELECT name, rootpage FROM sqlite_master");
    for (auto step = s.step(); step.isOk() && step.value() == SqliteStatement::Step::kRow;
         step = s.step())
        roots[s.columnText(0).value_or("")] = uint32_t(s.columnInt(1));
    return roots;
}

// An inner page of a table's B-tree, `size` bytes, whose cells (keys 1, 2, ...) have the
// children `children`, and whose right-most child is `right`.
std::string innerPage(uint32_t size, const std::vector<uint32_t>& children, uint32_t right) {
    std::string p(size, '\0');
    p[0] = 5;
    put16(p, 3, uint32_t(children.size()));
    size_t at = p.size();
    for (size_t i = 0; i < children.size(); ++i) {
        at -= 6;  // the child, and the key as a varint of two bytes
        put32(p, at, children[i]);
        p[at + 4] = char(0x80 | ((i + 1) >> 7));
        p[at + 5] = char((i + 1) & 0x7f);
        put16(p, 12 + 2 * i, uint32_t(at));
    }
    put16(p, 5, uint32_t(at));
    put32(p, 8, right);
    return p;
}

// An inner page of 4096 bytes of `cells` cells (at most 510), each of whose children, and its
// right-most, is the page `child`.
std::string innerPage(uint32_t child, uint32_t cells) {
    return innerPage(4096, std::vector<uint32_t>(cells, child), child);
}

}  // namespace salvage_test

// A leaf page holds one table's rows: a page of a damaged file (its schema gone) whose rows fit
// two tables of ours, each row one of them, is another table's, and none of its rows is taken; a
// page of rows that fit one is read. (A table of another program whose first rows were written
// before it had all its columns: its page holds rows of seven values and rows of seventeen.)
TEST_F(SqliteSalvageTest, APageWhoseRowsFitTwoOfOurTablesIsLeft) {
    {
        SqliteDb old;
        ASSERT_TRUE(old.open(from_).isOk());
        std::string sql = "CREATE TABLE notes (a, b, c, d, e, f, g);";
        for (int i = 1; i <= 6; ++i)
            sql += "INSERT INTO notes VALUES (" + std::to_string(i) +
                   ", 3, 8, 'icon', 'group', 'owner', NULL);";
        for (char c = 'h'; c <= 'q'; ++c)
            sql += std::string("ALTER TABLE notes ADD COLUMN ") + c + ";";
        const std::string message =
            " VALUES (NULL, '77', '1', '1700000000000', 'text', NULL, NULL, NULL, NULL, '1', '5',"
            " '1', '1000', NULL, NULL, 0, 0);";
        for (int i = 0; i < 6; ++i) sql += "INSERT INTO notes" + message;
        // The same rows of seventeen values alone, on a page of their own.
        sql += "CREATE TABLE solo (a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q);";
        for (int i = 0; i < 6; ++i) sql += "INSERT INTO solo" + message;
        ASSERT_TRUE(old.exec(sql.c_str()).isOk());
    }
    // The schema page gone, header and all.
    std::string bytes = bytesOf(from_);
    std::fill(bytes.begin(), bytes.begin() + 4096, '\0');
    SqliteDb db;
    salvage_test::openStore(db, into_);
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    auto carried = salvageRows(SqliteFileImage::fromBytes(bytes, ""), db, options);
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
    EXPECT_EQ(rows(db, "SELECT count(*) FROM user_privateMessage"), std::vector<std::string>{"6"});
    EXPECT_EQ(rows(db, "SELECT count(*) FROM groupInfo"), std::vector<std::string>{"0"});
}

// A damaged file that sends SQLite round in circles: the salvage ends by itself, well before the
// test's own limit of asks whether to stop (asked at every read through the VFS and every
// thousand of SQLite's steps), having read a bounded multiple of the file's size. SQLite keeps
// the pages it reads in a cache of its own: a page read again while it is there costs steps,
// not reads, and the step budget bounds those; pages read over and over that the cache cannot
// all hold cost reads, and the byte budget bounds those.
TEST_F(SqliteSalvageTest, SQLiteSentRoundInCirclesStopsWithinTheFilesSize) {
    // The store in pages of SQLite's own size, and in its largest, of which SQLite's cache (of
    // 2 MiB) holds 31.
    constexpr uint32_t kLarge = 65536;
    const std::string largeFile = (dir_ / "large.sqlite").string();
    {
        SqliteDb old, large;
        salvage_test::openStore(old, from_);
        salvage_test::openStore(large, largeFile, kLarge);
    }
    const std::map<std::string, uint32_t> roots = salvage_test::rootsOf(from_);
    const uint32_t messages = roots.at("user_privateMessage");
    const uint32_t other = roots.at("user_privateMessage_owner");
    ASSERT_GT(messages, 1u);
    ASSERT_GT(other, 1u);
    // The file's bytes with pages written over its own.
    auto written = [](std::string bytes, uint32_t pageSize,
                      const std::map<uint32_t, std::string>& pages) {
        for (const auto& [number, page] : pages) {
            const size_t at = size_t(number - 1) * pageSize;
            if (bytes.size() < at + pageSize) bytes.resize(at + pageSize, '\0');
            bytes.replace(at, pageSize, page);
        }
        salvage_test::put32(bytes, 28, uint32_t(bytes.size() / pageSize));  // its size in pages
        return bytes;
    };
    // A ring of inner pages appended to the large file, more than SQLite's cache holds, each of
    // whose children is the next. The messages' root leads the key k to the ring's page 19 k
    // (round the ring): a seek for it goes down the 19 pages from there (to SQLite's deepest) and
    // fails, and a seek for the next key goes down the 19 after them. Its keys are those the
    // search for readable rows past a failed read tries one by one (1024), and some.
    const std::string large = bytesOf(largeFile);
    const uint32_t largeMessages = salvage_test::rootsOf(largeFile).at("user_privateMessage");
    constexpr uint32_t kRing = 40, kKeys = 1100;
    const uint32_t ring = uint32_t(large.size() / kLarge) + 1;  // its first page
    std::map<uint32_t, std::string> maze;
    std::vector<uint32_t> entries;
    for (uint32_t key = 0; key < kKeys; ++key) entries.push_back(ring + (19 * key) % kRing);
    maze[largeMessages] = salvage_test::innerPage(kLarge, entries, ring);
    for (uint32_t i = 0; i < kRing; ++i) {
        const uint32_t next = ring + (i + 1) % kRing;
        maze[ring + i] = salvage_test::innerPage(kLarge, {next}, next);
    }
    const std::string small = bytesOf(from_);
    struct Case {
        const char* name;
        std::string bytes;
        // Whether SQLite reads the file over and over (the pages it reads, many times the
        // file's size, miss its cache): else the case tests no byte budget.
        bool readOverAndOver = false;
    } cases[] = {
        // Each seek goes down the tree to SQLite's deepest, through the one page (kept in its
        // cache), and fails; the search for readable rows past it seeks a bounded number of
        // times. (SQLite reads the page once: neither budget is reached.)
        {"an inner page whose children are itself",
         written(small, 4096, {{messages, salvage_test::innerPage(messages, 500)}})},
        // 500 x 500 visits of the first page, which SQLite keeps in its cache: millions of rows
        // for few reads, which the step budget stops.
        {"inner pages that lead to the first page again and again",
         written(small, 4096,
                 {{messages, salvage_test::innerPage(other, 500)},
                  {other, salvage_test::innerPage(1, 500)}})},
        // Every seek of the search for readable rows reads 19 pages through the VFS, for a few
        // steps: the byte budget stops it.
        {"inner pages that lead through more pages than SQLite's cache holds",
         written(large, kLarge, maze), true},
    };
    constexpr size_t kAsks = 10000;  // the test's own limit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = SqliteFileImage::fromBytes(c.bytes, "");
        SqliteDb db;
        fs::remove(into_);
        salvage_test::openStore(db, into_);
        SalvageOptions options;
        options.tables = MessageSchema::ownTables();
        size_t asked = 0;
        options.stop = [&] { return ++asked >= kAsks; };
        auto carried = salvageRows(image, db, options);
        EXPECT_TRUE(carried.isOk()) << carried.error().message();
        EXPECT_LT(asked, kAsks);
        EXPECT_LE(image->bytesAsked(), 64 * image->size() + (4u << 20));
        if (c.readOverAndOver) {
            EXPECT_GT(image->bytesAsked(), 8 * image->size());
        }
        std::cout << "[ salvage ] " << c.name << ": " << image->bytesAsked() << " bytes read of a "
                  << image->size() << "-byte file, asked " << asked << " times whether to stop\n";
    }
}
