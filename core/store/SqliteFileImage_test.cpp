// The image of a damaged file read while it is not what it was: reads that fail (EIO, from a
// reader put where the file is read) or come short are bytes that cannot be read, never a signal;
// a file truncated, overwritten by another (as cp does) or grown while it is salvaged, and its
// journal cut, in a child process, so that a signal fails the test and not the test binary; the
// rows of the pages that still read are carried. A journal that is a link, a FIFO or a folder is
// left out, and the identity of a path is that of the file opening it reaches.
#include "core/store/SqliteFileImage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteSalvage.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace file_image_test {

using store_test::bytesOf;
using store_test::contentOf;
using store_test::kOwner;
using store_test::messageOf;
using store_test::roomOf;
using store_test::writeBytes;

constexpr int kMessages = 3000;
constexpr size_t kPage = 4096;

// A reader that fails (EIO) every read touching the blocks of `failing` (byte ranges of the file)
// and counts the reads it was asked for.
class FailingReader : public SqliteFileImage::Reader {
  public:
    FailingReader(std::unique_ptr<SqliteFileImage::Reader> plain,
                  std::vector<std::pair<uint64_t, uint64_t>> failing, size_t* asked)
        : plain_(std::move(plain)), failing_(std::move(failing)), asked_(asked) {}
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        if (asked_) ++*asked_;
        for (const auto& [begin, end] : failing_) {
            if (offset < end && begin < offset + length) {
                errno = EIO;
                return -1;
            }
        }
        return plain_->readAt(offset, out, length);
    }

  private:
    std::unique_ptr<SqliteFileImage::Reader> plain_;
    std::vector<std::pair<uint64_t, uint64_t>> failing_;
    size_t* asked_;
};

// The image of `path` whose file reads fail on the pages `pages` (numbered from 1).
std::shared_ptr<const SqliteFileImage> failingOn(const std::string& path,
                                                 const std::set<int>& pages,
                                                 size_t* asked = nullptr) {
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    for (int p : pages) ranges.push_back({uint64_t(p - 1) * kPage, uint64_t(p) * kPage});
    auto image = SqliteFileImage::open(
        path,
        [&](std::unique_ptr<SqliteFileImage::Reader> plain,
            bool journal) -> std::unique_ptr<SqliteFileImage::Reader> {
            if (journal) return plain;
            return std::make_unique<FailingReader>(std::move(plain), ranges, asked);
        });
    EXPECT_TRUE(image.isOk());
    return image.isOk() ? image.value() : nullptr;
}

class FileImageTest : public store_test::StoreFolderTest<FileImageTest> {
  public:
    static constexpr const char* kFolder = "file_image";

  protected:
    static void SetUpTestSuite() {
        StoreFolderTest::SetUpTestSuite();
        ASSERT_NO_FATAL_FAILURE(store_test::writeStore(pristine_, 0, kMessages));
        ASSERT_FALSE(fs::exists(pristine_ + "-wal"));
        std::vector<store_test::MessagePage> pages;
        ASSERT_NO_FATAL_FAILURE(store_test::readMessagePages(pristine_, pages));
        for (const store_test::MessagePage& p : pages) {
            if (p.type == "leaf") leaves_[p.page] = p.cells;
            if (p.type == "internal") inner_.insert(p.page);
        }
        pages_ = int(fs::file_size(pristine_) / kPage);
    }

    void SetUp() override {
        StoreFolderTest::SetUp();
        damaged_ = path_ + ".damaged.carry";
        into_ = (work_ / "into.sqlite").string();
    }

