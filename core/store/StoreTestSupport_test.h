// What the store's tests share: folders of the test process's own (and a fixture of a suite's
// folder and each test's), a child process run and waited for, a file's bytes read, written or
// overwritten in place, big-endian words in bytes and a write-ahead journal's checksums made
// again, the messages the tests store (message i: its time, text and room), a store of them on
// disk (through the store, or row by row as the app's statements write them, in write-ahead
// journal mode), a damaged file's rows carried into a new store, what a store on disk holds of
// them, reads of a damaged file that fail, and a start of the app on a store. Used by the
// store's tests only, on the test's thread.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteDb.h"
#include "core/store/SqliteFileImage.h"
#include "core/store/SqliteSalvage.h"
#include "core/store/wines_model.h"
#include "platform/foundation/RunLoop.h"

// A namespace of its own: the folder's tests are compiled in batches.
namespace store_test {

// --- Folders -----------------------------------------------------------------------------------

// "<name>_<pid>" (and "_<part>" when given) in the tests' temporary folder: of this process, as
// another run of the tests may be at work beside it.
inline std::filesystem::path processFolder(const std::string& name, const std::string& part = "") {
    return std::filesystem::path(::testing::TempDir()) /
           (name + "_" + std::to_string(::getpid()) + (part.empty() ? "" : "_" + part));
}

// `folder`, made empty: whatever was there removed.
inline std::filesystem::path emptyFolder(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The name of the test running.
inline std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// A folder of this process's own (processFolder), empty at first and removed when the test
// ends, however it ends.
struct ProcessFolder {
    explicit ProcessFolder(const std::string& name) : path(emptyFolder(processFolder(name))) {}
    ~ProcessFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;
    const std::filesystem::path path;
};

// A fixture of tests on the live store and the files beside it: a folder of the suite's own
// (processFolder: made empty as the suite begins, removed as it ends; `dir_`) with the path of a
// pristine store in it for the suite to write (`pristine_`), and in it a folder of each test's
// own (made empty as the test begins; `work_`) with the path of the live store (`path_`).
// `Suite`, the fixture deriving from it, names its folder (`Suite::kFolder`); a fixture of its
// own that sets up more calls these first.
template <class Suite>
class StoreFolderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = emptyFolder(processFolder(Suite::kFolder));
        pristine_ = (dir_ / "pristine.sqlite").string();
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    void SetUp() override {
        work_ = emptyFolder(dir_ / testName());
        path_ = (work_ / "userMessage.sqlite").string();
    }

    static inline std::filesystem::path dir_;
    static inline std::string pristine_;
    std::filesystem::path work_;
    std::string path_;
};

// --- Child processes ---------------------------------------------------------------------------

// Runs `run` in a child process (forked; it ends with _exit(exitCode) if `run` returns) and waits
// for it to end: its status as waitpid gives it; none when the fork or the wait failed.
inline std::optional<int> statusOfChild(const std::function<void()>& run, int exitCode = 3) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        run();
        ::_exit(exitCode);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return std::nullopt;
    return status;
}

// --- Bytes of files ----------------------------------------------------------------------------

inline std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file at `path` made to hold `bytes` alone.
inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// `bytes` written over the file at `path` from `offset` on; the rest of it stays as it was.
inline void overwrite(const std::string& path, size_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(offset));
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

// `size` bytes of noise, the same for the same seed.
inline std::string randomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

// --- Big-endian words and write-ahead journals ------------------------------------------------

inline uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}
inline void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
inline void put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// The checksums of a write-ahead journal's frames made again after a frame was changed, as
// SQLite makes them (so that the journal reads as whole).
inline void resumJournal(std::string& wal) {
    const bool bigEndian = be32(wal, 0) & 1;
    const uint32_t pageSize = be32(wal, 8);
    auto word = [&](size_t at) {
        const uint32_t v = be32(wal, at);
        return bigEndian ? v : __builtin_bswap32(v);
    };
    uint32_t s0 = be32(wal, 24), s1 = be32(wal, 28);
    auto sum = [&](size_t from, size_t size) {
        for (size_t i = from; i + 8 <= from + size; i += 8) {
            s0 += word(i) + s1;
            s1 += word(i + 4) + s0;
        }
    };
    for (size_t at = 32; at + 24 + pageSize <= wal.size(); at += 24 + pageSize) {
        sum(at, 8);
        sum(at + 24, pageSize);
        put32(wal, at + 16, s0);
        put32(wal, at + 20, s1);
    }
}

// --- The messages the tests store --------------------------------------------------------------

