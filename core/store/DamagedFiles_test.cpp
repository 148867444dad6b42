// The names of damaged files beside the message database: the number a file moved aside takes
// (after the highest taken; when the names after it would be longer than the folder allows, the
// lowest free one), what takes a number (a folder, a FIFO, a link, a journal left behind), and
// names this program never gives (a leading zero), which are never opened, renamed or removed.
// Then the real store beside the longest name the folder allows and beside such names.
#include "core/store/DamagedFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace damaged_names_test {

using store_test::bytesOf;
using store_test::kFirstTime;
using store_test::kOwner;

const std::string kStore = "userMessage.sqlite";

// The longest name of an entry the folder allows.
size_t longestNameIn(const fs::path& folder) {
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? size_t(longest) : 255;
}

std::string contentOf(int i) {
    return "message " + std::to_string(i) + ": 今天的行情怎么看？";
}

PrivateData messageOf(int i) {
    PrivateData r;
    r.userid = "77";
    r.issend = "1";
    r.isvoice = "1";
    r.roomId = std::to_string(1000 + i % 7);
    r.createTime = std::to_string(kFirstTime + i);
    r.content = contentOf(i);
    return r;
}

// A store of messages from .. from + count - 1 (of this file's), closed.
void writeStore(const std::string& path, int from, int count) {
    store_test::writeStore(path, from, count, 0, messageOf);
}

// The store's messages among from .. from + count - 1, each counted once.
int messagesIn(const std::string& path, int from, int count) {
    sqlite3* db = nullptr;
    int found = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT DISTINCT createTime, content FROM user_privateMessage", -1,
                           &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            const char* time = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const char* content = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            const int64_t i = time ? std::atoll(time) - kFirstTime : -1;
            found += i >= from && i < from + count && content && contentOf(int(i)) == content;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return found;
}

void scribbleHeader(const std::string& path) {
    store_test::overwrite(path, 0, std::string(100, '#'));
}

// An entry planted beside the store: a file (its bytes, its name), a folder, a FIFO or a link
// that leads nowhere.
struct Planted {
    std::string name;  // after "userMessage.sqlite"
    char kind = 'f';   // 'f' file, 'd' folder, 'p' FIFO, 'l' link
};

// What an entry is: its kind, its inode and a regular file's bytes.
struct Seen {
    char kind = '?';
    ino_t inode = 0;
    std::string bytes;
    bool operator==(const Seen&) const = default;
};

class DamagedNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = store_test::emptyFolder(
            store_test::processFolder("damaged_names", store_test::testName()));
        path_ = (dir_ / kStore).string();
        longest_ = longestNameIn(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A number of `digits` nines.
    static std::string nines(size_t digits) { return std::string(digits, '9'); }
    // The digits of the longest number "<store>.damaged.N" may have in the folder.
    size_t longestNumber() const { return longest_ - (kStore + ".damaged.").size(); }

    void plant(const Planted& p) {
        const std::string at = path_ + p.name;
        switch (p.kind) {
            case 'd':
                fs::create_directory(at);
                break;
            case 'p':
                ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
                break;
            case 'l':
                fs::create_symlink(dir_ / "nowhere", at);
                break;
            default:
                std::ofstream(at) << "planted as " << p.name.substr(0, 40) << "\n";
        }
    }
    Seen seen(const std::string& name) const {
        const std::string at = path_ + name;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) return {};
        Seen s;
        s.inode = st.st_ino;
        s.kind = S_ISREG(st.st_mode)    ? 'f'
                 : S_ISDIR(st.st_mode)  ? 'd'
                 : S_ISFIFO(st.st_mode) ? 'p'
                 : S_ISLNK(st.st_mode)  ? 'l'
                                        : '?';
        if (s.kind == 'f') s.bytes = bytesOf(at);
        return s;
    }
    // The folder emptied and `planted` planted in it: what each entry planted is, by its name.
    std::map<std::string, Seen> plantAfresh(const std::vector<Planted>& planted) {
        store_test::emptyFolder(dir_);
        for (const Planted& p : planted) plant(p);
        std::map<std::string, Seen> before;
        for (const Planted& p : planted) before[p.name] = seen(p.name);
        return before;
    }
    // Every entry of `before` still what it was.
    void expectAsBefore(const std::map<std::string, Seen>& before) const {
        for (const auto& [name, was] : before) EXPECT_EQ(seen(name), was) << name;
    }

    fs::path dir_;
    std::string path_;
    size_t longest_ = 255;
};

