// The message database on damaged files (real SQLite files): each page of a store of 1,000
// messages scribbled in turn, the file cut short, its header scribbled, a text file and a folder
// in its place. No case may crash; every row that is not on (or behind) a damaged page is still
// there, unchanged; and a new message is stored and read back after.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include "core/store/wines_model.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStoredMessages = 1000;
constexpr int kStoredRooms = 25;
constexpr int kStoredGroups = 40;
constexpr size_t kPageSize = 4096;
const std::string kStoreOwner = "5";

std::string roomOf(int i) {
    return std::to_string(1000 + i % kStoredRooms);
}
std::string contentOf(int i) {
    return "message " + std::to_string(i) + ": 今天的行情怎么看？ a message of ordinary length";
}

// What lies on one page of the pristine file, as SQLite's page statistics tell.
struct PageFacts {
    std::string name;  // the table or index
    std::string type;  // "internal", "leaf" or "overflow"
    int cells = 0;
};

class DamagedStoreTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::path(::testing::TempDir()) / "wines_damaged";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pristine_ = (dir_ / "pristine.sqlite").string();
        {
            auto db = wines_model::createAtPath(pristine_);
            ASSERT_TRUE(db->inTransaction([&] {
                for (int i = 0; i < kStoredMessages; ++i) {
                    PrivateData r;
                    r.userid = "77";
                    r.issend = "1";
                    r.isvoice = "1";
                    r.roomId = roomOf(i);
                    r.createTime = std::to_string(1700000000000LL + i);
                    r.content = contentOf(i);
                    if (!db->insertOnePrivateMessage(r, kStoreOwner)) return false;
                }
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
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pageno, name, pagetype, ncell FROM dbstat", -1, &s,
                                     nullptr),
                  SQLITE_OK);
        while (sqlite3_step(s) == SQLITE_ROW)
            pages_[sqlite3_column_int(s, 0)] = {
                reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), sqlite3_column_int(s, 3)};
        sqlite3_finalize(s);
        sqlite3_close(db);
        pageCount_ = int(fs::file_size(pristine_) / kPageSize);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    void SetUp() override {
        work_ = dir_ / "case";
        fs::remove_all(work_);
        fs::create_directories(work_);
        path_ = (work_ / "userMessage.sqlite").string();
    }

    // At most how many of a table's rows the damaged pages may take with them: the rows of a
    // damaged leaf (a damaged overflow page takes the one row it continues), or every row when
    // the first page (the schema) or an inner page of the table is damaged.
    static int mayLose(const std::set<int>& damaged, const std::string& table, int all) {
        int lost = 0;
        for (int page : damaged) {
            if (page == 1) return all;
            auto facts = pages_.find(page);
            if (facts == pages_.end() || facts->second.name != table) continue;
            if (facts->second.type == "internal") return all;
            lost += facts->second.type == "leaf" ? facts->second.cells : 1;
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
        for (int room = 0; room < kStoredRooms; ++room)
            (void)db->getPrivateOnePerson(roomOf(room), kStoreOwner);
        for (int g = 1; g <= kStoredGroups; ++g) (void)db->fetchGroupInfo(g);

        PrivateData fresh;
        fresh.roomId = "42";
        fresh.content = "after the damage";
        EXPECT_TRUE(db->insertOnePrivateMessage(fresh, kStoreOwner));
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
        fs::remove_all(work_);
        fs::create_directories(work_);
        fs::copy_file(pristine_, path_);
    }
    void scribble(size_t offset, size_t size, uint32_t seed) {
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes) c = char(random());
        std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(offset));
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }

    static inline fs::path dir_;
    static inline std::string pristine_;
    static inline std::map<int, PageFacts> pages_;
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
         {1}},
        {"a folder",
         [&] {
             fs::remove(path_);
             fs::create_directories(path_ + "/inside");
         },
         {1}},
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