inline constexpr int64_t kFirstTime = 1700000000000;
inline const std::string kOwner = "5";

inline constexpr int kRooms = 25;  // the rooms the messages are spread over

inline std::string roomOf(int i) {
    return std::to_string(1000 + i % kRooms);
}
inline std::string contentOf(int i) {
    return "message " + std::to_string(i) + ": 今天的行情怎么看？ a message of ordinary length";
}
// Message i, received in its room at kFirstTime + i.
inline PrivateData messageOf(int i) {
    PrivateData r;
    r.userid = "77";
    r.issend = "1";
    r.isvoice = "1";
    r.roomId = roomOf(i);
    r.createTime = std::to_string(kFirstTime + i);
    r.content = contentOf(i);
    return r;
}

// A store at `path` of messages from .. from + count - 1 as `make` makes them (stored for
// kOwner, in one transaction) and groups 1 .. `groups` ("group <n>"), closed.
inline void writeStore(const std::string& path, int from, int count, int groups = 0,
                       PrivateData (*make)(int) = messageOf) {
    auto db = wines_model::createAtPath(path);
    ASSERT_TRUE(db->inTransaction([&] {
        for (int i = from; i < from + count; ++i)
            if (!db->insertOnePrivateMessage(make(i), kOwner)) return false;
        return true;
    }));
    for (int g = 1; g <= groups; ++g) {
        GroupInfo info;
        info.GroupId = g;
        info.GroupName = "group " + std::to_string(g);
        info.Type = 8;
        ASSERT_TRUE(db->insertOneGroupInfo(info));
    }
}

// Stores rows of messages from .. from + count - 1 into `table` (of the messages' shape), one
// statement each as the app's are: message i's time and room, the text `text(i)` and, when `id`
// is given, the id `id(i)` (else the one SQLite hands out).
inline void insertMessages(SqliteDb& db, int from, int count,
                           const std::string& table = "user_privateMessage",
                           const std::function<int64_t(int)>& id = nullptr,
                           const std::function<std::string(int)>& text = contentOf) {
    const int first = id ? 2 : 1;  // the parameter of the time
    SqliteStatement s = db.prepare(("INSERT INTO " + table + " (" + (id ? "id, " : "") +
                                    "userid, isSend, createTime, content, isVoice, selfId,"
                                    " roomid, type, ownerId) VALUES (" +
                                    (id ? "?, " : "") + "'77', '1', ?, ?, '1', '5', ?, 0, 0)")
                                       .c_str());
    for (int i = from; i < from + count; ++i) {
        if (id) s.bindInt(1, id(i));
        s.bindText(first, std::to_string(kFirstTime + i));
        s.bindText(first + 1, text(i));
        s.bindText(first + 2, roomOf(i));
        ASSERT_TRUE(s.step().isOk());
        s.reset();
    }
}

// A new store of the app's schema at `path` (none there before), open in `db` in write-ahead
// journal mode that never writes the journal into the file by itself.
inline void openJournalled(SqliteDb& db, const std::string& path) {
    ASSERT_TRUE(db.open(path).isOk());
    ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;").isOk());
    ASSERT_TRUE(MessageSchema::migrate(db).isOk());
}

// The same, then messages 0 .. inFile - 1 in one transaction written into the file, and
// inFile .. inFile + inJournal - 1 in another, committed in the journal alone.
inline void openJournalled(SqliteDb& db, const std::string& path, int inFile, int inJournal) {
    ASSERT_NO_FATAL_FAILURE(openJournalled(db, path));
    ASSERT_TRUE(db.exec("BEGIN").isOk());
    ASSERT_NO_FATAL_FAILURE(insertMessages(db, 0, inFile));
    ASSERT_TRUE(db.exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);").isOk());
    ASSERT_TRUE(db.exec("BEGIN").isOk());
    ASSERT_NO_FATAL_FAILURE(insertMessages(db, inFile, inJournal));
    ASSERT_TRUE(db.exec("COMMIT").isOk());
}

// --- A damaged file's rows salvaged into a new store -------------------------------------------

// The rows of the damaged file `from` (its path, or its image) carried by salvageRows into a new
// store of the app's schema at `into` (what was there removed), the app's own tables; closed.
template <class From>
void salvageInto(const From& from, const std::string& into) {
    std::filesystem::remove(into);
    SqliteDb db;
    ASSERT_TRUE(db.open(into).isOk());
    ASSERT_TRUE(MessageSchema::migrate(db).isOk());
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    auto carried = salvageRows(from, db, options);
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
}