    // The messages of the store at `path`: how many, and whether each is one stored, unchanged
    // (-1 when one is not).
    static int messagesIn(const std::string& path) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return -1;
        }
        sqlite3_stmt* s = nullptr;
        int n = 0;
        if (sqlite3_prepare_v2(db, "SELECT id, content, roomid FROM user_privateMessage", -1, &s,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                const int i = sqlite3_column_int(s, 0) - 1;
                const char* content = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                const char* room = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                if (!content || contentOf(i) != content || !room || roomOf(i) != room) {
                    n = -1;
                    break;
                }
                ++n;
            }
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    static SalvageOptions options() {
        SalvageOptions o;
        o.tables = MessageSchema::ownTables();
        return o;
    }

    static int rowsOn(const std::set<int>& pages) {
        int n = 0;
        for (int p : pages) n += leaves_.count(p) ? leaves_.at(p) : 0;
        return n;
    }

    static inline std::map<int, int> leaves_;  // the messages' leaf pages: rows on each
    static inline std::set<int> inner_;        // the messages' inner pages
    static inline int pages_ = 0;
    std::string damaged_, into_;
};

// Bytes that cannot be read: a read that fails is reported, and asked of the file once, also
// after its block would have been let go; a file cut short after it was opened reads short; one
// grown is read as far as it went when opened. A file whose reads keep failing is read no more.
TEST_F(FileImageTest, BytesThatCannotBeReadAreReportedSo) {
    fs::copy_file(pristine_, damaged_);
    size_t asked = 0;
    auto image = failingOn(damaged_, {3}, &asked);
    ASSERT_TRUE(image);
    const std::string pristine = bytesOf(pristine_);
    std::string out;
    EXPECT_TRUE(image->read(kPage, kPage, out));
    EXPECT_EQ(out, pristine.substr(kPage, kPage));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(image->read(2 * kPage, kPage, out));
        EXPECT_FALSE(image->read(2 * kPage + 100, 10, out));
        std::string page(kPage, 'x');
        EXPECT_FALSE(image->copy(2 * kPage, page.data(), kPage));
    }
    EXPECT_EQ(asked, 2u);  // pages 2 and 3, once each
    EXPECT_EQ(image->failedBlocks(), 1u);
    EXPECT_TRUE(image->read(3 * kPage, kPage, out));

    // Cut to its first page: what went reads short, the rest as it was. Then grown: read as far
    // as it went when it was opened.
    fs::resize_file(damaged_, kPage);
    EXPECT_FALSE(image->read(uint64_t(pages_ - 1) * kPage, kPage, out));
    EXPECT_TRUE(image->read(0, 100, out));
    EXPECT_EQ(out, pristine.substr(0, 100));
    fs::resize_file(damaged_, pristine.size() * 2);
    EXPECT_EQ(image->size(), pristine.size());
    EXPECT_FALSE(image->read(pristine.size(), 1, out));
    // More blocks read than the cache keeps: the failed block is still not asked again.
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < pages_; ++p) (void)image->read(uint64_t(p) * kPage, kPage, out);
    const size_t before = asked;
    EXPECT_FALSE(image->read(2 * kPage, kPage, out));
    EXPECT_EQ(asked, before);
    EXPECT_EQ(image->failedBlocks(), 1u);

    // A storage whose every read fails (a file of more blocks than are kept): it is asked a
    // bounded number of times, however often it is read.
    const std::string big = (work_ / "big").string();
    const int blocks = 2 * int(SqliteFileImage::kKeptBlocks);
    writeBytes(big, std::string(size_t(blocks) * kPage, '\0'));
    std::set<int> all;
    for (int p = 1; p <= blocks; ++p) all.insert(p);
    size_t failing = 0;
    auto broken = failingOn(big, all, &failing);
    ASSERT_TRUE(broken);
    int read = 0;
    for (int round = 0; round < 3; ++round)
        for (int p = 0; p < blocks; ++p) read += broken->read(uint64_t(p) * kPage, kPage, out);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(failing, size_t(SqliteFileImage::kMaxFailedBlocks));
}

