// The note of the salvages under way, with the real store on real files and real deaths (a forked
// start killed by SIGKILL): a start killed in a salvage leaves its record, and the next start goes
// on with the carry (a kill is not a crash); a start that dies opening a file counts it, and after
// three such starts the file is set aside and kept, the others carried; a file that cannot be set
// aside keeps its record while another is carried; a file that fails to open leaves no record.
// Notes found that are not as the store writes them (junk, huge, a link, a FIFO, a folder, a
// record of ours with a key the store does not hold) are no notes: they set nothing aside, and
// the carry goes on (a folder at the note's name among them).
#include "core/store/SalvageNote.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "core/store/DamagedCarry.h"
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

// A reader of a damaged file that ends the process at its first read (a fault met in the file).
class DyingReader : public SqliteFileImage::Reader {
  public:
    ssize_t readAt(uint64_t, char*, size_t) override {
        ::kill(::getpid(), SIGKILL);
        return -1;
    }
};
// A reader of a damaged file that stops the process (SIGSTOP) at its n-th read, for its parent to
// kill it there.
class PausingReader : public SqliteFileImage::Reader {
  public:
    PausingReader(std::unique_ptr<SqliteFileImage::Reader> plain, int n)
        : plain_(std::move(plain)), left_(n) {}
    ssize_t readAt(uint64_t offset, char* out, size_t length) override {
        if (--left_ == 0) ::raise(SIGSTOP);
        return plain_->readAt(offset, out, length);
    }

  private:
    std::unique_ptr<SqliteFileImage::Reader> plain_;
    int left_;
};
// A reader whose every read fails (EIO).
class FailingReader : public SqliteFileImage::Reader {
  public:
    ssize_t readAt(uint64_t, char*, size_t) override {
        errno = EIO;
        return -1;
    }
};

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
        DamagedCarry::settings() = {};
        work_ = dir_ / store_test::testName();
        fresh();
    }
    void TearDown() override {
        platform::QuitRequest::clear();
        DamagedCarry::settings() = {};
    }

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

    // A start: the store opened by its first read and its carry done, then a message stored.
    // What it logged.
    std::vector<std::string> start(int fresh = kMessages + 7) {
        platform::LogCapture logs;
        auto db = wines_model::createAtPath(path_);
        (void)db->getTalkUser(kOwner);
        store_test::carryAll(*db);
        EXPECT_TRUE(db->insertOnePrivateMessage(messageOf(fresh), kOwner));
        return logs.lines();
    }

    // A start in a child process whose reads of damaged files end it at once (SIGKILL): true
    // when it died so.
    bool startThatDies() {
        const auto status = store_test::statusOfChild(
            [&] {
                DamagedCarry::settings().readerWrap = [](std::unique_ptr<SqliteFileImage::Reader>,
                                                         bool) {
                    return std::unique_ptr<SqliteFileImage::Reader>(new DyingReader);
                };
                store_test::startOn(path_);
            },
            0);
        return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
    }

    // The stored messages of 0 .. kMessages - 1 (unchanged), each counted once.
    int kept() const {
        const auto c = store_test::rowCensusOf(path_, 0, kMessages);
        return c ? c->kept : 0;
    }
    int doubled() const {
        const auto c = store_test::rowCensusOf(path_, 0, kMessages);
        return c ? c->doubled : 0;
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

// Starts killed in the middle of a salvage (SIGKILL: the user, the system's memory killer): the
// child stops itself at a read of the damaged file, and is killed there, with its record written.
// The next start carries the file, whole, and takes the record away: a kill is not a crash.
// (Kills in the middle of the carry's steps: wines_model_resume_test.)
TEST_F(SalvageNoteTest, AStartKilledInASalvageIsFollowedByOneThatCarriesTheFile) {
    {
        auto db = wines_model::createAtPath(path_);
        ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(kMessages), kOwner));
    }
    fs::copy_file(older_, path_ + ".damaged.carry");
    for (int reads : {1, 10}) {
        SCOPED_TRACE(std::to_string(reads) + " reads");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DamagedCarry::settings().readerWrap =
                [reads](std::unique_ptr<SqliteFileImage::Reader> plain, bool) {
                    return std::unique_ptr<SqliteFileImage::Reader>(
                        new PausingReader(std::move(plain), reads));
                };
            store_test::startOn(path_);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        EXPECT_TRUE(fs::is_regular_file(note_));
        ::kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));
    }
    const auto next = start();
    EXPECT_FALSE(logged(next, "set aside"));
    EXPECT_FALSE(logged(next, "passed by"));
    EXPECT_EQ(damagedNames(), std::set<std::string>{"userMessage.sqlite.damaged"});
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_EQ(kept(), kMessages / 2);
    EXPECT_EQ(doubled(), 0);
    std::cout << "[ note ] two starts killed in a salvage: the next start carried " << kept()
              << " of " << kMessages / 2 << " rows, none twice\n";
}

