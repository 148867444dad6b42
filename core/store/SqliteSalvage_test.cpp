// Carrying the readable rows of a damaged SQLite file into a new one (real files): every table of
// ours, by the columns both files have, row ids and the next id kept, rows still in the
// write-ahead journal, nothing else of the damaged file taken, and the damaged file left as it
// was; the work bounded by the file's size, and stopped when asked.
#include "core/store/SqliteSalvage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class SqliteSalvageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("salvage_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        from_ = (dir_ / "old.sqlite").string();
        into_ = (dir_ / "new.sqlite").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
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
