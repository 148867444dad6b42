// The message database on damaged files (real SQLite files): each page of a store of 1,000
// messages scribbled in turn, its schema page and its tables' root pages, a readable page between
// damaged ones, the file cut short, its header scribbled, a text file and a folder in its place.
// No case may crash; every row that is not on a damaged page is still there, unchanged; and a new
// message is stored and read back after. A carry that fails on a full disk is done at the next
// start (on a real full disk: a small tmpfs, where the test may mount one), and only the newest
// damaged files are kept.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteLeafPages.h"
#include "core/store/SqliteSalvage.h"
#include "core/store/StoreTestSupport_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;

namespace {

using store_test::contentOf;
using store_test::roomOf;

constexpr int kStoredMessages = 1000;
constexpr int kStoredRooms = store_test::kRooms;
constexpr int kStoredGroups = 40;
constexpr size_t kPageSize = 4096;
// A damage that leaves nothing of the file (a text file or a folder in its place).
constexpr int kWholeFile = 0;
const std::string kStoreOwner = "5";

// What lies on one page of the pristine file, as SQLite's page statistics tell.
struct PageFacts {
    std::string name;  // the table or index
    std::string type;  // "internal", "leaf" or "overflow"
    int cells = 0;
};

class DamagedStoreTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = store_test::emptyFolder(store_test::processFolder("wines_damaged"));
        pristine_ = (dir_ / "pristine.sqlite").string();
        {
            auto db = wines_model::createAtPath(pristine_);
            ASSERT_TRUE(db->inTransaction([&] {
                for (int i = 0; i < kStoredMessages; ++i)
                    if (!db->insertOnePrivateMessage(store_test::messageOf(i), kStoreOwner))
                        return false;
                return true;
            }));
            for (int g = 1; g <= kStoredGroups; ++g) {
                GroupInfo info;
                info.GroupId = g;
                info.GroupName = "group " + std::to_string(g) + std::string(60, '.');
                info.Type = 8;
                ASSERT_TRUE(db->insertOneGroupInfo(info));
            }
        }  // closed: the journal is folded into the file
        ASSERT_FALSE(fs::exists(pristine_ + "-wal"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(pristine_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // In B-tree order: the leaves of a table in the order of their row ids.
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "SELECT pageno, name, pagetype, ncell FROM dbstat ORDER BY"
                                     " name, path",
                                     -1, &s, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int page = sqlite3_column_int(s, 0);
            pages_[page] = {reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                            reinterpret_cast<const char*>(sqlite3_column_text(s, 2)),
                            sqlite3_column_int(s, 3)};
            if (pages_[page].name == "user_privateMessage" && pages_[page].type == "leaf")
                messageLeaves_.push_back(page);
        }
        sqlite3_finalize(s);
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "SELECT name, rootpage FROM sqlite_master", -1, &s, nullptr),
            SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW)
            roots_[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] =
                sqlite3_column_int(s, 1);
        sqlite3_finalize(s);
        sqlite3_close(db);
        pageCount_ = int(fs::file_size(pristine_) / kPageSize);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        work_ = store_test::emptyFolder(dir_ / "case");
        path_ = (work_ / "userMessage.sqlite").string();
    }

    // At most how many of a table's rows the damaged pages may take with them: the rows of a
    // damaged leaf (a damaged overflow page takes the one row it continues), or every row when
    // nothing of the file is left. The first page (the schema) and the table's inner pages take
    // none: the rows are read from the leaf pages.
    static int mayLose(const std::set<int>& damaged, const std::string& table, int all) {
        int lost = 0;
        for (int page : damaged) {
            if (page == kWholeFile) return all;
            auto facts = pages_.find(page);
            if (facts == pages_.end() || facts->second.name != table) continue;
            if (facts->second.type == "leaf") lost += facts->second.cells;
            if (facts->second.type == "overflow") lost += 1;
        }
        return lost;
    }

    // The app's reads of the damaged file (the messages list, each conversation, each group),
    // then a new message stored. The messages and groups left, checked against the originals.
    struct Outcome {
        int messages = 0;
        int groups = 0;
    };
    Outcome useAndCount() {
        Outcome out;
        auto db = wines_model::createAtPath(path_);
        (void)db->getTalkUser(kStoreOwner);
        store_test::carryAll(*db);
        for (int room = 0; room < kStoredRooms; ++room)
            (void)db->getPrivateOnePerson(roomOf(room), kStoreOwner);
        for (int g = 1; g <= kStoredGroups; ++g) (void)db->fetchGroupInfo(g);

        PrivateData fresh;
        fresh.roomId = "42";
        fresh.content = "after the damage";
        EXPECT_TRUE(db->insertOnePrivateMessage(fresh, kStoreOwner));
        store_test::carryAll(*db);  // the damage may be found by the write
        const auto freshRows = db->getPrivateOnePerson("42", kStoreOwner);
        EXPECT_EQ(freshRows.size(), 1u);
        if (!freshRows.empty()) {
            EXPECT_EQ(freshRows[0]->content, "after the damage");
        }

        std::set<int> seen;
        for (int room = 0; room < kStoredRooms; ++room) {
            int32_t previous = 0;
            for (const auto& r : db->getPrivateOnePerson(roomOf(room), kStoreOwner)) {
                const int i = r->rowId - 1;  // rows were stored with ids 1, 2, ...
                EXPECT_GT(r->rowId, previous);
                previous = r->rowId;
                if (i < 0 || i >= kStoredMessages) {
                    ADD_FAILURE() << "a row that was never stored: " << r->rowId;
                    continue;
                }
                EXPECT_EQ(r->content, contentOf(i));
                EXPECT_EQ(roomOf(i), roomOf(room));
                EXPECT_EQ(r->createTime, std::to_string(1700000000000LL + i));
                seen.insert(i);
            }
        }
        out.messages = int(seen.size());
        // The new row's id is above every id the damaged file had handed out.
        if (!freshRows.empty() && out.messages > 0) {
            EXPECT_GT(freshRows[0]->rowId, *seen.rbegin() + 1);
        }
        for (int g = 1; g <= kStoredGroups; ++g) {
            const auto info = db->fetchGroupInfo(g);
            if (!info->GroupName) continue;
            EXPECT_EQ(info->GroupName, "group " + std::to_string(g) + std::string(60, '.'));
            ++out.groups;
        }
        return out;
    }

    void copyPristine() {
        store_test::emptyFolder(work_);
        fs::copy_file(pristine_, path_);
    }
    void scribble(size_t offset, size_t size, uint32_t seed) {
        store_test::overwrite(path_, offset, store_test::randomBytes(size, seed));
    }

    static inline fs::path dir_;
    static inline std::string pristine_;
    static inline std::map<int, PageFacts> pages_;
    static inline std::vector<int> messageLeaves_;  // in the order of their row ids
    static inline std::map<std::string, int> roots_;
    static inline int pageCount_ = 0;
    fs::path work_;
    std::string path_;
};

}  // namespace

