// The B-trees a damaged file's readable schema names hold their own tables' rows, whatever those
// look like: a table of another program with the very shape and forms of our messages, spanning
// many pages (inner pages over inner pages, leaves, overflow pages), gives none of its rows when
// our table's own root is damaged and its rows are looked for on the file's leaf pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteLeafPages.h"
#include "core/store/SqliteSalvage.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace leaf_trees_test {

using store_test::contentOf;
using store_test::kFirstTime;
using store_test::roomOf;

constexpr int kOurs = 1500;
constexpr int kTheirs = 3000;
constexpr uint32_t kPageSize = 1024;

// The first answer of a query on `db` as text ("" when none).
std::string textOf(SqliteDb& db, const std::string& sql) {
    SqliteStatement s = db.prepare(sql.c_str());
    if (!s.step().isOk()) return "";
    return s.columnText(0).value_or("");
}

// Stores rows into `table` of the messages' shape: message i for i in from .. from + count - 1,
// with the id `id(i)` and the text `text(i)`.
void insertRows(SqliteDb& db, const std::string& table, int from, int count,
                const std::function<int64_t(int)>& id,
                const std::function<std::string(int)>& text) {
    SqliteStatement s = db.prepare(("INSERT INTO " + table +
                                    " (id, userid, isSend, createTime, content, isVoice, selfId,"
                                    " roomid, type, ownerId) VALUES (?, '77', '1', ?, ?, '1', '5',"
                                    " ?, 0, 0)")
                                       .c_str());
    for (int i = from; i < from + count; ++i) {
        s.bindInt(1, id(i));
        s.bindText(2, std::to_string(kFirstTime + i));
        s.bindText(3, text(i));
        s.bindText(4, roomOf(i));
        ASSERT_TRUE(s.step().isOk());
        s.reset();
    }
}

TEST(LeafTrees, AForeignTableOfManyPagesGivesNoRowsThoughTheyLookLikeOurs) {
    const store_test::ProcessFolder folder("leaf_trees");
    const std::string damaged = (folder.path / "userMessage.sqlite.damaged.carry").string();
    const std::string into = (folder.path / "into.sqlite").string();
    int ourRoot = 0;
    {
        SqliteDb db;
        ASSERT_TRUE(db.open(damaged).isOk());
        ASSERT_TRUE(db.exec(("PRAGMA page_size = " + std::to_string(kPageSize)).c_str()).isOk());
        ASSERT_TRUE(MessageSchema::migrate(db).isOk());
        // The other program's table, declared as ours is.
        std::string declared = textOf(db,
                                      "SELECT sql FROM sqlite_master WHERE type = 'table' AND"
                                      " name = 'user_privateMessage'");
        const size_t name = declared.find("user_privateMessage");
        ASSERT_NE(name, std::string::npos);
        declared.replace(name, std::string("user_privateMessage").size(), "mirror");
        ASSERT_TRUE(db.exec(declared.c_str()).isOk());
        ASSERT_TRUE(db.exec("BEGIN").isOk());
        ASSERT_NO_FATAL_FAILURE(insertRows(
            db, "user_privateMessage", 0, kOurs, [](int i) { return int64_t(i) + 1; }, contentOf));
        // Its ids above ours (a row is not left for its id), some of its rows on overflow pages.
        ASSERT_NO_FATAL_FAILURE(insertRows(
            db, "mirror", 0, kTheirs, [](int i) { return int64_t(1000000) + i; },
            [](int i) {
                return "theirs " + std::to_string(i) + std::string(i % 100 == 0 ? 3000 : 40, '~');
            }));
        ASSERT_TRUE(db.exec("COMMIT").isOk());
        ourRoot = std::stoi(
            textOf(db, "SELECT rootpage FROM sqlite_master WHERE name = 'user_privateMessage'"));
        EXPECT_EQ(textOf(db,
                         "SELECT count(*) FROM dbstat WHERE name = 'mirror' AND"
                         " pagetype = 'overflow'") != "0",
                  true);
        // Inner pages under inner pages: a tree of three levels at least.
        EXPECT_GE(std::stoi(textOf(db,
                                   "SELECT max(length(path) - length(replace(path, '/', '')))"
                                   " FROM dbstat WHERE name = 'mirror'")),
                  2);
        EXPECT_GE(std::stoi(textOf(db,
                                   "SELECT count(*) FROM dbstat WHERE name = 'mirror' AND"
                                   " pagetype = 'internal'")),
                  3);
    }
    // Our table's root damaged: its rows are read from the leaf pages.
    store_test::overwrite(damaged, size_t(ourRoot - 1) * kPageSize,
                          store_test::randomBytes(kPageSize, 11));

    SqliteDb db;
    ASSERT_TRUE(db.open(into).isOk());
    ASSERT_TRUE(MessageSchema::migrate(db).isOk());
    SalvageOptions options;
    options.tables = MessageSchema::ownTables();
    auto carried = salvageRows(damaged, db, options);
    ASSERT_TRUE(carried.isOk()) << carried.error().message();
    db.close();
    const auto rows = store_test::rowCensusOf(into, 0, kOurs);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->kept, kOurs);
    EXPECT_EQ(rows->doubled, 0);
    EXPECT_EQ(rows->foreign, 0);
    std::cout << "[ foreign tree ] " << rows->kept << " of " << kOurs << " of ours kept, "
              << rows->foreign << " of the " << kTheirs << " rows of the other table taken\n";
}

}  // namespace leaf_trees_test