// A file whose opening ends the app (a fault met in it): each start that dies so is counted; the
// start after the third sets it aside and carries the other file; later starts try it no more,
// and a store damaged later is numbered past it and carried.
TEST_F(SalvageNoteTest, AFileWhoseOpeningKeepsEndingTheAppIsSetAsideAfterThreeStarts) {
    placeDamaged();
    const std::string newer = bytesOf(path_ + ".damaged.1.carry");
    for (unsigned i = 1; i <= DamagedCarry::kTries; ++i) {
        SCOPED_TRACE("death " + std::to_string(i));
        ASSERT_TRUE(startThatDies());
        const auto records = SalvageNote(path_).records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].opens, i);
        EXPECT_EQ(records[0].name, "userMessage.sqlite.damaged.1.carry");
        EXPECT_TRUE(fs::exists(path_ + ".damaged.1.carry"));
    }
    const auto next = start();
    EXPECT_TRUE(logged(next, "set aside"));
    EXPECT_EQ(damagedNames(), (std::set<std::string>{"userMessage.sqlite.damaged",
                                                     "userMessage.sqlite.damaged.1.failed"}));
    EXPECT_EQ(bytesOf(path_ + ".damaged.1.failed"), newer);
    EXPECT_EQ(kept(), kMessages / 2);  // the older file's
    EXPECT_FALSE(fs::exists(note_));

    // The start after: nothing is tried.
    const auto after = start(kMessages + 8);
    EXPECT_FALSE(logged(after, "set aside"));
    EXPECT_FALSE(logged(after, "rows of the damaged file"));
    EXPECT_EQ(bytesOf(path_ + ".damaged.1.failed"), newer);

    // The store damaged later: moved aside under a name of its own, and carried.
    writeBytes(path_, "damaged later");
    fs::remove(path_ + "-wal");
    fs::remove(path_ + "-shm");
    (void)start(kMessages + 9);
    EXPECT_TRUE(damagedNames().count("userMessage.sqlite.damaged.2"));
    EXPECT_EQ(bytesOf(path_ + ".damaged.1.failed"), newer);
}

// Runs `start` in a child process with a mount namespace of its own in which the file `busy` is
// a mount point (bound onto itself), so that it cannot be renamed (EBUSY). The child's exit code,
// 77 when mounting was refused.
int startWithAFileThatCannotBeRenamed(const std::string& busy, const std::function<void()>& start) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) _exit(77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        if (::mount(busy.c_str(), busy.c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(77);
        start();
        ::umount2(busy.c_str(), MNT_DETACH);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

// A file the app died in three times as it was opened, which cannot be set aside (its name is
// busy), while the other waiting file is carried: its record is neither replaced by the other's
// nor removed when the other's carry ends, so the start after, when it can be, sets it aside
// without opening it again.
TEST_F(SalvageNoteTest, AFileThatCannotBeSetAsideKeepsItsRecordWhileAnotherIsCarried) {
    placeDamaged();
    for (unsigned i = 0; i < DamagedCarry::kTries; ++i) ASSERT_TRUE(startThatDies());
    const auto records = SalvageNote(path_).records();
    ASSERT_EQ(records.size(), 1u);
    const int code = startWithAFileThatCannotBeRenamed(path_ + ".damaged.1.carry", [&] {
        const auto lines = start();
        EXPECT_TRUE(logged(lines, "cannot be set aside"));
        EXPECT_EQ(kept(), kMessages / 2);  // the older file's
        EXPECT_EQ(SalvageNote(path_).records(), records);
        EXPECT_TRUE(fs::exists(path_ + ".damaged.1.carry"));
    });
    if (code == 77) GTEST_SKIP() << "no mount namespace here";
    ASSERT_EQ(code, 0);
    EXPECT_EQ(SalvageNote(path_).records(), records);
    // Its name free again: set aside at once, never opened (a reader that dies is not met).
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DamagedCarry::settings().readerWrap = [](std::unique_ptr<SqliteFileImage::Reader>, bool) {
            return std::unique_ptr<SqliteFileImage::Reader>(new DyingReader);
        };
        (void)start();
        _exit(fs::exists(path_ + ".damaged.1.failed") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_EQ(kept(), kMessages / 2);
    EXPECT_EQ(doubled(), 0);
}

// A file that fails to open (every read fails, or it shows nothing of a database) leaves no
// record behind: the start after does not count it as a death, and an earlier record of the
// file (two deaths opening it) stays as it was, not counted a third time.
TEST_F(SalvageNoteTest, AFileThatFailsToOpenLeavesNoRecord) {
    fs::copy_file(newer_, path_ + ".damaged.carry");
    DamagedCarry::settings().readerWrap = [](std::unique_ptr<SqliteFileImage::Reader>, bool) {
        return std::unique_ptr<SqliteFileImage::Reader>(new FailingReader);
    };
    (void)start();
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));  // waits for a read that works
    ASSERT_TRUE(startThatDies());
    ASSERT_TRUE(startThatDies());
    const auto twice = SalvageNote(path_).records();
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].opens, 2u);
    (void)start();  // reads fail again
    EXPECT_EQ(SalvageNote(path_).records(), twice);
    DamagedCarry::settings().readerWrap = nullptr;
    (void)start();
    EXPECT_EQ(damagedNames(), std::set<std::string>{"userMessage.sqlite.damaged"});
    EXPECT_EQ(kept(), kMessages / 2);
    EXPECT_FALSE(fs::exists(note_));

    // Nothing of a database in it.
    fresh();
    writeBytes(path_ + ".damaged.carry", std::string(20000, 'n'));
    (void)start();
    EXPECT_FALSE(fs::exists(note_));
    EXPECT_EQ(damagedNames(), std::set<std::string>{"userMessage.sqlite.damaged"});
}

