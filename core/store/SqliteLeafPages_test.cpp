// Reading rows from the leaf pages of real SQLite files: what the pages give is what SQLite
// itself reads from the table (overflowing rows, every kind of value, two page sizes), rows on
// free pages stay gone, a file whose header is gone is read by the page size its pages show, and
// a journal is read as SQLite reads it (of its version only).
#include "core/store/SqliteLeafPages.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/store/SqliteDb.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

namespace {

// A row as text: "rowid|v1|v2...", each value with its kind.
std::string describe(int64_t rowId, const std::vector<SqliteValue>& values) {
    std::string out = std::to_string(rowId);
    for (const SqliteValue& v : values) {
        switch (v.kind) {
            case SqliteValue::Kind::Null:
                out += "|null";
                break;
            case SqliteValue::Kind::Integer:
                out += "|i" + std::to_string(v.integer);
                break;
            case SqliteValue::Kind::Real:
                out += "|r" + std::to_string(v.real);
                break;
            case SqliteValue::Kind::Text:
                out += "|t" + v.bytes;
                break;
            case SqliteValue::Kind::Blob:
                out += "|b" + std::to_string(v.bytes.size());
                break;
        }
    }
    return out;
}

class SqliteLeafPagesTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        dir_ = store_test::emptyFolder(
            store_test::processFolder("leaf_pages", std::to_string(GetParam())));
        path_ = (dir_ / "m.sqlite").string();
        SqliteDb db;
        ASSERT_TRUE(db.open(path_).isOk());
        ASSERT_TRUE(db.exec(("PRAGMA page_size = " + std::to_string(GetParam()) +
                             "; CREATE TABLE m (id INTEGER PRIMARY KEY AUTOINCREMENT, t TEXT,"
                             " n INTEGER, r REAL, b BLOB);")
                                .c_str())
                        .isOk());
        ASSERT_TRUE(db.exec("BEGIN").isOk());
        sqlite3_stmt* s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "INSERT INTO m (t, n, r, b) VALUES (?,?,?,?)", -1,
                                     &s, nullptr),
                  SQLITE_OK);
        const int64_t numbers[] = {
            0,         1,        -1, 127, -128, 32767, 8388607, -2147483648LL, 140737488355327LL,
            INT64_MIN, INT64_MAX};
        for (int i = 0; i < 300; ++i) {
            // Every 7th row is longer than a page: its payload goes on overflow pages.
            const std::string text =
                i % 7 == 0 ? std::string(size_t(GetParam()) * 3 + size_t(i), 'x')
                           : "第" + std::to_string(i) + "条 " + std::string(size_t(i % 50), '.');
            sqlite3_bind_text(s, 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
            if (i % 5 == 0)
                sqlite3_bind_null(s, 2);
            else
                sqlite3_bind_int64(s, 2, numbers[i % 11]);
            sqlite3_bind_double(s, 3, i / 8.0);
            const std::string blob(size_t(i % 9), char(i));
            sqlite3_bind_blob(s, 4, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        ASSERT_TRUE(db.exec("COMMIT").isOk());
        // Deleted rows: their pages go to the free list, with their old cells on them.
        ASSERT_TRUE(db.exec("DELETE FROM m WHERE id BETWEEN 100 AND 220").isOk());
        table_ = tableRows(db);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::map<int64_t, std::string> tableRows(SqliteDb& db) {
        std::map<int64_t, std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.handle(), "SELECT id, t, n, r, b FROM m", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<SqliteValue> values(5);  // the id is stored as NULL
            values[1] = {SqliteValue::Kind::Text, 0, 0,
                         reinterpret_cast<const char*>(sqlite3_column_text(s, 1))};
            if (sqlite3_column_type(s, 2) == SQLITE_INTEGER)
                values[2] = {SqliteValue::Kind::Integer, sqlite3_column_int64(s, 2), 0, {}};
            values[3] = {SqliteValue::Kind::Real, 0, sqlite3_column_double(s, 3), {}};
            // SQLite stores a real with no fraction as an integer.
            if (values[3].real == double(int64_t(values[3].real)))
                values[3] = {SqliteValue::Kind::Integer, int64_t(values[3].real), 0, {}};
            values[4] = {SqliteValue::Kind::Blob, 0, 0,
                         std::string(size_t(sqlite3_column_bytes(s, 4)), '\0')};
            const int64_t id = sqlite3_column_int64(s, 0);
            out[id] = describe(id, values);
        }
        sqlite3_finalize(s);
        return out;
    }

    // Every row the file's pages give that has the table's five columns (the table of tables'
    // rows have five too, but a text first), checked to be found once.
    static std::map<int64_t, std::string> leafRows(const SqliteLeafPages& pages) {
        std::map<int64_t, std::string> out;
        for (uint32_t n = 1; n <= pages.layout().pageCount; ++n) {
            if (pages.layout().freePages.count(n)) continue;
            for (const SqliteLeafRow& row : pages.rowsOf(n)) {
                if (row.values.size() != 5 || row.values[0].kind != SqliteValue::Kind::Null)
                    continue;
                EXPECT_TRUE(out.emplace(row.rowId, describe(row.rowId, row.values)).second)
                    << "row " << row.rowId << " twice";
            }
        }
        return out;
    }

    fs::path dir_;
    std::string path_;
    std::map<int64_t, std::string> table_;
};

}  // namespace

