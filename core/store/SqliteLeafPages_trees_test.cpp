// The B-trees a damaged file's readable schema names hold their own tables' rows, whatever those
// look like: a table of another program with the very shape and forms of our messages, spanning
// many pages (inner pages over inner pages, leaves, overflow pages), gives none of its rows when
// our table's own root is damaged and its rows are looked for on the file's leaf pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "core/store/MessageSchema.h"
#include "core/store/SqliteLeafPages.h"
#include "core/store/StoreTestSupport_test.h"

namespace fs = std::filesystem;

// A namespace of its own: the folder's tests are compiled in batches.
namespace leaf_trees_test {

using store_test::contentOf;
using store_test::insertMessages;

constexpr int kOurs = 1500;
constexpr int kTheirs = 3000;
constexpr uint32_t kPageSize = 1024;

// The first answer of a query on `db` as text ("" when none).
std::string textOf(SqliteDb& db, const std::string& sql) {
    SqliteStatement s = db.prepare(sql.c_str());
    if (!s.step().isOk()) return "";
    return s.columnText(0).value_or("");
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
        ASSERT_NO_FATAL_FAILURE(insertMessages(
            db, 0, kOurs, "user_privateMessage", [](int i) { return int64_t(i) + 1; }, contentOf));
        // Its ids above ours (a row is not left for its id), some of its rows on overflow pages.
        ASSERT_NO_FATAL_FAILURE(insertMessages(
            db, 0, kTheirs, "mirror", [](int i) { return int64_t(1000000) + i; },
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

    ASSERT_NO_FATAL_FAILURE(store_test::salvageInto(damaged, into));
    const auto rows = store_test::rowCensusOf(into, 0, kOurs);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->kept, kOurs);
    EXPECT_EQ(rows->doubled, 0);
    EXPECT_EQ(rows->foreign, 0);
    std::cout << "[ foreign tree ] " << rows->kept << " of " << kOurs << " of ours kept, "
              << rows->foreign << " of the " << kTheirs << " rows of the other table taken\n";
}

}  // namespace leaf_trees_test