TEST_F(DamagedStoreTest, EachScribbledPageLosesAtMostItsOwnRows) {
    ASSERT_GE(pageCount_, 30);
    int kept = 0, fewest = kStoredMessages;
    for (int page = 1; page <= pageCount_; ++page) {
        SCOPED_TRACE("page " + std::to_string(page) + " (" + pages_[page].name + ", " +
                     pages_[page].type + ")");
        copyPristine();
        scribble(size_t(page - 1) * kPageSize, kPageSize, uint32_t(page));
        const Outcome out = useAndCount();
        EXPECT_GE(out.messages,
                  kStoredMessages - mayLose({page}, "user_privateMessage", kStoredMessages));
        EXPECT_GE(out.groups, kStoredGroups - mayLose({page}, "groupInfo", kStoredGroups));
        kept += out.messages;
        fewest = std::min(fewest, out.messages);
    }
    std::cout << "[ damaged ] " << pageCount_ << " pages scribbled one at a time: " << kept
              << " of " << pageCount_ * kStoredMessages << " messages kept, at least " << fewest
              << " of " << kStoredMessages << " each\n";
}

TEST_F(DamagedStoreTest, OtherDamage) {
    const size_t size = size_t(pageCount_) * kPageSize;
    auto pagesFrom = [&](size_t offset) {
        std::set<int> pages;
        for (int p = int(offset / kPageSize) + 1; p <= pageCount_; ++p) pages.insert(p);
        return pages;
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::set<int> pages;  // the pages damaged
    } cases[] = {
        {"cut to half", [&] { fs::resize_file(path_, size / 2); }, pagesFrom(size / 2)},
        {"cut inside a page", [&] { fs::resize_file(path_, size - kPageSize - 100); },
         pagesFrom(size - 2 * kPageSize)},
        // The pages behind the header are whole: they are read through a new header.
        {"header scribbled", [&] { scribble(0, 100, 1); }, {}},
        {"last page scribbled", [&] { scribble(size - kPageSize, kPageSize, 2); }, {pageCount_}},
        {"a text file",
         [&] {
             fs::remove(path_);
             std::ofstream(path_) << "these are not the messages you are looking for\n";
         },
         {kWholeFile}},
        {"a folder",
         [&] {
             fs::remove(path_);
             fs::create_directories(path_ + "/inside");
         },
         {kWholeFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyPristine();
        c.damage();
        const Outcome out = useAndCount();
        EXPECT_GE(out.messages,
                  kStoredMessages - mayLose(c.pages, "user_privateMessage", kStoredMessages));
        EXPECT_GE(out.groups, kStoredGroups - mayLose(c.pages, "groupInfo", kStoredGroups));
        std::cout << "[ damaged ] " << c.name << ": " << out.messages << " of " << kStoredMessages
                  << " messages, " << out.groups << " of " << kStoredGroups << " groups kept\n";
    }
}

// The schema page and the tables' root pages: the rows are read from the leaf pages by the
// tables the app knows.
TEST_F(DamagedStoreTest, SchemaPageOrRootPagesDamaged) {
    const int messagesRoot = roots_["user_privateMessage"];
    const int groupsRoot = roots_["groupInfo"];
    ASSERT_GT(messagesRoot, 1);
    ASSERT_EQ(pages_[messagesRoot].type, "internal");
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::set<int> pages;
    } cases[] = {
        {"schema page scribbled", [&] { scribble(0, kPageSize, 11); }, {1}},
        {"schema page scribbled past the header", [&] { scribble(100, kPageSize - 100, 12); }, {1}},
        {"schema page zeroed",
         [&] { store_test::overwrite(path_, 0, std::string(kPageSize, '\0')); },
         {1}},
        {"messages' root scribbled",
         [&] { scribble(size_t(messagesRoot - 1) * kPageSize, kPageSize, 13); },
         {messagesRoot}},
        {"schema page and messages' root scribbled",
         [&] {
             scribble(0, kPageSize, 14);
             scribble(size_t(messagesRoot - 1) * kPageSize, kPageSize, 15);
         },
         {1, messagesRoot}},
        {"every root scribbled",
         [&] {
             for (const auto& [name, root] : roots_)
                 if (root > 0) scribble(size_t(root - 1) * kPageSize, kPageSize, uint32_t(root));
         },
         [&] {
             std::set<int> all;
             for (const auto& [name, root] : roots_)
                 if (root > 0) all.insert(root);
             return all;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyPristine();
        c.damage();
        const Outcome out = useAndCount();
        if (c.pages.count(groupsRoot) == 0) {
            EXPECT_EQ(out.messages, kStoredMessages);
            EXPECT_EQ(out.groups, kStoredGroups);
        }
        EXPECT_GE(out.messages,
                  kStoredMessages - mayLose(c.pages, "user_privateMessage", kStoredMessages));
        EXPECT_GE(out.groups, kStoredGroups - mayLose(c.pages, "groupInfo", kStoredGroups));
        std::cout << "[ damaged ] " << c.name << ": " << out.messages << " of " << kStoredMessages
                  << " messages, " << out.groups << " of " << kStoredGroups << " groups kept\n";
    }
}

// Past a damaged stretch, the ids are looked through one by one before in growing strides: a
// readable leaf between damaged ones is read through the table, not left to the leaf pages.
// The damage is laid so that strides doubling from the first damaged id (1, 2, 3, 5, 9, ...)
// would step from the first damaged stretch over the readable leaf into the second.
TEST_F(DamagedStoreTest, AReadablePageBetweenTwoDamagedOnesIsRead) {
    auto pages = SqliteLeafPages::openFile(pristine_);
    ASSERT_TRUE(pages);
    struct Range {
        int64_t first, last;
        size_t rows;
    };
    std::vector<Range> leaves;
    for (int page : messageLeaves_) {
        const auto rows = pages->rowsOf(uint32_t(page));
        ASSERT_FALSE(rows.empty());
        leaves.push_back({rows.front().rowId, rows.back().rowId, rows.size()});
    }
    ASSERT_EQ(leaves.front().first, 1);
    // The readable leaf b, and the last damaged leaf c after it.
    size_t b = 0, c = 0;
    for (size_t i = 1; i + 2 < leaves.size() && !c; ++i) {
        for (int64_t stride = 1; stride < leaves.back().last && !c; stride *= 2) {
            if (1 + stride >= leaves[i].first || 1 + 2 * stride <= leaves[i].last) continue;
            for (size_t j = i + 1; j + 1 < leaves.size(); ++j)
                if (leaves[j].first <= 1 + 2 * stride && 1 + 2 * stride <= leaves[j].last) {
                    b = i;
                    c = j;
                    break;
                }
        }
    }
    ASSERT_GT(c, 0u) << "no leaf of the store lies between two strides";
    copyPristine();
    size_t lost = 0;
    for (size_t i = 0; i <= c; ++i) {
        if (i == b) continue;
        scribble(size_t(messageLeaves_[i] - 1) * kPageSize, kPageSize, uint32_t(i + 100));
        lost += leaves[i].rows;
    }
    SqliteDb into;
    ASSERT_TRUE(into.open((work_ / "new.sqlite").string()).isOk());
    ASSERT_TRUE(MessageSchema::migrate(into).isOk());
    SalvageOptions options;
    options.tables = {OwnTable{"user_privateMessage"}, OwnTable{"groupInfo"}};
    auto carried = salvageRows(path_, into, options);
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
    bool found = false;
    for (const SalvagedTable& t : carried.value()) {
        if (t.name != "user_privateMessage") continue;
        found = true;
        EXPECT_EQ(t.rows, kStoredMessages - lost);
        EXPECT_EQ(t.fromLeaves, 0u) << "rows the search through the table stepped over";
    }
    EXPECT_TRUE(found);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(into.handle(),
                                 "SELECT count(*) FROM user_privateMessage WHERE id BETWEEN ?1 "
                                 "AND ?2",
                                 -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(s, 1, leaves[b].first);
    sqlite3_bind_int64(s, 2, leaves[b].last);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(size_t(sqlite3_column_int64(s, 0)), leaves[b].rows);
    sqlite3_finalize(s);
}

namespace {

// What the first start after a damage did on a full disk, in a child process: 0 when it went as
// it should (the new file started and took a message, the old rows could not all be written),
// else the step that failed; `note` says more.
struct FullDiskStart {
    int code = 0;
    std::string note;
};

// Runs the first start on the store at `path`, moved to a small file system of its own that is
// full (a tmpfs mounted in a mount namespace of the child's own, so SQLite itself answers
// SQLITE_FULL); then the files are moved back beside `path`, as to a disk with room. Code 77:
// mounting was refused.
FullDiskStart firstStartOnAFullDisk(const std::string& path, const std::string& owner) {
    int report[2];
    if (::pipe(report) != 0) return {1, "no pipe"};
    const pid_t child = fork();
    if (child < 0) return {1, "no fork"};
    if (child == 0) {
        ::close(report[0]);
        auto answer = [&](int code, const std::string& note) {
            (void)!::write(report[1], note.data(), note.size());
            ::close(report[1]);
            _exit(code);
        };
        const fs::path folder = fs::path(path).parent_path();
        const std::string disk = (folder / "disk").string();
        std::error_code ec;
        fs::create_directories(disk, ec);
        if (::unshare(CLONE_NEWNS) != 0)
            answer(77, std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno));
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            answer(77, std::string("making the mounts private: ") + std::strerror(errno));
        if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=448k") != 0)
            answer(77, std::string("mount -t tmpfs: ") + std::strerror(errno));
        int code = 0;
        std::string note;
        const std::string moved = disk + "/" + fs::path(path).filename().string();
        fs::copy_file(path, moved, ec);
        fs::remove(path, ec);
        // All but 128 KB of the disk taken: room for a new file and the carry's own records, none
        // for the old rows.
        struct statvfs vfs {};
        ::statvfs(disk.c_str(), &vfs);
        const uint64_t room = uint64_t(vfs.f_bavail) * vfs.f_frsize;
        {
            std::ofstream filler(disk + "/filler", std::ios::binary);
            const std::string block(4096, '\0');
            for (uint64_t n = 0; n + 128 * 1024 < room; n += block.size())
                filler.write(block.data(), std::streamsize(block.size()));
        }
        {
            platform::LogCapture logs;
            auto db = wines_model::createAtPath(moved);
            PrivateData r;
            r.roomId = "43";
            r.content = "while the disk is full";
            if (db->insertOnePrivateMessage(r, owner).isError()) code = 1;
            store_test::carryAll(*db);
            if (!code && db->getPrivateOnePerson("43", owner).size() != 1) code = 2;
            // (The steps that fitted on the disk were kept.)
            if (!code && !logs.contains("tried again at the next start: database or disk is full"))
                code = 4;
            for (const std::string& line : logs.lines())
                if (line.find("not kept yet") != std::string::npos) note = line;
        }
        fs::remove(disk + "/filler", ec);
        for (const auto& e : fs::directory_iterator(disk, ec))
            fs::copy_file(e.path(), folder / e.path().filename(),
                          fs::copy_options::overwrite_existing, ec);
        ::umount2(disk.c_str(), MNT_DETACH);
        answer(code, note);
    }
    ::close(report[1]);
    std::string note;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        note.append(buffer, size_t(n));
    ::close(report[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {1, "the child died"};
    fs::remove(fs::path(path).parent_path() / "disk");
    return {WEXITSTATUS(status), note};
}

// The same start where no file system may be mounted: a process whose files may not grow past
// 64 KB (SQLite answers SQLITE_IOERR there, not SQLITE_FULL).
FullDiskStart firstStartWithAFileSizeLimit(const std::string& path, const std::string& owner) {
    const pid_t child = fork();
    if (child < 0) return {1, "no fork"};
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        {
            auto db = wines_model::createAtPath(path);
            PrivateData r;
            r.roomId = "43";
            r.content = "while the disk is full";
            if (db->insertOnePrivateMessage(r, owner).isError()) code = 1;
            store_test::carryAll(*db);
            if (db->getPrivateOnePerson("43", owner).size() != 1) code = 2;
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {1, "the child died"};
    return {WEXITSTATUS(status), ""};
}

}  // namespace

// The first start after the damage finds the disk full: the new file starts and takes new
// messages, but the old rows cannot all be written (SQLite answers SQLITE_FULL; the steps that
// fitted are kept). The damaged file stays marked, and the next start, with room, carries the
// rest of its rows, each once.
TEST_F(DamagedStoreTest, ACarryThatFailsOnAFullDiskIsDoneAtTheNextStart) {
    copyPristine();
    scribble(0, kPageSize, 21);
    FullDiskStart first = firstStartOnAFullDisk(path_, kStoreOwner);
    if (first.code == 77) {
        std::cout << "[ full disk ] a tmpfs could not be mounted here (" << first.note
                  << "): ran the same start under a 64 KB file-size limit instead, where SQLite"
                     " answers SQLITE_IOERR, not SQLITE_FULL\n";
        copyPristine();
        scribble(0, kPageSize, 21);
        first = firstStartWithAFileSizeLimit(path_, kStoreOwner);
    } else {
        std::cout << "[ full disk ] on a full tmpfs: " << first.note << "\n";
    }
    ASSERT_EQ(first.code, 0) << first.note;
    EXPECT_TRUE(fs::exists(path_ + ".damaged.carry"));
    EXPECT_FALSE(fs::exists(path_ + ".damaged"));

    // The next start, with room on the disk.
    const Outcome out = useAndCount();
    EXPECT_EQ(out.messages, kStoredMessages);
    EXPECT_EQ(out.groups, kStoredGroups);
    EXPECT_FALSE(fs::exists(path_ + ".damaged.carry"));
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    auto db = wines_model::createAtPath(path_);
    const auto early = db->getPrivateOnePerson("43", kStoreOwner);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0]->content, "while the disk is full");
    // Stored after the damage: after the carried rows.
    EXPECT_GT(early[0]->rowId, kStoredMessages);
}

// Damaged five times over: the three newest damaged files are kept.
TEST_F(DamagedStoreTest, OnlyTheNewestDamagedFilesAreKept) {
    copyPristine();
    for (int i = 0; i < 5; ++i) {
        fs::remove(path_);
        std::ofstream(path_) << "damage " << i << "\n";
        auto db = wines_model::createAtPath(path_);
        PrivateData r;
        r.roomId = "42";
        r.content = "after damage " + std::to_string(i);
        EXPECT_TRUE(db->insertOnePrivateMessage(r, kStoreOwner));
    }
    std::map<std::string, std::string> kept;
    for (const auto& e : fs::directory_iterator(work_)) {
        const std::string name = e.path().filename().string();
        if (name.find(".damaged") == std::string::npos) continue;
        std::ifstream in(e.path());
        std::string line;
        std::getline(in, line);
        kept[name] = line;
    }
    EXPECT_EQ(kept, (std::map<std::string, std::string>{
                        {"userMessage.sqlite.damaged.2", "damage 2"},
                        {"userMessage.sqlite.damaged.3", "damage 3"},
                        {"userMessage.sqlite.damaged.4", "damage 4"},
                    }));
}

// A header that lies about the pages (their size, or the bytes reserved at the end of each) while
// every page is whole: the file is read as its pages are laid out, and the log says so.
TEST_F(DamagedStoreTest, AHeaderThatLiesAboutThePagesIsReadAsThePagesAreLaidOut) {
    struct Case {
        const char* name;
        size_t at;          // where the lie is written in the header
        std::string bytes;  // the lie
    } cases[] = {
        {"the header says 65536-byte pages", 16, std::string("\x00\x01", 2)},
        {"the header says 1024-byte pages", 16, std::string("\x04\x00", 2)},
        {"the header says 32 bytes are reserved", 20, std::string("\x20", 1)},
        {"the header says 512-byte pages with 8 bytes reserved", 16,
         std::string("\x02\x00\x00\x00\x08", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyPristine();
        store_test::overwrite(path_, c.at, c.bytes);
        platform::LogCapture logs;
        const Outcome out = useAndCount();
        EXPECT_EQ(out.messages, kStoredMessages);
        EXPECT_EQ(out.groups, kStoredGroups);
        EXPECT_TRUE(logs.contains("its pages show 4096-byte pages with 0 bytes reserved"));
        // Read through SQLite, with a header that says so: nothing was left to the leaf pages.
        EXPECT_TRUE(logs.contains("; 0 read from its leaf pages)"));
        std::cout << "[ damaged ] " << c.name << ": " << out.messages << " of " << kStoredMessages
                  << " messages, " << out.groups << " of " << kStoredGroups << " groups kept\n";
    }
}