TEST_P(SqliteLeafPagesTest, TheLeavesGiveWhatTheTableHoldsAndNoDeletedRow) {
    ASSERT_EQ(table_.size(), 179u);
    auto pages = SqliteLeafPages::openFile(path_);
    ASSERT_TRUE(pages);
    EXPECT_TRUE(pages->layout().fromHeader);
    EXPECT_EQ(pages->layout().pageSize, uint32_t(GetParam()));
    EXPECT_FALSE(pages->layout().freePages.empty());
    EXPECT_EQ(leafRows(*pages), table_);
}

// Also when the file goes on far past its pages (extended by a hole: zeros), so that its pages
// are a small share of the file's first ones and none of the rest.
TEST_P(SqliteLeafPagesTest, AFileWithoutItsHeaderIsReadByThePageSizeItsPagesShow) {
    {
        std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
        file.write(std::string(100, '\0').data(), 100);
    }
    const uintmax_t size = fs::file_size(path_);
    for (const uintmax_t extended : {size, size * 512}) {
        SCOPED_TRACE(extended);
        fs::resize_file(path_, extended);
        auto pages = SqliteLeafPages::openFile(path_);
        ASSERT_TRUE(pages);
        EXPECT_FALSE(pages->layout().fromHeader);
        EXPECT_EQ(pages->layout().pageSize, uint32_t(GetParam()));
        // Without the header the free list is not known: the deleted rows on free pages may
        // come back, but every row of the table is there, as it was.
        const auto read = leafRows(*pages);
        for (const auto& [id, row] : table_) {
            auto found = read.find(id);
            ASSERT_NE(found, read.end()) << "row " << id;
            EXPECT_EQ(found->second, row);
        }
    }
}

// A header that lies about the page size, or about the bytes reserved at the end of each page, is
// not taken at its word: the pages are read as they are laid out (the rows that overflow too,
// whose pieces lie where the usable size puts them), and the layout says what the header said.
TEST_P(SqliteLeafPagesTest, AHeaderThatLiesAboutThePagesIsReadAsThePagesShow) {
    const uint32_t size = uint32_t(GetParam());
    // The same table in a file whose pages keep 24 bytes reserved.
    const std::string reserving = (dir_ / "reserving.sqlite").string();
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(path_).isOk());
        int reserve = 24;
        ASSERT_EQ(sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve),
                  SQLITE_OK);
        ASSERT_TRUE(db.exec(("VACUUM INTO '" + reserving + "'").c_str()).isOk());
    }
    auto said = [](const std::string& file, size_t at, std::string bytes) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(at));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    };
    struct Case {
        const char* name;
        const std::string& file;
        size_t at;
        std::string lie;  // written over the header at `at` (nothing: the file as it is)
        uint32_t usable;  // the pages' usable size
    } cases[] = {
        {"as it is, 24 bytes reserved", reserving, 20, "", size - 24},
        {"the header says 65536-byte pages", path_, 16, std::string("\x00\x01", 2), size},
        {"the header says pages of another size", path_, 16,
         size == 4096 ? std::string("\x04\x00", 2) : std::string("\x10\x00", 2), size},
        {"the header says 32 bytes are reserved", path_, 20, "\x20", size},
        {"the header says none are reserved", reserving, 20, std::string("\x00", 1), size - 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir_ / "case.sqlite").string();
        fs::remove(file);
        fs::copy_file(c.file, file);
        if (!c.lie.empty()) said(file, c.at, c.lie);
        auto pages = SqliteLeafPages::openFile(file);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->layout().pageSize, size);
        EXPECT_EQ(pages->layout().usableSize, c.usable);
        EXPECT_EQ(pages->layout().fromHeader, c.lie.empty());
        if (c.at == 16 && !c.lie.empty()) {
            const uint32_t claimed = uint32_t(uint8_t(c.lie[0])) << 8 | uint8_t(c.lie[1]);
            EXPECT_EQ(pages->layout().headerPageSize, claimed == 1 ? 65536 : claimed);
        }
        EXPECT_EQ(leafRows(*pages), table_);
    }
}

INSTANTIATE_TEST_SUITE_P(PageSizes, SqliteLeafPagesTest, ::testing::Values(512, 4096));

