// The layout of a SQLite file found from its bytes (real files of page sizes 512 to 65536, with
// and without bytes reserved at the end of each page): the header taken at its word where the
// pages bear it out, the pages' own layout where it lies about them or is gone, the free list as
// far as it reads, nothing of a file that is none; every read within the file, a bounded number
// of them, made as a probe's.
#include "core/store/SqliteFileLayout.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/store/SqliteDb.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace file_layout_test {

using store_test::be32;
using store_test::put16;
using store_test::put32;

struct Geometry {
    uint32_t pageSize;
    uint32_t reserved;
};

std::string nameOf(const ::testing::TestParamInfo<Geometry>& info) {
    return std::to_string(info.param.pageSize) + "_" + std::to_string(info.param.reserved);
}

// What a read of the layout asked of the bytes it was given.
struct Reads {
    size_t count = 0;
    size_t pastTheEnd = 0;  // reads asked past the bytes
    size_t outsideAProbe = 0;
};

// The layout of `bytes`, counting the reads.
std::optional<SqliteFileLayout> layoutOf(const std::string& bytes, Reads* reads = nullptr) {
    Reads none;
    Reads& r = reads ? *reads : none;
    const SqliteByteSource source = [&](uint64_t offset, size_t size, std::string& out) {
        ++r.count;
        if (!SqliteLayoutProbe::underWay()) ++r.outsideAProbe;
        if (offset > bytes.size() || size > bytes.size() - offset) {
            ++r.pastTheEnd;
            return false;
        }
        out.assign(bytes, size_t(offset), size);
        return true;
    };
    auto layout = SqliteFileLayout::of(bytes.size(), source);
    EXPECT_FALSE(SqliteLayoutProbe::underWay());
    return layout;
}

class SqliteFileLayoutTest : public ::testing::TestWithParam<Geometry> {
  protected:
    void SetUp() override {
        const Geometry g = GetParam();
        folder_ = store_test::emptyFolder(store_test::processFolder(
            "file_layout", std::to_string(g.pageSize) + "_" + std::to_string(g.reserved)));
        const std::string made = (folder_ / "made.sqlite").string();
        const std::string path = (folder_ / "file.sqlite").string();
        {
            SqliteDb db;
            ASSERT_TRUE(db.open(made).isOk());
            ASSERT_TRUE(db.exec(("PRAGMA page_size = " + std::to_string(g.pageSize) +
                                 "; CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT);"
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                                 " WHERE i < 2000) INSERT INTO t SELECT i, CASE WHEN i % 97 = 0"
                                 " THEN printf('%2500d', i) ELSE printf('row %d %.*c', i, i % 80,"
                                 " '.') END FROM n;")
                                    .c_str())
                            .isOk());
            int reserve = int(g.reserved);
            ASSERT_EQ(
                sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve),
                SQLITE_OK);
            ASSERT_TRUE(db.exec(("VACUUM INTO '" + path + "'").c_str()).isOk());
        }
        {
            // Rows deleted: pages on the free list.
            SqliteDb db;
            ASSERT_TRUE(db.open(path).isOk());
            ASSERT_TRUE(db.exec("DELETE FROM t WHERE id BETWEEN 300 AND 1500").isOk());
            freePages_ = int(store_test::valueOf(path, "PRAGMA freelist_count"));
            ASSERT_EQ(store_test::valueOf(path, "PRAGMA page_size"), int64_t(g.pageSize));
        }
        bytes_ = store_test::bytesOf(path);
        ASSERT_EQ(bytes_.size() % g.pageSize, 0u);
        ASSERT_EQ(uint8_t(bytes_[20]), g.reserved);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::string bytes_;
    int freePages_ = 0;
};