// Where the file and its journal go, whatever lies beside it; what lay there stays as it was.
TEST_F(DamagedNamesTest, AFileMovedAsideTakesTheNumberAfterTheHighestWhoseNamesFit) {
    const size_t n = longestNumber();
    // "<store>.damaged.N.carry-wal" is the longest name of a number: 10 more than ".damaged.N".
    const size_t lastFit = n - std::string(".carry-wal").size();
    struct Case {
        std::string what;
        std::vector<Planted> planted;
        std::string first, second;  // the names of the files moved aside, one after the other
    } cases[] = {
        {"nothing beside", {}, ".damaged.carry", ".damaged.1.carry"},
        {"after the highest, not in a gap",
         {{".damaged.2"}, {".damaged.5.carry"}},
         ".damaged.6.carry",
         ".damaged.7.carry"},
        {"a journal left behind takes its number",
         {{".damaged"}, {".damaged.1-shm"}, {".damaged.2.carry-wal"}},
         ".damaged.3.carry",
         ".damaged.4.carry"},
        {"a folder, a FIFO and a link take theirs",
         {{".damaged.carry", 'd'}, {".damaged.1", 'p'}, {".damaged.2.carry", 'l'}},
         ".damaged.3.carry",
         ".damaged.4.carry"},
        {"a leading zero is no number of ours",
         {{".damaged.01"}, {".damaged.01.carry"}, {".damaged.007"}, {".damaged.1x"}},
         ".damaged.carry",
         ".damaged.1.carry"},
        {"the longest name the folder allows",
         {{".damaged." + nines(n)}},
         ".damaged.carry",
         ".damaged.1.carry"},
        {"the longest name beside ours",
         {{".damaged"}, {".damaged.1"}, {".damaged." + nines(n)}},
         ".damaged.2.carry",
         ".damaged.3.carry"},
        {"the longest number whose names fit",
         {{".damaged." + nines(lastFit - 1)}},
         ".damaged.1" + std::string(lastFit - 1, '0') + ".carry",
         ".damaged.1" + std::string(lastFit - 2, '0') + "1.carry"},
        {"after the highest whose next fits",
         {{".damaged." + nines(lastFit)}, {".damaged.carry", 'd'}},
         ".damaged.1.carry",
         ".damaged.2.carry"},
        {"the numbers after it taken up to the longest",
         {{".damaged." + nines(lastFit - 1) + "8"}, {".damaged." + nines(lastFit) + "-wal"}},
         ".damaged.carry",
         ".damaged.1.carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<std::string, Seen> before = plantAfresh(c.planted);
        const DamagedFiles damaged(path_);
        for (const std::string& expected : {c.first, c.second}) {
            std::ofstream(path_) << "store " << expected << "\n";
            std::ofstream(path_ + "-wal") << "journal " << expected << "\n";
            auto moved = damaged.moveAside();
            ASSERT_TRUE(moved.isOk()) << moved.error().message();
            EXPECT_EQ(moved.value(), path_ + expected);
            EXPECT_EQ(bytesOf(path_ + expected), "store " + expected + "\n");
            EXPECT_EQ(bytesOf(path_ + expected + "-wal"), "journal " + expected + "\n");
            EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
            EXPECT_FALSE(fs::exists(fs::symlink_status(path_ + "-wal")));
        }
        expectAsBefore(before);
    }
}

// The tester's case: a file of the longest name the folder allows beside a store whose header
// is damaged. The store is moved aside, its rows carried, the new one reads and writes; and so
// again when it is damaged once more.
TEST_F(DamagedNamesTest, TheLongestNameBesideTheStoreDoesNotBlockIt) {
    const std::string longName = ".damaged." + nines(longestNumber());
    plant({longName});
    const Seen planted = seen(longName);
    int stored = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("damage " + std::to_string(round + 1));
        if (round == 0) writeStore(path_, 0, 300);
        scribbleHeader(path_);
        {
            auto db = wines_model::createAtPath(path_);
            (void)db->getTalkUser(kOwner);
            store_test::carryAll(*db);
            EXPECT_FALSE(db->getTalkUser(kOwner).empty());
            ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(300 + round), kOwner));
            const auto room =
                db->getPrivateOnePerson(messageOf(300 + round).roomId.value(), kOwner);
            ASSERT_FALSE(room.empty());
            EXPECT_EQ(room.back()->content, contentOf(300 + round));
        }
        stored = messagesIn(path_, 0, 302);
        EXPECT_EQ(stored, 301 + round);
        EXPECT_TRUE(fs::is_regular_file(path_ + (round == 0 ? ".damaged" : ".damaged.1")));
        EXPECT_EQ(seen(longName), planted);
    }
    std::cout << "[ names ] beside a " << longest_ << "-character name: " << stored << " of 302"
              << " messages kept after two damages\n";
}

