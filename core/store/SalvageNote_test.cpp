// The note of a salvage that never ended, with the real store on real files: a start killed
// (SIGKILL) in the middle of a salvage leaves the note, and the next start sets that file aside,
// keeps it, does not carry it and opens with what the store has; the start after does not try it
// either. Notes found that are not as the store writes them (damaged, huge, a link, a FIFO, a
// folder) are read no further than their first bytes, never followed, and taken for no more than
// "a salvage did not end". A salvage that ends, however it ends (a quit among the ends), takes its
// note away.
#include "core/store/SalvageNote.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "core/store/MessageSchema.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/QuitRequest.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace salvage_note_test {

using store_test::bytesOf;
using store_test::contentOf;
using store_test::kFirstTime;
using store_test::kOwner;
using store_test::messageOf;
using store_test::writeBytes;
using store_test::writeStore;

constexpr int kMessages = 1000;

class SalvageNoteTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = store_test::emptyFolder(store_test::processFolder("salvage_note"));
        older_ = (dir_ / "older.sqlite").string();
        newer_ = (dir_ / "newer.sqlite").string();
        writeStore(older_, 0, kMessages / 2);
        writeStore(newer_, kMessages / 2, kMessages / 2);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        platform::QuitRequest::clear();
        work_ = dir_ / store_test::testName();
        fresh();
    }
    void TearDown() override { platform::QuitRequest::clear(); }

    void fresh() {
        store_test::emptyFolder(work_);
        path_ = (work_ / "userMessage.sqlite").string();
        note_ = path_ + ".salvaging";
    }

    // Two damaged files waiting: the older (messages 0..499), the newer (500..999).
    void placeDamaged() {
        fs::copy_file(older_, path_ + ".damaged.carry");
        fs::copy_file(newer_, path_ + ".damaged.1.carry");
    }

    // A start: the store opened by its first read, then a message stored. What it logged.
    std::vector<std::string> start(int fresh = kMessages + 7) {
        platform::LogCapture logs;
        auto db = wines_model::createAtPath(path_);
        (void)db->getTalkUser(kOwner);
        EXPECT_TRUE(db->insertOnePrivateMessage(messageOf(fresh), kOwner));
        return logs.lines();
    }

    // The stored messages of 0 .. kMessages - 1 (unchanged).
    int kept() const {
        sqlite3* db = nullptr;
        int n = 0;
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT createTime, content FROM user_privateMessage", -1, &s,
                               nullptr);
            while (s && sqlite3_step(s) == SQLITE_ROW) {
                const char* time = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                const char* content = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                const int64_t i = time ? std::atoll(time) - kFirstTime : -1;
                n += i >= 0 && i < kMessages && content && contentOf(int(i)) == content;
            }
            sqlite3_finalize(s);
        }
        sqlite3_close(db);
        return n;
    }

    // The names of the damaged files there.
    std::set<std::string> damagedNames() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(work_)) {
            const std::string name = e.path().filename().string();
            if (name.find(".damaged") != std::string::npos) out.insert(name);
        }
        return out;
    }

    static bool logged(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    static inline fs::path dir_;
    static inline std::string older_, newer_;
    fs::path work_;
    std::string path_, note_;
};

// Waits, with no time of its own, for the name `name` to appear in the folder watched by
// `watch` (an inotify descriptor); false after a minute without it.
bool waitForName(int watch, const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) return false;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        if (n <= 0) return false;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && name == e->name) return true;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
}

