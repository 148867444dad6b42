// The write-ahead journal beside a damaged store, read as SQLite reads it or left out: another
// database's journal placed beside it (of the same page size, with or without its first page, or
// of another page size) is left out and every row of the file is carried; the file's own journal
// is read; and the frames of a transaction that never committed (the process died in it, its
// pages spilled into the journal) are never read. Real files, carried through salvageRows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "core/store/SqliteFileImage.h"
#include "core/store/SqliteSalvage.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace journal_image_test {

using store_test::be32;
using store_test::insertMessages;
using store_test::put32;

constexpr int kMessages = 2000;

// The frames of a write-ahead journal: all of them, those up to the first whose salts are not the
// header's, the last of those that ends a commit (its number from 1; 0: none) and where it lies.
struct FrameCount {
    size_t frames = 0;
    size_t salted = 0;
    size_t lastCommit = 0;
    size_t lastCommitAt = 0;
};
FrameCount framesOf(const std::string& wal) {
    FrameCount n;
    if (wal.size() < 32) return n;
    const uint32_t pageSize = be32(wal, 8);
    bool salted = true;
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        ++n.frames;
        salted = salted && wal.compare(at + 8, 8, wal, 16, 8) == 0;
        if (!salted) continue;
        ++n.salted;
        if (be32(wal, at + 4) != 0) {
            n.lastCommit = n.frames;
            n.lastCommitAt = at;
        }
    }
    return n;
}

class JournalImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = store_test::emptyFolder(
            store_test::processFolder("journal_image", store_test::testName()));
        damaged_ = (folder_ / "userMessage.sqlite.damaged.carry").string();
        into_ = (folder_ / "into.sqlite").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The rows of the image carried into a new store of the app's schema: what it holds of
    // messages 0 .. count - 1.
    store_test::RowCensus carried(const std::shared_ptr<const SqliteFileImage>& image, int count) {
        EXPECT_NO_FATAL_FAILURE(store_test::salvageInto(image, into_));
        return store_test::rowCensusOf(into_, 0, count).value_or(store_test::RowCensus{-1, 0, 0});
    }

    // Another program's database in write-ahead journal mode, of `pageSize` bytes a page, left as
    // a process that died leaves it; its journal's bytes. `firstPageToo`: the journal holds
    // page 1 (its table made in it); else only a later change of rows on another page.
    std::string foreignJournal(uint32_t pageSize, bool firstPageToo) {
        const std::string path = (folder_ / "foreign.sqlite").string();
        fs::remove(path);
        fs::remove(path + "-wal");
        SqliteDb db;
        EXPECT_TRUE(db.open(path).isOk());
        EXPECT_TRUE(db.exec(("PRAGMA page_size = " + std::to_string(pageSize) +
                             "; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;")
                                .c_str())
                        .isOk());
        const char* make =
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT, made INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
            " INSERT INTO notes SELECT i, 'note ' || i, 'a body of some length', i FROM n;";
        EXPECT_TRUE(db.exec(make).isOk());
        if (!firstPageToo) {
            EXPECT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE);"
                                "UPDATE notes SET made = made + 1 WHERE id = 1;")
                            .isOk());
        }
        std::string wal = store_test::bytesOf(path + "-wal");
        EXPECT_GT(framesOf(wal).frames, 0u);
        return wal;
    }

    fs::path folder_;
    std::string damaged_, into_;
};