// The blocks read are kept up to kKeptBlocks, and the one used least lately goes first: a block
// read again while it is kept is not asked of the file, one let go is asked again.
TEST_F(FileImageTest, TheCacheKeepsItsBoundOfBlocksLettingTheLeastLatelyUsedGo) {
    const std::string file = (work_ / "blocks").string();
    const uint64_t kept = SqliteFileImage::kKeptBlocks;
    writeBytes(file, store_test::randomBytes(size_t(kept + 1) * SqliteFileImage::kBlockBytes, 7));
    size_t asked = 0;
    auto image = store_test::imageFailingOn(
        file, [](uint64_t) { return false; }, &asked);
    ASSERT_TRUE(image);
    std::string out;
    auto readBlock = [&](uint64_t b) {
        const size_t before = asked;
        EXPECT_TRUE(image->read(b * SqliteFileImage::kBlockBytes, 16, out));
        return asked - before;  // how many reads of the file it took
    };
    for (uint64_t b = 0; b < kept; ++b) ASSERT_EQ(readBlock(b), 1u) << "block " << b;
    EXPECT_EQ(readBlock(0), 0u);     // kept; now the latest used, block 1 the least lately
    EXPECT_EQ(readBlock(kept), 1u);  // one more than the cache keeps: block 1 goes
    EXPECT_EQ(readBlock(0), 0u);
    EXPECT_EQ(readBlock(2), 0u);
    EXPECT_EQ(readBlock(1), 1u);
    // Read through over and over, one block more than the bound: every block is asked each time.
    size_t again = 0;
    for (int round = 0; round < 3; ++round)
        for (uint64_t b = 0; b <= kept; ++b) {
            const size_t n = readBlock(b);
            if (round > 0) again += n;  // the first round leaves the cache as the rounds after
        }
    EXPECT_EQ(again, 2 * (kept + 1));
    EXPECT_EQ(image->bytesAsked(), (4 * (kept + 1) + 4) * 16);
}