// A start killed in the middle of a salvage (SIGKILL, as a crash or the system ends it): the
// child's carry waits for a write lock that this process holds, so it is killed with its note
// written and its salvage under way, whatever the timing. The next start sets the file aside,
// keeps it as it was, carries none of it and opens with the message stored before; the start
// after does not try it again, and a file damaged later is numbered past it and carried.
TEST_F(SalvageNoteTest, ASalvageTheAppDiedInIsNotTriedAgain) {
    {
        auto db = wines_model::createAtPath(path_);
        ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kMessages), kOwner));
    }
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(path_).isOk());
        ASSERT_TRUE(db.exec(MessageSchema::kCarriedFileTable).isOk());
    }
    fs::copy_file(older_, path_ + ".damaged.carry");
    const std::string waiting = bytesOf(path_ + ".damaged.carry");

    SqliteDb lock;
    ASSERT_TRUE(lock.open(path_).isOk());
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE").isOk());
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, work_.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto db = wines_model::createAtPath(path_, std::chrono::seconds(120));
        (void)db->getTalkUser(kOwner);
        _exit(0);
    }
    const bool noted = waitForName(watch, fs::path(note_).filename().string());
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ::close(watch);
    lock.exec("ROLLBACK").ignore();
    lock.close();
    ASSERT_TRUE(noted) << "the salvage was never noted";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(fs::is_regular_file(note_));
    EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));

    auto begin = std::chrono::steady_clock::now();
    const auto next = start();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_TRUE(logged(next, "never ended"));
    EXPECT_EQ(damagedNames(), std::set<std::string>{"userMessage.sqlite.damaged.failed"});
    EXPECT_EQ(bytesOf(path_ + ".damaged.failed"), waiting);
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_EQ(kept(), 0);
    auto db = wines_model::createAtPath(path_);
    const auto before = db->getPrivateOnePerson(messageOf(kMessages).roomId.value(), kOwner);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]->content, contentOf(kMessages));
    db.reset();
    std::cout << "[ note ] a start killed in a salvage: the next start set the file aside, "
              << kept() << " of " << kMessages / 2 << " rows carried, start " << int(ms) << " ms\n";

    // The start after: nothing is tried.
    const auto after = start(kMessages + 8);
    EXPECT_FALSE(logged(after, "never ended"));
    EXPECT_FALSE(logged(after, "rows of the damaged file"));
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_EQ(bytesOf(path_ + ".damaged.failed"), waiting);

    // The store damaged later: moved aside under a name of its own, and carried.
    writeBytes(path_, "damaged later");
    fs::remove(path_ + "-wal");
    fs::remove(path_ + "-shm");
    (void)start(kMessages + 9);
    EXPECT_EQ(damagedNames(), (std::set<std::string>{"userMessage.sqlite.damaged.failed",
                                                     "userMessage.sqlite.damaged.1"}));
    EXPECT_EQ(bytesOf(path_ + ".damaged.failed"), waiting);
}