// Names this program never gives (a leading zero, more after the number) beside a store damaged
// five times: never carried, renamed or removed, and the store's own files are numbered as if
// they were not there (the three newest kept).
TEST_F(DamagedNamesTest, NamesWithALeadingZeroAreNeverTouched) {
    writeStore((dir_ / "other.sqlite").string(), 1000, 50);
    fs::rename(dir_ / "other.sqlite", path_ + ".damaged.01.carry");
    plant({".damaged.02"});
    plant({".damaged.007.carry"});
    plant({".damaged.3x"});
    const std::vector<std::string> names = {".damaged.01.carry", ".damaged.02",
                                            ".damaged.007.carry", ".damaged.3x"};
    std::map<std::string, Seen> before;
    for (const std::string& name : names) before[name] = seen(name);
    for (int i = 0; i < 5; ++i) {
        std::ofstream(path_, std::ios::trunc) << "damage " << i << "\n";
        auto db = wines_model::createAtPath(path_);
        ASSERT_TRUE(db->insertOnePrivateMessage(messageOf(i), kOwner));
    }
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.insert(e.path().filename().string());
    std::set<std::string> expected = {kStore, kStore + "-wal", kStore + "-shm"};
    for (const char* ours : {".damaged.2", ".damaged.3", ".damaged.4"})
        expected.insert(kStore + ours);
    for (const std::string& name : names) expected.insert(kStore + name);
    left.erase(kStore + "-wal");
    left.erase(kStore + "-shm");
    expected.erase(kStore + "-wal");
    expected.erase(kStore + "-shm");
    EXPECT_EQ(left, expected);
    for (const char* ours : {".damaged.2", ".damaged.3", ".damaged.4"})
        EXPECT_EQ(bytesOf(path_ + ours),
                  std::string("damage ") + std::string(ours).substr(9) + "\n");
    expectAsBefore(before);
    EXPECT_EQ(messagesIn(path_, 1000, 50), 0);
    EXPECT_EQ(messagesIn(path_, 0, 5), 1);  // the last start's message
}

// A file set aside takes the set-aside name of its own number while nothing else has a name of
// that number, else the lowest free number; whatever has a name there stays as it was, and its
// journal files go with it. Files set aside are listed for what they are.
TEST_F(DamagedNamesTest, AFileSetAsideTakesItsOwnNumberOrTheLowestFree) {
    struct Case {
        std::string what;
        std::string waiting;  // the file set aside
        std::vector<Planted> planted;
        std::string aside;  // where it goes
    } cases[] = {
        {"nothing beside", ".damaged.carry", {}, ".damaged.failed"},
        {"its own number", ".damaged.4.carry", {{".damaged.2"}}, ".damaged.4.failed"},
        {"a folder at its name", ".damaged.carry", {{".damaged.failed", 'd'}}, ".damaged.1.failed"},
        {"a file at its name, the next numbers taken",
         ".damaged.carry",
         {{".damaged.failed"}, {".damaged.1"}, {".damaged.2.failed", 'p'}, {".damaged.3-wal"}},
         ".damaged.4.failed"},
        {"a link at its name, a gap below",
         ".damaged.6.carry",
         {{".damaged.6.failed", 'l'}, {".damaged.2"}},
         ".damaged.failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::map<std::string, Seen> before = plantAfresh(c.planted);
        std::ofstream(path_ + c.waiting) << "waiting\n";
        std::ofstream(path_ + c.waiting + "-wal") << "its journal\n";
        const DamagedFiles damaged(path_);
        DamagedFiles::Entry entry;
        for (const DamagedFiles::Entry& e : damaged.list())
            if (e.path == path_ + c.waiting) entry = e;
        ASSERT_TRUE(entry.toCarry && entry.regular);
        auto aside = damaged.setAside(entry);
        ASSERT_TRUE(aside.isOk()) << aside.error().message();
        EXPECT_EQ(aside.value(), path_ + c.aside);
        EXPECT_EQ(bytesOf(path_ + c.aside), "waiting\n");
        EXPECT_EQ(bytesOf(path_ + c.aside + "-wal"), "its journal\n");
        EXPECT_FALSE(fs::exists(fs::symlink_status(path_ + c.waiting)));
        expectAsBefore(before);
        bool listed = false;
        for (const DamagedFiles::Entry& e : damaged.list())
            listed = listed || (e.path == path_ + c.aside && e.setAside && e.regular);
        EXPECT_TRUE(listed);
    }
}
}  // namespace damaged_names_test