// When a storage that fails is given up: once kMaxFailedBlocks blocks failed and no fewer read.
// Every block failing: after kMaxFailedBlocks. One in 16: never, whatever the file's size. The
// file read well up to its middle, then failing: once as many failed as read. The failures of a
// probe of the file's layout count for nothing: it is given up kMaxFailedBlocks failures after
// it. A block is asked once however often it is read, and failedBlocks() counts the distinct ones.
TEST_F(FileImageTest, AStorageThatFailsIsGivenUpOnlyOnceItFailsAsMuchAsItReads) {
    const uint64_t blocks = 16 * (SqliteFileImage::kMaxFailedBlocks + 64);
    const std::string file = (work_ / "sparse").string();
    writeBytes(file, "");
    fs::resize_file(file, blocks * SqliteFileImage::kBlockBytes);  // zeros, read at once
    const uint64_t half = blocks / 2;
    struct Case {
        const char* name;
        std::function<bool(uint64_t)> fails;
        bool probeFirst;
        size_t failedAsked;  // failed reads asked of the file in all
        size_t readable;     // blocks that read the first time through
    } cases[] = {
        {"every block", [](uint64_t) { return true; }, false, SqliteFileImage::kMaxFailedBlocks, 0},
        {"one in 16", [](uint64_t b) { return b % 16 == 5; }, false, size_t(blocks / 16),
         size_t(blocks - blocks / 16)},
        {"from the middle on", [&](uint64_t b) { return b >= half; }, false, size_t(half),
         size_t(half)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t asked = 0, failed = 0;
        auto image = store_test::imageFailingOn(file, c.fails, &asked, &failed);
        ASSERT_TRUE(image);
        std::string out;
        size_t read = 0;
        for (uint64_t b = 0; b < blocks; ++b)
            read += image->read(b * SqliteFileImage::kBlockBytes, 100, out);
        EXPECT_EQ(read, c.readable);
        for (int round = 0; round < 2; ++round)
            for (uint64_t b = 0; b < blocks; ++b)
                (void)image->read(b * SqliteFileImage::kBlockBytes, 100, out);
        EXPECT_EQ(failed, c.failedAsked);
        EXPECT_EQ(image->failedBlocks(), c.failedAsked);
    }
    // Every block failing, its layout probed first (all its pages looked at fail): the probe
    // leaves the count of failures where it was.
    size_t failed = 0;
    auto image = store_test::imageFailingOn(
        file, [](uint64_t) { return true; }, nullptr, &failed);
    ASSERT_TRUE(image);
    EXPECT_FALSE(SqliteFileLayout::of(image->size(), image->source()));
    const size_t byProbe = failed;
    ASSERT_GT(byProbe, SqliteFileImage::kMaxFailedBlocks);
    std::string out;
    for (uint64_t b = 0; b < blocks; ++b)
        (void)image->read(b * SqliteFileImage::kBlockBytes, 1, out);
    EXPECT_EQ(failed, byProbe + SqliteFileImage::kMaxFailedBlocks);
    EXPECT_EQ(image->failedBlocks(), failed);
}

// Read errors on some pages (EIO from the reader): the rows of every other page are carried,
// whichever page fails: a leaf, the table's root, the schema page with the header, or one page
// in ten.
TEST_F(FileImageTest, TheRowsOfThePagesThatReadAreCarriedPastReadErrors) {
    fs::copy_file(pristine_, damaged_);
    std::set<int> tenth;
    for (int p = 2; p <= pages_; p += 10) tenth.insert(p);
    const int aLeaf = std::next(leaves_.begin(), int(leaves_.size() / 2))->first;
    struct Case {
        const char* name;
        std::set<int> pages;
    } cases[] = {
        {"a leaf in the middle", {aLeaf}},
        {"the messages' root", {*inner_.begin()}},
        {"the schema page and the header", {1}},
        {"one page in ten", tenth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = failingOn(damaged_, c.pages);
        ASSERT_TRUE(image);
        ASSERT_NO_FATAL_FAILURE(store_test::salvageInto(image, into_));
        const int kept = messagesIn(into_);
        EXPECT_EQ(kept, kMessages - rowsOn(c.pages));
        std::cout << "[ read errors ] " << c.name << ": " << kept << " of " << kMessages
                  << " rows kept (" << kMessages - rowsOn(c.pages) << " off the failing pages)\n";
    }
}

// What a child's salvage came to: how it ended (its exit code, or the signal that ended it).
struct ChildEnd {
    bool exited = false;
    int code = 0;
    int signal = 0;
};

ChildEnd runInChild(const std::function<int()>& work) {
    const auto status = store_test::statusOfChild([&] { _exit(work()); });
    if (!status) return {};
    if (WIFSIGNALED(*status)) return {false, 0, WTERMSIG(*status)};
    return {WIFEXITED(*status), WIFEXITED(*status) ? WEXITSTATUS(*status) : 0, 0};
}

// The damaged file changed while it is salvaged, by another process as it were: cut to nothing,
// cut to half, another file copied over it, grown, its journal cut; early in the read of its
// tables or while its leaf pages are read (its schema page scribbled). The salvage runs in a
// child: it ends normally, every row it carried is one stored, unchanged, the store takes a
// message after, and a file cut to half keeps the rows of the half that is left.
TEST_F(FileImageTest, AFileChangedWhileItIsSalvagedEndsNoStart) {
    const std::string other = (work_ / "other.txt").string();
    writeBytes(other, std::string(10000, 'o'));
    const uint64_t size = fs::file_size(pristine_);
    std::set<int> secondHalf;
    for (int p = int(size / 2 / kPage) + 1; p <= pages_; ++p) secondHalf.insert(p);
    // Rows in the journal: the file's pages, then the rows added since in the journal.
    const std::string inJournal = (work_ / "journal.sqlite").string();
    {
        fs::copy_file(pristine_, inJournal);
        SqliteDb db;
        ASSERT_TRUE(db.open(inJournal).isOk());
        ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").isOk());
        ASSERT_TRUE(db.exec("UPDATE user_privateMessage SET type = 0 WHERE id % 7 = 0").isOk());
        fs::copy_file(inJournal, inJournal + ".copy");
        fs::copy_file(inJournal + "-wal", inJournal + ".copy-wal");
    }
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        int atLeast;  // rows kept at least
        bool journal = false;
    } cases[] = {
        {"cut to nothing", [](const std::string& f) { fs::resize_file(f, 0); }, 0},
        {"cut to half", [&](const std::string& f) { fs::resize_file(f, size / 2); },
         kMessages - rowsOn(secondHalf)},
        {"another file copied over it",
         [&](const std::string& f) {
             // As cp does it: the same file, emptied and written anew.
             const int fd = ::open(f.c_str(), O_WRONLY | O_TRUNC);
             const std::string bytes = bytesOf(other);
             if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) _exit(13);
             ::close(fd);
         },
         0},
        {"grown", [&](const std::string& f) { fs::resize_file(f, size * 3); }, kMessages},
        {"its journal cut", [](const std::string& f) { fs::resize_file(f + "-wal", 0); }, 0, true},
    };
    for (const Case& c : cases) {
        for (bool schemaGone : {false, true}) {
            for (size_t at : {size_t(3), size_t(60)}) {
                SCOPED_TRACE(std::string(c.name) + (schemaGone ? ", schema gone" : "") +
                             ", at ask " + std::to_string(at));
                fs::remove(damaged_);
                fs::remove(damaged_ + "-wal");
                fs::remove(into_);
                fs::copy_file(c.journal ? inJournal + ".copy" : pristine_, damaged_);
                if (c.journal) fs::copy_file(inJournal + ".copy-wal", damaged_ + "-wal");
                if (schemaGone) store_test::overwrite(damaged_, 0, std::string(kPage, '\x5a'));
                const ChildEnd end = runInChild([&] {
                    SqliteDb into;
                    if (into.open(into_).isError() || MessageSchema::migrate(into).isError())
                        return 10;
                    SalvageOptions o = options();
                    size_t asked = 0;
                    o.stop = [&] {
                        if (++asked == at) c.change(damaged_);
                        return false;
                    };
                    (void)salvageRows(damaged_, into, o);
                    if (asked < at) return 11;  // the change was never made
                    return into.exec("INSERT INTO user_privateMessage (content) VALUES ('after')")
                                   .isOk()
                               ? 0
                               : 12;
                });
                EXPECT_TRUE(end.exited)
                    << "ended by signal " << end.signal << " (" << strsignal(end.signal) << ")";
                EXPECT_EQ(end.code, 0);
                SqliteDb check;
                ASSERT_TRUE(check.open(into_).isOk());
                ASSERT_TRUE(
                    check.exec("DELETE FROM user_privateMessage WHERE content = 'after'").isOk());
                check.close();
                const int kept = messagesIn(into_);
                EXPECT_GE(kept, c.atLeast);
                std::cout << "[ changed while read ] " << c.name
                          << (schemaGone ? ", schema gone" : "") << ", at ask " << at << ": "
                          << (end.exited ? "exited" : "killed by a signal") << ", " << kept
                          << " of " << kMessages << " rows kept\n";
            }
        }
    }
}