// Notes that the store did not write as they are: what each is taken to say. A note is found
// only at its name; one that names a waiting file (by its device and inode, else by its name)
// sets that one aside and the other is carried; one that names none sets none aside; one that
// cannot be read as a note (damaged bytes, a valid line with megabytes after it, a link, never
// followed, to a note naming one file, a FIFO, a folder) says only that a salvage did not end:
// every waiting file is set aside. No case blocks or removes a file, and the next start tries
// nothing again.
TEST_F(SalvageNoteTest, ANoteIsTakenForNoMoreThanThatASalvageDidNotEnd) {
    const std::set<std::string> both = {"userMessage.sqlite.damaged.failed",
                                        "userMessage.sqlite.damaged.1.failed"};
    const std::set<std::string> newerAside = {"userMessage.sqlite.damaged",
                                              "userMessage.sqlite.damaged.1.failed"};
    const std::set<std::string> none = {"userMessage.sqlite.damaged",
                                        "userMessage.sqlite.damaged.1"};
    // A note as the store writes it, in another folder.
    const std::string elsewhere = (dir_ / "elsewhere").string() + ".salvaging";
    auto newer = [&] { return path_ + ".damaged.1.carry"; };
    struct Case {
        const char* name;
        std::function<void()> plant;
        std::set<std::string> after;
        int kept;
        bool noteStays = false;
    } cases[] = {
        {"naming the newer file",
         [&] {
             ASSERT_TRUE(SalvageNote(path_)
                             .begin(*SqliteFileImage::identityOf(newer()),
                                    "userMessage.sqlite.damaged.1.carry")
                             .isOk());
         },
         newerAside, kMessages / 2},
        {"naming the newer file by its name alone",
         [&] {
             ASSERT_TRUE(SalvageNote(path_)
                             .begin({1, 2, 0, 0}, "userMessage.sqlite.damaged.1.carry")
                             .isOk());
         },
         newerAside, kMessages / 2},
        {"naming a file not there",
         [&] {
             ASSERT_TRUE(SalvageNote(path_)
                             .begin({1, 2, 0, 0}, "userMessage.sqlite.damaged.7.carry")
                             .isOk());
         },
         none, kMessages},
        {"damaged", [&] { writeBytes(note_, store_test::randomBytes(300, 3)); }, both, 0},
        {"a valid line and megabytes after it",
         [&] {
             ASSERT_TRUE(SalvageNote(path_)
                             .begin(*SqliteFileImage::identityOf(newer()),
                                    "userMessage.sqlite.damaged.1.carry")
                             .isOk());
             std::ofstream(note_, std::ios::app) << std::string(8 << 20, 'x');
         },
         both, 0},
        {"a link to a note naming the newer file",
         [&] {
             ASSERT_TRUE(SalvageNote((dir_ / "elsewhere").string())
                             .begin(*SqliteFileImage::identityOf(newer()),
                                    "userMessage.sqlite.damaged.1.carry")
                             .isOk());
             fs::create_symlink(elsewhere, note_);
         },
         both, 0},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(note_.c_str(), 0600), 0); }, both, 0},
        {"a folder", [&] { fs::create_directories(note_ + "/inside"); }, both, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        fs::remove(elsewhere);
        placeDamaged();
        c.plant();
        const std::string linked = fs::exists(elsewhere) ? bytesOf(elsewhere) : "";
        const auto first = start();
        EXPECT_EQ(damagedNames(), c.after);
        EXPECT_EQ(kept(), c.kept);
        EXPECT_EQ(fs::exists(note_), c.noteStays);
        if (c.noteStays) {
            EXPECT_TRUE(fs::exists(note_ + "/inside"));
        }
        if (!linked.empty()) {
            EXPECT_EQ(bytesOf(elsewhere), linked);
        }
        if (c.after.count("userMessage.sqlite.damaged.1.failed")) {
            EXPECT_EQ(bytesOf(path_ + ".damaged.1.failed"), bytesOf(newer_));
        }
        // The next start: nothing more is set aside, carried or removed.
        const auto second = start(kMessages + 8);
        EXPECT_FALSE(logged(second, "never ended"));
        EXPECT_FALSE(logged(second, "rows of the damaged file"));
        EXPECT_EQ(damagedNames(), c.after);
        EXPECT_EQ(kept(), c.kept);
        std::cout << "[ note ] " << c.name << ": " << c.after.size() << " files after, " << kept()
                  << " of " << kMessages << " rows carried\n";
    }
    fs::remove(elsewhere);
}

// A salvage that ends takes its note away however it ends: carried, nothing readable in the
// file, or a quit (the file then waits for the next start, its note gone).
TEST_F(SalvageNoteTest, ASalvageThatEndsTakesItsNoteAway) {
    struct Case {
        const char* name;
        std::function<void()> place;
        bool quit;
        std::set<std::string> after;
    } cases[] = {
        {"carried",
         [&] { fs::copy_file(older_, path_ + ".damaged.carry"); },
         false,
         {"userMessage.sqlite.damaged"}},
        {"nothing readable",
         [&] { writeBytes(path_ + ".damaged.carry", std::string(20000, 'n')); },
         false,
         {"userMessage.sqlite.damaged"}},
        {"a quit",
         [&] { fs::copy_file(older_, path_ + ".damaged.carry"); },
         true,
         {"userMessage.sqlite.damaged.carry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        c.place();
        if (c.quit) platform::QuitRequest::note();
        (void)start();
        platform::QuitRequest::clear();
        EXPECT_FALSE(fs::exists(note_));
        EXPECT_EQ(damagedNames(), c.after);
    }
    // The file that waited is carried at the next start.
    (void)start(kMessages + 8);
    EXPECT_EQ(damagedNames(), std::set<std::string>{"userMessage.sqlite.damaged"});
    EXPECT_EQ(kept(), kMessages / 2);
}

}  // namespace salvage_note_test