TEST(SqliteLeafPages, NoSQLiteFileGivesNoPages) {
    const store_test::ProcessFolder folder("leaf_pages_none");
    const fs::path& dir = folder.path;
    const std::string text = (dir / "text").string();
    std::ofstream(text) << std::string(10000, 'a');
    EXPECT_FALSE(SqliteLeafPages::openFile(text));
    EXPECT_FALSE(SqliteLeafPages::openFile((dir / "missing").string()));
    EXPECT_FALSE(SqliteLeafPages::openFile(dir.string()));
}

// A file in write-ahead journal mode left as a process that died leaves it: its pages are read
// as SQLite reads them, the newest committed copy of each from the journal.
TEST(SqliteLeafPages, PagesInTheJournalAreReadFromThere) {
    const store_test::ProcessFolder folder("leaf_pages_wal");
    const fs::path& dir = folder.path;
    const std::string path = (dir / "m.sqlite").string();
    SqliteDb db;
    ASSERT_TRUE(db.open(path).isOk());
    ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                        "CREATE TABLE m (id INTEGER PRIMARY KEY, t TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                        " WHERE i < 300) INSERT INTO m SELECT i, 'old ' || i FROM n;"
                        "PRAGMA wal_checkpoint(TRUNCATE);"
                        "UPDATE m SET t = 'new ' || id WHERE id <= 100;"
                        "WITH RECURSIVE n(i) AS (SELECT 301 UNION ALL SELECT i + 1 FROM n"
                        " WHERE i < 600) INSERT INTO m SELECT i, 'added ' || i FROM n;")
                    .isOk());
    const std::string copy = (dir / "copy.sqlite").string();
    fs::copy_file(path, copy);
    fs::copy_file(path + "-wal", copy + "-wal");
    const std::string bare = (dir / "bare.sqlite").string();
    fs::copy_file(path, bare);
    auto rowsOf = [](const std::string& file) {
        std::map<int64_t, std::string> out;
        auto pages = SqliteLeafPages::openFile(file);
        if (!pages) return out;
        for (uint32_t n = 2; n <= pages->layout().pageCount; ++n) {
            if (pages->layout().freePages.count(n)) continue;
            for (const SqliteLeafRow& row : pages->rowsOf(n))
                if (row.values.size() == 2 && row.values[1].kind == SqliteValue::Kind::Text)
                    out[row.rowId] = row.values[1].bytes;
        }
        return out;
    };
    const auto withJournal = rowsOf(copy);
    ASSERT_EQ(withJournal.size(), 600u);
    for (const auto& [id, text] : withJournal) {
        const char* kind = id <= 100 ? "new " : id <= 300 ? "old " : "added ";
        EXPECT_EQ(text, kind + std::to_string(id));
    }
    // The file alone holds what was written before the journal.
    const auto alone = rowsOf(bare);
    ASSERT_EQ(alone.size(), 300u);
    EXPECT_EQ(alone.at(1), "old 1");

    // A journal of another version than SQLite writes (its checksums made again) gives no
    // frames, as SQLite reads none of it.
    std::string wal = store_test::bytesOf(copy + "-wal");
    auto source = [&wal](uint64_t offset, size_t size, std::string& out) {
        if (offset > wal.size() || size > wal.size() - offset) return false;
        out.assign(wal, size_t(offset), size);
        return true;
    };
    auto be32 = [&wal](size_t at) {
        return uint32_t(uint8_t(wal[at])) << 24 | uint32_t(uint8_t(wal[at + 1])) << 16 |
               uint32_t(uint8_t(wal[at + 2])) << 8 | uint8_t(wal[at + 3]);
    };
    auto put32 = [&wal](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) wal[at + size_t(i)] = char(v >> (24 - 8 * i));
    };
    // The header's checksum and every frame's, going on from it, as SQLite makes them.
    auto resum = [&] {
        const bool bigEndian = be32(0) & 1;
        const uint32_t pageSize = be32(8);
        uint32_t s0 = 0, s1 = 0;
        auto sum = [&](size_t from, size_t size) {
            for (size_t i = from; i < from + size; i += 8) {
                s0 += (bigEndian ? be32(i) : __builtin_bswap32(be32(i))) + s1;
                s1 += (bigEndian ? be32(i + 4) : __builtin_bswap32(be32(i + 4))) + s0;
            }
        };
        sum(0, 24);
        put32(24, s0);
        put32(28, s1);
        for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
            sum(at, 8);
            sum(at + 24, pageSize);
            put32(at + 16, s0);
            put32(at + 20, s1);
        }
    };
    const size_t frames = SqliteLeafPages::journalPages(wal.size(), source).frames.size();
    ASSERT_GT(frames, 0u);
    resum();
    EXPECT_EQ(SqliteLeafPages::journalPages(wal.size(), source).frames.size(), frames);
    put32(4, 3007001);
    resum();
    EXPECT_TRUE(SqliteLeafPages::journalPages(wal.size(), source).empty());
    db.close();
}