// Notes that the store did not write as they are: none is taken for one. A record of ours in
// form naming the newer file with a key the store does not hold, or as many deaths as may be;
// damaged bytes; a valid note with megabytes after it; a link to a valid note; a FIFO; a folder.
// Every file is carried and nothing set aside; what was there is replaced by the store's own
// note while it works and gone after (a folder stays, and the carry goes on without a note).
TEST_F(SalvageNoteTest, ANoteThatIsNotTheStoresSetsNothingAside) {
    const std::set<std::string> carried = {"userMessage.sqlite.damaged",
                                           "userMessage.sqlite.damaged.1"};
    // A note as the store writes it, in another folder.
    const std::string elsewhere = (dir_ / "elsewhere").string() + ".salvaging";
    auto forged = [&] {
        const auto id = *SqliteFileImage::identityOf(path_ + ".damaged.1.carry");
        return SalvageNote::Record{
            id.device, id.inode, 12345, 9, 9, "open", "userMessage.sqlite.damaged.1.carry"};
    };
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool noteStays = false;
    } cases[] = {
        {"a record with a key the store does not hold",
         [&] { ASSERT_TRUE(SalvageNote(path_).write({forged()}, false).isOk()); }},
        {"damaged", [&] { writeBytes(note_, store_test::randomBytes(300, 3)); }},
        {"a valid note and megabytes after it",
         [&] {
             ASSERT_TRUE(SalvageNote(path_).write({forged()}, false).isOk());
             std::ofstream(note_, std::ios::app) << std::string(8 << 20, 'x');
         }},
        {"a link to a note",
         [&] {
             ASSERT_TRUE(
                 SalvageNote((dir_ / "elsewhere").string()).write({forged()}, false).isOk());
             fs::create_symlink(elsewhere, note_);
         }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(note_.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directories(note_ + "/inside"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        fs::remove(elsewhere);
        placeDamaged();
        c.plant();
        const std::string linked = fs::exists(elsewhere) ? bytesOf(elsewhere) : "";
        const auto first = start();
        EXPECT_FALSE(logged(first, "set aside"));
        EXPECT_FALSE(logged(first, "passed by"));
        EXPECT_EQ(damagedNames(), carried);
        EXPECT_EQ(kept(), kMessages);
        EXPECT_EQ(fs::exists(note_), c.noteStays);
        if (c.noteStays) {
            EXPECT_TRUE(fs::exists(note_ + "/inside"));
            EXPECT_TRUE(logged(first, "the carry goes on without it"));
        }
        if (!linked.empty()) {
            EXPECT_EQ(bytesOf(elsewhere), linked);
        }
        std::cout << "[ note ] " << c.name << ": " << kept() << " of " << kMessages
                  << " rows carried, nothing set aside\n";
    }
    fs::remove(elsewhere);
}

// A salvage that ends takes its record away however it ends: carried, nothing readable in the
// file, or a quit (the file then waits for the next start, its record gone, no death counted).
TEST_F(SalvageNoteTest, ASalvageThatEndsTakesItsRecordAway) {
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

// The note's own form: what it writes it reads back; what does not fit a record is refused;
// nothing to note removes it (a folder at its name is left, and said).
TEST(SalvageNoteForm, WhatItWritesItReadsBack) {
    const fs::path dir = store_test::emptyFolder(store_test::processFolder("salvage_note_form"));
    const SalvageNote note((dir / "db").string());
    const std::vector<SalvageNote::Record> two = {
        {1, 2, 3, 0, 1, "rows.1.200.0", "db.damaged.carry"},
        {18446744073709551615u, 5, 9223372036854775807u, 2, 3, "leaves.77.2",
         "db.damaged.12.carry"}};
    ASSERT_TRUE(note.write(two, true).isOk());
    EXPECT_EQ(note.records(), two);
    EXPECT_TRUE(note.write({{1, 2, 3, 0, 1, "has space", "db"}}, false).isError());
    EXPECT_TRUE(note.write({{1, 2, 3, 0, 1, "p", "a/b"}}, false).isError());
    EXPECT_TRUE(note.write({{1, 2, 3, 0, 1, "p", "a\nb"}}, false).isError());
    EXPECT_EQ(note.records(), two);
    ASSERT_TRUE(note.write({}, true).isOk());
    EXPECT_FALSE(fs::exists(note.path()));
    fs::create_directory(note.path());
    EXPECT_TRUE(note.write(two, false).isError());
    EXPECT_TRUE(note.write({}, false).isError());
    EXPECT_TRUE(fs::is_directory(note.path()));
    EXPECT_TRUE(note.records().empty());
    fs::remove_all(dir);
}

}  // namespace salvage_note_test