// --- What a store on disk holds ----------------------------------------------------------------

// The first answer of a query on the store at `path` (read-only), as an integer; -1 when none.
inline int64_t valueOf(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return value;
}

// What a store holds of messages from .. from + count - 1: those found unchanged (their time,
// text and room; kept), rows of them more than once (doubled), rows that are none of them
// (foreign).
struct RowCensus {
    int kept = 0;
    int doubled = 0;
    int foreign = 0;
};
// The census of the store at `path` (read-only); none when it does not open.
inline std::optional<RowCensus> rowCensusOf(const std::string& path, int from, int count) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    RowCensus c;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT createTime, content, roomid, count(*) FROM user_privateMessage"
                       " GROUP BY createTime, content, roomid",
                       -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        const char* time = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        const char* content = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        const char* room = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
        const int n = sqlite3_column_int(s, 3);
        const int64_t i = time ? std::atoll(time) - kFirstTime : -1;
        if (i >= from && i < from + count && content && contentOf(int(i)) == content && room &&
            roomOf(int(i)) == room) {
            ++c.kept;
            c.doubled += n - 1;
        } else {
            c.foreign += n;
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return c;
}

// A page of the messages' table, as SQLite's page statistics tell.
struct MessagePage {
    int page = 0;
    int cells = 0;
    std::string type;  // "internal", "leaf" or "overflow"
};
// The pages of the messages' table in the store at `path` into `out`, in B-tree order (the
// leaves in the order of their row ids).
inline void readMessagePages(const std::string& path, std::vector<MessagePage>& out) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT pageno, ncell, pagetype FROM dbstat WHERE name ="
                                 " 'user_privateMessage' ORDER BY path",
                                 -1, &s, nullptr),
              SQLITE_OK);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.push_back({sqlite3_column_int(s, 0), sqlite3_column_int(s, 1),
                       reinterpret_cast<const char*>(sqlite3_column_text(s, 2))});
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- Reads that fail (the damaged file's image) ------------------------------------------------

// A reader of a damaged file's image that fails (EIO) every read touching a block of
// SqliteFileImage::kBlockBytes for which `fails(block)` holds, and counts the reads it is asked
// for (`asked`, when given) and those that failed (`failed`).
class FailingBlocksReader : public SqliteFileImage::Reader {
  public:
    FailingBlocksReader(std::unique_ptr<SqliteFileImage::Reader> plain,
                        std::function<bool(uint64_t block)> fails, size_t* asked, size_t* failed)
        : plain_(std::move(plain)), fails_(std::move(fails)), asked_(asked), failed_(failed) {}
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        if (asked_) ++*asked_;
        const uint64_t block = SqliteFileImage::kBlockBytes;
        for (uint64_t b = offset / block; length > 0 && b <= (offset + length - 1) / block; ++b) {
            if (fails_(b)) {
                if (failed_) ++*failed_;
                errno = EIO;
                return -1;
            }
        }
        return plain_->readAt(offset, out, length);
    }

  private:
    std::unique_ptr<SqliteFileImage::Reader> plain_;
    std::function<bool(uint64_t)> fails_;
    size_t* asked_;
    size_t* failed_;
};

// The image of the file at `path` (its journal read as it is) whose reads fail on the blocks for
// which `fails` holds; null when it does not open.
inline std::shared_ptr<const SqliteFileImage> imageFailingOn(
    const std::string& path, std::function<bool(uint64_t block)> fails, size_t* asked = nullptr,
    size_t* failed = nullptr) {
    auto image = SqliteFileImage::open(
        path,
        [&](std::unique_ptr<SqliteFileImage::Reader> plain,
            bool journal) -> std::unique_ptr<SqliteFileImage::Reader> {
            if (journal) return plain;
            return std::make_unique<FailingBlocksReader>(std::move(plain), fails, asked, failed);
        });
    return image.isOk() ? image.value() : nullptr;
}

// --- The carry of damaged files' rows ----------------------------------------------------------

// Turns the main run loop until `db` carries no more rows of damaged files (its steps run at the
// loop's turns).
inline void carryAll(wines_model& db) {
    if (!db.carrying()) return;
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return !db.carrying(); },
                                                   std::chrono::minutes(5)));
}

// A start of the app on the store at `path`: the store opened by its first read (the owner's
// conversations), its carry of damaged files' rows done, then closed.
inline void startOn(const std::string& path) {
    auto db = wines_model::createAtPath(path);
    (void)db->getTalkUser(kOwner);
    carryAll(*db);
}

}  // namespace store_test