// A journal that is not a regular file is left out, and nothing waits on it: a link (to a
// journal whose frames would read, or to the live store's), a FIFO (whose open would wait for a
// writer), a folder. The file alone is read: its rows, none of the journal's. The open runs in a
// child that an alarm ends, so that a wait fails the test.
TEST_F(FileImageTest, AJournalThatIsALinkAFifoOrAFolderIsLeftOut) {
    // The file as it was before its last writes, which are in the journal.
    const std::string live = (work_ / "live.sqlite").string();
    SqliteDb db;
    ASSERT_NO_FATAL_FAILURE(store_test::openJournalled(db, live));
    ASSERT_TRUE(db.exec("PRAGMA wal_checkpoint(TRUNCATE);"
                        "INSERT INTO user_privateMessage (userid, isSend, createTime, content,"
                        " selfId, roomid, type, ownerId)"
                        " VALUES ('77', '1', '1700000000000', 'in the file', '5', '7', 0, 0);"
                        "PRAGMA wal_checkpoint(TRUNCATE);"
                        "INSERT INTO user_privateMessage (userid, isSend, createTime, content,"
                        " selfId, roomid, type, ownerId)"
                        " VALUES ('77', '1', '1700000000001', 'in the journal', '5', '7', 0, 0);")
                    .isOk());
    const std::string journal = (work_ / "journal-elsewhere").string();
    fs::copy_file(live, damaged_);
    fs::copy_file(live + "-wal", journal);
    {
        // The journal read as a regular file beside it: the row is there.
        fs::copy_file(journal, damaged_ + "-wal");
        auto image = SqliteFileImage::open(damaged_);
        ASSERT_TRUE(image.isOk());
        EXPECT_TRUE(image.value()->hasJournal());
        fs::remove(damaged_ + "-wal");
    }
    struct Case {
        const char* name;
        std::function<void(const std::string&)> place;
    } cases[] = {
        {"a link to a journal", [&](const std::string& at) { fs::create_symlink(journal, at); }},
        {"a link to the live store's journal",
         [&](const std::string& at) { fs::create_symlink(live + "-wal", at); }},
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& at) { fs::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(damaged_ + "-wal");
        fs::remove(into_);
        c.place(damaged_ + "-wal");
        const ChildEnd end = runInChild([&] {
            alarm(20);
            auto image = SqliteFileImage::open(damaged_);
            if (image.isError()) return 10;
            if (image.value()->hasJournal() || image.value()->size() != fs::file_size(damaged_))
                return 11;
            SqliteDb into;
            if (into.open(into_).isError() || MessageSchema::migrate(into).isError()) return 12;
            return salvageRows(image.value(), into, options()).isOk() ? 0 : 13;
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, 0);
        SqliteDb into;
        ASSERT_TRUE(into.open(into_).isOk());
        SqliteStatement s =
            into.prepare("SELECT group_concat(content, '|') FROM user_privateMessage");
        ASSERT_TRUE(s.step().isOk());
        EXPECT_EQ(s.columnText(0), "in the file");
        // What the link names is as it was.
        EXPECT_TRUE(fs::is_regular_file(journal));
    }
}

// The identity of a path is that of the file opening it reaches, as SQLite reaches it: through
// a link to the file. So the store at a path that is a link to a damaged file's name is known for
// the store itself, and that file is neither carried into itself nor renamed from under it.
TEST_F(FileImageTest, TheIdentityOfAPathIsThatOfTheFileItReaches) {
    const std::string file = (work_ / "file").string();
    writeBytes(file, "bytes");
    fs::create_symlink(file, work_ / "link");
    fs::create_symlink(work_ / "missing", work_ / "dangling");
    const auto direct = SqliteFileImage::identityOf(file);
    ASSERT_TRUE(direct);
    EXPECT_EQ(SqliteFileImage::identityOf((work_ / "link").string()), direct);
    EXPECT_FALSE(SqliteFileImage::identityOf((work_ / "dangling").string()));
    EXPECT_FALSE(SqliteFileImage::identityOf((work_ / "missing").string()));

    // The store's path a link to the name of a damaged file waiting (the store's file).
    const std::string store = (work_ / "userMessage.sqlite").string();
    fs::copy_file(pristine_, damaged_);
    fs::create_symlink(damaged_, store);
    for (int start = 0; start < 2; ++start) {
        auto db = wines_model::createAtPath(store);
        EXPECT_EQ(db->getTalkUser(kOwner).size(), 25u);
        EXPECT_TRUE(db->insertOnePrivateMessage(messageOf(kMessages + start), kOwner));
    }
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_TRUE(fs::is_regular_file(damaged_));
    EXPECT_FALSE(fs::exists(work_ / "userMessage.sqlite.damaged"));
    EXPECT_EQ(messagesIn(damaged_), kMessages + 2);
}

}  // namespace file_image_test