// The file as it is, and its header or its size changed: the layout its pages have is found every
// time, and says whether the header was taken and what it said.
TEST_P(SqliteFileLayoutTest, ThePagesLayoutIsFoundWhateverTheHeaderSays) {
    const Geometry g = GetParam();
    const uint32_t usable = g.pageSize - g.reserved;
    const uint32_t pages = uint32_t(bytes_.size() / g.pageSize);
    const uint32_t otherSize = g.pageSize == 65536 ? 512 : g.pageSize * 2;
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        bool fromHeader;
        uint32_t headerPageSize, headerReserved;  // what the layout says the header said
        uint32_t pageCount;
        bool freeList;  // whether the free list is known
    } cases[] = {
        {"as it is", [](std::string&) {}, true, g.pageSize, g.reserved, pages, true},
        {"its header gone", [](std::string& b) { std::fill_n(b.begin(), 100, '\0'); }, false, 0, 0,
         pages, false},
        {"its header says 65536-byte pages", [](std::string& b) { put16(b, 16, 1); },
         g.pageSize == 65536, 65536, g.reserved, pages, true},
        {"its header says pages of another size",
         [&](std::string& b) { put16(b, 16, otherSize == 65536 ? 1 : otherSize); }, false,
         otherSize, g.reserved, pages, true},
        {"its header says 16 bytes more are reserved",
         [&](std::string& b) { b[20] = char(g.reserved + 16); }, false, g.pageSize, g.reserved + 16,
         pages, true},
        {"its last page cut in half", [&](std::string& b) { b.resize(b.size() - g.pageSize / 2); },
         true, g.pageSize, g.reserved, pages - 1, true},
        {"extended by a hole to 8 times its size",
         [](std::string& b) { b.resize(b.size() * 8, '\0'); }, true, g.pageSize, g.reserved,
         pages * 8, true},
        {"its header gone, extended by a hole to 64 times its size",
         [](std::string& b) {
             std::fill_n(b.begin(), 100, '\0');
             b.resize(b.size() * 64, '\0');
         },
         false, 0, 0, pages * 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = bytes_;
        c.change(bytes);
        Reads reads;
        const auto layout = layoutOf(bytes, &reads);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->pageSize, g.pageSize);
        EXPECT_EQ(layout->usableSize, usable);
        EXPECT_EQ(layout->pageCount, c.pageCount);
        EXPECT_EQ(layout->fromHeader, c.fromHeader);
        EXPECT_EQ(layout->headerPageSize, c.headerPageSize);
        EXPECT_EQ(layout->headerReserved, c.headerReserved);
        if (c.pageCount < pages) {
            // The free pages that are gone with the end of the file are not among them.
            EXPECT_LE(layout->freePages.size(), size_t(freePages_));
            EXPECT_FALSE(layout->freePages.count(pages));
        } else {
            EXPECT_EQ(layout->freePages.size(), c.freeList ? size_t(freePages_) : 0u);
        }
        EXPECT_EQ(reads.pastTheEnd, 0u);
        EXPECT_EQ(reads.outsideAProbe, 0u);
        // The header, the pages looked at of each of the 8 page sizes (256 at most), those of the
        // header's checked (257 at most), and the free list's trunk pages.
        EXPECT_LE(reads.count, 1 + 8 * 256 + 257 + size_t(freePages_));
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, SqliteFileLayoutTest,
                         ::testing::Values(Geometry{512, 0}, Geometry{1024, 8}, Geometry{4096, 0},
                                           Geometry{4096, 32}, Geometry{65536, 0},
                                           Geometry{65536, 24}),
                         nameOf);

// The free list is followed as far as it reads: a trunk page that names itself, or a first trunk
// past the file's end, ends it.
TEST_P(SqliteFileLayoutTest, TheFreeListIsFollowedAsFarAsItReads) {
    const Geometry g = GetParam();
    const uint32_t firstTrunk = be32(bytes_, 32);
    if (firstTrunk == 0) GTEST_SKIP() << "no free page";
    const uint32_t pages = uint32_t(bytes_.size() / g.pageSize);
    std::string looping = bytes_;
    put32(looping, size_t(firstTrunk - 1) * g.pageSize, firstTrunk);  // the next trunk: itself
    const auto loop = layoutOf(looping);
    ASSERT_TRUE(loop);
    EXPECT_TRUE(loop->freePages.count(firstTrunk));
    EXPECT_LE(loop->freePages.size(), size_t(freePages_));
    std::string past = bytes_;
    put32(past, 32, pages + 1);
    const auto beyond = layoutOf(past);
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->freePages.empty());
}

// What shows no SQLite file gives no layout: nothing, a few bytes, text, zeros, noise. A header
// that reads as SQLite's over pages that show nothing is taken at its word: nothing says
// otherwise.
TEST(SqliteFileLayout, WhatShowsNoSQLiteFileGivesNone) {
    const struct {
        const char* name;
        std::string bytes;
    } none[] = {
        {"nothing", ""},
        {"a few bytes", "SQLite format 3"},
        {"text", std::string(10000, 'a')},
        {"zeros", std::string(1 << 20, '\0')},
        {"noise", store_test::randomBytes(1 << 20, 5)},
    };
    for (const auto& c : none) {
        SCOPED_TRACE(c.name);
        Reads reads;
        EXPECT_FALSE(layoutOf(c.bytes, &reads));
        EXPECT_EQ(reads.pastTheEnd, 0u);
    }
    std::string header(100, '\0');
    header.replace(0, 16, std::string("SQLite format 3\0", 16));
    put16(header, 16, 4096);
    const auto said = layoutOf(header + store_test::randomBytes(4096 * 16 - 100, 9));
    ASSERT_TRUE(said);
    EXPECT_EQ(said->pageSize, 4096u);
    EXPECT_EQ(said->usableSize, 4096u);
    EXPECT_TRUE(said->fromHeader);
    EXPECT_EQ(said->pageCount, 16u);
}

}  // namespace file_layout_test