// A store of ours beside the journal of another database: the file is read without it, whatever
// the journal holds (its own first page and schema, none, pages of another size); the store's own
// journal beside it is read, with the rows it holds.
TEST_F(JournalImageTest, AJournalThatIsNotTheFilesOwnIsLeftOut) {
    const std::string pristine = (folder_ / "pristine.sqlite").string();
    ASSERT_NO_FATAL_FAILURE(store_test::writeStore(pristine, 0, kMessages));
    ASSERT_FALSE(fs::exists(pristine + "-wal"));
    ASSERT_EQ(store_test::valueOf(pristine, "PRAGMA page_size"), 4096);
    // The store's own journal: 100 messages more, in it.
    const std::string live = (folder_ / "live.sqlite").string();
    std::string ownWal;
    {
        fs::copy_file(pristine, live);
        SqliteDb db;
        ASSERT_TRUE(db.open(live).isOk());
        ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").isOk());
        ASSERT_NO_FATAL_FAILURE(insertMessages(db, kMessages, 100));
        ownWal = store_test::bytesOf(live + "-wal");
        fs::copy_file(live, live + ".as-left");
    }
    struct Case {
        const char* name;
        std::string wal;
        std::string file;
        bool read;  // whether the journal is read
        int rows;   // the messages carried
    } cases[] = {
        {"another database's, of the same page size, its schema in it", foreignJournal(4096, true),
         pristine, false, kMessages},
        {"another database's, of the same page size, without its first page",
         foreignJournal(4096, false), pristine, false, kMessages},
        {"another database's, of 1024-byte pages", foreignJournal(1024, true), pristine, false,
         kMessages},
        {"its own", ownWal, live + ".as-left", true, kMessages + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(damaged_);
        fs::copy_file(c.file, damaged_);
        store_test::writeBytes(damaged_ + "-wal", c.wal);
        auto opened = SqliteFileImage::open(damaged_);
        ASSERT_TRUE(opened.isOk());
        const auto& image = opened.value();
        EXPECT_EQ(image->hasJournal(), c.read);
        if (!c.read) {
            EXPECT_EQ(image->size(), fs::file_size(damaged_));
        }
        const store_test::RowCensus rows = carried(image, kMessages + 100);
        EXPECT_EQ(rows.kept, c.rows);
        EXPECT_EQ(rows.doubled, 0);
        EXPECT_EQ(rows.foreign, 0);
        std::cout << "[ journal ] " << c.name << ": " << (image->hasJournal() ? "read" : "left out")
                  << ", " << rows.kept << " of " << c.rows << " rows carried\n";
    }
}

// A process that died in the middle of a transaction leaves its pages in the journal, in frames
// no commit ends: pages SQLite spilled there when its cache was full, or all of them but the last,
// the commit frame never written. They are never read: the image holds what the last commit
// left, page for page as SQLite reads the same files, and the carry holds the committed rows.
TEST_F(JournalImageTest, TheFramesOfATransactionThatNeverCommittedAreNeverRead) {
    struct Case {
        const char* name;
        bool spilled;  // else: the transaction's frames written, its commit frame cut off
    } cases[] = {{"its pages spilled into the journal", true},
                 {"the journal cut before its commit frame", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string live = (folder_ / "live.sqlite").string();
        for (const std::string& f : {live, live + "-wal", damaged_, damaged_ + "-wal"})
            fs::remove(f);
        SqliteDb db;
        // Messages 0 .. 999 in the file, 1000 .. 1499 committed in the journal.
        ASSERT_NO_FATAL_FAILURE(store_test::openJournalled(db, live, 1000, 500));
        // The transaction that never ends as it should.
        if (c.spilled) {
            ASSERT_TRUE(db.exec("PRAGMA cache_size = 1; PRAGMA cache_spill = 1").isOk());
        }
        ASSERT_TRUE(db.exec("BEGIN").isOk());
        ASSERT_NO_FATAL_FAILURE(insertMessages(db, 1500, 2000));
        if (!c.spilled) {
            ASSERT_TRUE(db.exec("COMMIT").isOk());
        }
        // As the process left them when it died.
        fs::copy_file(live, damaged_);
        std::string wal = store_test::bytesOf(live + "-wal");
        if (c.spilled) {
            ASSERT_TRUE(db.exec("ROLLBACK").isOk());
        }
        db.close();
        FrameCount frames = framesOf(wal);
        if (!c.spilled) {
            wal.resize(frames.lastCommitAt);
            frames = framesOf(wal);
            ASSERT_GT(frames.salted, frames.lastCommit + 20);
        }
        ASSERT_GT(frames.lastCommit, 0u);
        ASSERT_GT(frames.frames, frames.lastCommit);
        store_test::writeBytes(damaged_ + "-wal", wal);

        auto opened = SqliteFileImage::open(damaged_);
        ASSERT_TRUE(opened.isOk());
        const auto& image = opened.value();
        EXPECT_TRUE(image->hasJournal());
        // SQLite reading a copy of the same files, its journal then written into the file.
        const std::string copy = (folder_ / "copy.sqlite").string();
        fs::remove(copy);
        fs::copy_file(damaged_, copy);
        store_test::writeBytes(copy + "-wal", wal);
        {
            SqliteDb check;
            ASSERT_TRUE(check.open(copy).isOk());
            ASSERT_TRUE(check.exec("PRAGMA wal_checkpoint(TRUNCATE)").isOk());
        }
        ASSERT_EQ(store_test::valueOf(copy, "SELECT count(*) FROM user_privateMessage"), 1500);
        const std::string checkpointed = store_test::bytesOf(copy);
        std::string bytes;
        ASSERT_TRUE(image->read(0, size_t(image->size()), bytes));
        ASSERT_EQ(bytes.size(), checkpointed.size());
        const size_t page = 4096;
        for (size_t at = 0; at < bytes.size(); at += page)
            EXPECT_EQ(bytes.compare(at, page, checkpointed, at, page), 0)
                << "page " << at / page + 1;

        const store_test::RowCensus rows = carried(image, 3500);
        EXPECT_EQ(rows.kept, 1500);
        EXPECT_EQ(rows.doubled, 0);
        EXPECT_EQ(rows.foreign, 0);
        std::cout << "[ journal ] " << c.name << " (" << frames.frames - frames.lastCommit
                  << " frames past the last commit, " << frames.salted - frames.lastCommit
                  << " of them salted as the journal): " << rows.kept << " rows carried\n";
    }
}

// A journal whose last commit names a page far past the ends of both files and says the file
// has that many pages: the image holds no more pages than the two files could (the file's and
// the journal's), and the carry reads it within that, keeping the rows of the pages it holds.
TEST_F(JournalImageTest, AJournalNamingAPageFarPastTheFilesHoldsNoMoreThanTheyDo) {
    const std::string live = (folder_ / "live.sqlite").string();
    SqliteDb db;
    ASSERT_NO_FATAL_FAILURE(store_test::openJournalled(db, live, 1000, 300));
    fs::copy_file(live, damaged_);
    std::string wal = store_test::bytesOf(live + "-wal");
    db.close();
    const FrameCount frames = framesOf(wal);
    ASSERT_GT(frames.lastCommit, 0u);
    const uint32_t far = 0x7ffffff0;
    put32(wal, frames.lastCommitAt, far);
    put32(wal, frames.lastCommitAt + 4, far);
    store_test::resumJournal(wal);
    store_test::writeBytes(damaged_ + "-wal", wal);

    auto opened = SqliteFileImage::open(damaged_);
    ASSERT_TRUE(opened.isOk());
    const auto& image = opened.value();
    EXPECT_TRUE(image->hasJournal());
    EXPECT_LE(image->size(), fs::file_size(damaged_) + wal.size());
    const store_test::RowCensus rows = carried(image, 1300);
    EXPECT_GE(rows.kept, 1000);
    EXPECT_EQ(rows.doubled, 0);
    EXPECT_EQ(rows.foreign, 0);
    std::cout << "[ journal ] its last commit names page " << far << ": the image " << image->size()
              << " bytes, " << rows.kept << " of 1300 rows carried\n";
}

}  // namespace journal_image_test
