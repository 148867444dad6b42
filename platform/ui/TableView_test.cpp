/*
 * Drives a TableView through a test window and checks its geometry, cell reuse, scroll callbacks,
 * selection, swipe to delete and row updates. Small data sources, which also act as delegates,
 * supply rows of known heights and record what the table asks or reports, so expected positions
 * can be worked out by hand. Touches and animations go through UiTestScope, and a row is found on
 * screen by its label text. For row updates, the table is compared as text with a fresh one loaded
 * from the same records.
 */
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// Row 0 is 100 high and the others 50, so row n, from 1 on, starts at 100 + 50 * (n - 1). The
// differing first row makes a table that assumes one height fail the position checks.
class Rows : public TableViewDataSource, public TableViewDelegate {
  public:
    int rows = 100;
    int created = 0;
    std::vector<IndexPath> selected;
    std::vector<std::string> scrollLog;
    int scrolls = 0;
    std::vector<IndexPath> deleted;

    int numberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& ip) override {
        auto c = t.dequeueReusableCell("row");
        if (!c) {
            c = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "row");
            // Counts only cells that the reuse queue could not supply, which is what the reuse
            // test limits.
            ++created;
        }
        c->textLabel().setText("行 " + std::to_string(ip.row));
        c->detailTextLabel().setText("详情");
        return c;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        return ip.row == 0 ? 100 : 50;
    }
    void didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) override {
        selected.push_back(ip);
        // Deselecting inside the callback is why indexPathForSelectedRow is empty after a tap,
        // while the selected list still holds the row.
        t.deselectRowAtIndexPath(ip, true);
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& ip) override {
        deleted.push_back(ip);
        // The count has to drop before reloadData, because the reload asks for it again.
        --rows;
        t.reloadData();
    }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { scrollLog.push_back("willBegin"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
        // The flag goes into the log text, so a drag that ends at rest can be told from one that
        // goes on moving.
        scrollLog.push_back(decelerate ? "endDrag:decelerate" : "endDrag");
    }
    void scrollViewDidEndDecelerating(ScrollView&) override {
        scrollLog.push_back("endDecelerating");
    }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        scrollLog.push_back("endAnimation");
    }
};
}  // namespace

TEST(TableView, ReusesCellsWhileScrolling) {
    UiTestScope t;
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 500});
    table->setDataSource(rows);
    table->setDelegate(rows);
    t.window().addSubview(table);
    t.window().layoutIfNeeded();  // the first layout loads the rows
    EXPECT_TRUE(table->hasLoadedData());
    EXPECT_EQ(table->contentSize().height, 100 + 99 * 50);
    // Row 3 starts below row 0 and two rows of 50: 100 + 2 * 50 = 200.
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), Rect(0, 200, 320, 50));
    int firstScreen = rows->created;
    EXPECT_EQ(firstScreen, 9);  // 100 + 8 x 50 = 500
    EXPECT_TRUE(t.ui().find("行 0"));

    for (int i = 1; i <= 40; ++i) table->setContentOffset({0, double(i) * 100});
    // Past row 0 a screen holds 500 / 50 = 10 rows, one more than the first screen, so a few extra
    // cells are allowed but not one for each row passed.
    EXPECT_LE(rows->created, firstScreen + 2);
    // The last offset is 4000, where row 79 starts; row 80 covers 4050 to 4100 and is on screen,
    // while row 0 is long gone and has no cell.
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 80}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(t.ui().find("行 80"));
    EXPECT_FALSE(t.ui().find("行 0"));

    table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Bottom, false);
    // The content is 5050 high, so the last row rests on the bottom edge at offset 4550.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, table->contentSize().height - 500);
    table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, true);
    // The scroll to the top is animated, so the offset and the end callback can be checked only
    // after it has run out.
    t.ui().settle();
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rows->scrollLog.back(), "endAnimation");
}

TEST(TableView, DragCallbacksSelectionAndSwipeToDelete) {
    UiTestScope t;
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 500});
    table->setDataSource(rows);
    table->setDelegate(rows);
    t.window().addSubview(table);

    ASSERT_TRUE(t.ui().tap("行 2"));
    ASSERT_EQ(rows->selected.size(), 1u);
    EXPECT_EQ(rows->selected[0], (IndexPath{0, 2}));
    EXPECT_FALSE(table->indexPathForSelectedRow());

    // Drag up by 200: content follows, no selection, then rest without deceleration.
    rows->scrolls = 0;
    t.ui().drag({160, 400}, {160, 200});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 200);
    // The drag must arrive as several scroll steps and not as one jump to the final offset.
    EXPECT_GT(rows->scrolls, 3);
    EXPECT_EQ(rows->scrollLog, (std::vector<std::string>{"willBegin", "endDrag"}));
    EXPECT_EQ(rows->selected.size(), 1u);

    // Pulled past the top: bounces back after the drag.
    rows->scrollLog.clear();
    // Back to the top first, so that the next drag pulls past the edge at once: 80 points down
    // give offset -80.
    table->setContentOffset({0, 0});
    t.ui().drag({160, 100}, {160, 180});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, -80);
    EXPECT_EQ(rows->scrollLog, (std::vector<std::string>{"willBegin", "endDrag:decelerate"}));
    t.ui().settle();
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rows->scrollLog.back(), "endDecelerating");

    // Swipe left on row 1 shows the delete button; tapping it deletes.
    t.ui().drag({250, 125}, {100, 127}, 5, 0.1);
    // With the offset back at 0, row 1 covers 100 to 150, so a swipe at y 125 runs through its
    // middle, and its drift of 2 points is small beside the 150 it moves sideways.
    ASSERT_TRUE(table->swipedRow());
    ASSERT_TRUE(t.ui().tap("删除"));
    ASSERT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(rows->deleted[0], (IndexPath{0, 1}));
    // commitEditingStyle lowered the count from 100 and reloaded, so the table must have taken up
    // the new number.
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
}

TEST(TableView, GroupedSectionsHeadersAndFooters) {
    UiTestScope t;
    // Leaves row and footer heights to the table, so the test also pins the defaults: 44 for a row
    // and 10 for a footer.
    struct Sections : TableViewDataSource, TableViewDelegate {
        int numberOfSectionsInTableView(TableView&) override { return 2; }
        int numberOfRowsInSection(TableView&, int s) override { return s == 0 ? 2 : 3; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&,
                                                             const IndexPath& ip) override {
            auto c = std::make_shared<TableViewCell>(TableViewCellStyle::Value1);
            c->textLabel().setText("s" + std::to_string(ip.section) + "r" + std::to_string(ip.row));
            c->accessoryType = TableViewCellAccessory::DisclosureIndicator;
            return c;
        }
        std::string titleForHeaderInSection(TableView&, int s) override {
            return s == 1 ? "第二组" : "";
        }
        // A negative height leaves the choice to the table, which gives the titled header of
        // section 1 its 38 points.
        double heightForHeaderInSection(TableView&, int s) override { return s == 0 ? 10 : -1; }
    };
    auto ds = std::make_shared<Sections>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 568}, TableViewStyle::Grouped);
    table->setDataSource(ds);
    table->setDelegate(ds);
    auto header = std::make_shared<View>(Rect{0, 0, 320, 30});
    table->setTableHeaderView(header);
    t.window().addSubview(table);
    t.window().layoutIfNeeded();
    EXPECT_EQ(table->numberOfSections(), 2);
    // 30 header + 10 + 2 x 44 + 10 footer, then the titled header (38).
    EXPECT_EQ(table->rectForHeaderInSection(1).y(), 30 + 10 + 88 + 10);
    // The titled header starts at 138 and its first row at 176. Three rows of 44 then end at 308,
    // well inside the 568 high table, so the last one, s1r2, can be found on screen.
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 0}).y(), 138 + 38);
    EXPECT_TRUE(t.ui().find("第二组"));
    EXPECT_TRUE(t.ui().find("s1r2"));
}

// A reload while a finger is down (a quote list refreshed by a push): every row keeps its own
// cell, so the tap selects the row it began on.
TEST(TableView, TapThatSpansAReloadSelectsTheRowItBeganOn) {
    UiTestScope t;
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 500});
    table->setDataSource(rows);
    table->setDelegate(rows);
    t.window().addSubview(table);
    t.window().layoutIfNeeded();
    // Held across the reload to compare identity: an equal looking but different cell would not
    // do, since the touch began on this one.
    auto before = table->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(before);
    const Point p{160, 225};  // row 3
    t.window().touchBegan(1, p);
    // The reload falls between touch down and touch up, with row 3 covering 200 to 250 and the
    // finger at 225.
    table->reloadData();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), before);
    t.window().touchEnded(1, p);
    t.ui().runUntilIdle();
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 3}}));
}

namespace {
// Rows named by the data source's list, each with its own height; counts what is asked.
class Records : public TableViewDataSource, public TableViewDelegate {
  public:
    // The test edits this list directly and then tells the table; the list must already be in its
    // new state when the table is told, as the table reads counts and heights from it.
    std::vector<std::pair<std::string, double>> rows;
    int cellsAsked = 0;
    int heightsAsked = 0;

    int numberOfRowsInSection(TableView&, int) override { return int(rows.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& ip) override {
        ++cellsAsked;
        auto c = t.dequeueReusableCell("r");
        if (!c) c = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "r");
        // The text holds both the record and the index it was asked for, as in "new2@31". A row
        // that moved without being asked again therefore shows a stale index.
        c->textLabel().setText(rows[size_t(ip.row)].first + "@" + std::to_string(ip.row));
        return c;
    }
    double heightForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        ++heightsAsked;
        return rows[size_t(ip.row)].second;
    }
};

// The layout and the cells on screen, as text.
std::string shown(const TableView& table) {
    // Gives total height, then top and height of each row, then the texts on screen: with rows of
    // 40, 41 and 42 it would start "h123 0+40 40+41 81+42". The cell of a visible row is
    // dereferenced unchecked, so a visible row without a cell stops the test.
    std::string out = "h" + std::to_string(int(table.contentSize().height));
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
        const Rect f = table.rectForRowAtIndexPath({0, r});
        out += " " + std::to_string(int(f.y())) + "+" + std::to_string(int(f.height()));
    }
    for (const auto& ip : table.indexPathsForVisibleRows())
        out += " [" + table.cellForRowAtIndexPath(ip)->textLabel().text() + "]";
    return out;
}
}  // namespace

// Inserted, deleted and reloaded rows give the table a reload gives, asking only for the rows
// that changed; a cell on screen stays when its row keeps its index.
TEST(TableView, RowChangesLayOutOnlyTheRowsThatChanged) {
    UiTestScope t;
    auto records = std::make_shared<Records>();
    // Heights run 40, 41, 42 and repeat, so a row laid out with its neighbour's height shows up in
    // the comparison.
    for (int i = 0; i < 30; ++i) records->rows.push_back({"r" + std::to_string(i), 40.0 + i % 3});
    auto table = std::make_shared<TableView>(Rect{0, 0, 320, 300});
    table->setDataSource(records);
    table->setDelegate(records);
    t.window().addSubview(table);
    t.window().layoutIfNeeded();
    // What a full reload would show for the current records at the same offset. The fresh table
    // asks the same Records object, which raises its counters, so check the counters before
    // calling this and reset them before the next change.
    auto reference = [&] {
        auto fresh = std::make_shared<TableView>(Rect{0, 0, 320, 300});
        fresh->setDataSource(records);
        fresh->setDelegate(records);
        t.window().addSubview(fresh);
        fresh->reloadData();
        fresh->setContentOffset(table->contentOffset());
        const std::string s = shown(*fresh);
        fresh->removeFromSuperview();
        return s;
    };
    auto firstCell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(firstCell);

    // Two rows appended at the end.
    records->rows.push_back({"new1", 70});
    records->rows.push_back({"new2", 45});
    // Resetting after the list is edited and just before the insert leaves only the table's own
    // questions in the counts.
    records->heightsAsked = records->cellsAsked = 0;
    table->insertRowsAtIndexPaths({{0, 30}, {0, 31}}, TableViewRowAnimation::None);
    EXPECT_EQ(records->heightsAsked, 2);
    EXPECT_EQ(records->cellsAsked, 0);  // none of them on screen
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), firstCell);
    EXPECT_EQ(shown(*table), reference());
    table->scrollToRowAtIndexPath({0, 31}, TableViewScrollPosition::Bottom, false);
    EXPECT_TRUE(t.ui().find("new2@31"));
    EXPECT_EQ(shown(*table), reference());

    // The oldest three dropped and one appended in one update (a chat at its row limit); the
    // rows on screen move up by three, so their cells are asked for again.
    auto ownCell = table->cellForRowAtIndexPath({0, 31});  // "new2"
    ASSERT_TRUE(ownCell);
    records->rows.erase(records->rows.begin(), records->rows.begin() + 3);
    records->rows.push_back({"new3", 90});
    records->heightsAsked = 0;
    table->beginUpdates();
    // Deleted rows are named by their index before the update and inserted ones by their index
    // after it: 32 rows less 3 leave 29, so the appended row is number 29, and "new2" goes from 31
    // to 28.
    table->deleteRowsAtIndexPaths({{0, 0}, {0, 1}, {0, 2}}, TableViewRowAnimation::None);
    table->insertRowsAtIndexPaths({{0, 29}}, TableViewRowAnimation::None);
    table->endUpdates();
    EXPECT_EQ(records->heightsAsked, 1);
    EXPECT_EQ(shown(*table), reference());
    EXPECT_TRUE(t.ui().find("new2@28"));
    // The moved row was asked for again, as its text now ends in 28, yet the reuse queue handed it
    // the cell it already had.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 28}), ownCell);  // its own cell, asked again

    // A row changed in place, and a row inserted in the middle.
    records->rows[28].second = 120;
    table->reloadRowsAtIndexPaths({{0, 28}}, TableViewRowAnimation::None);
    EXPECT_EQ(shown(*table), reference());
    records->rows.insert(records->rows.begin() + 27, {"mid", 33});
    // The new row takes index 27 and pushes "new2" from 28 to 29, so rows below an insertion must
    // shift as well.
    table->insertRowsAtIndexPaths({{0, 27}}, TableViewRowAnimation::None);
    EXPECT_EQ(shown(*table), reference());
    EXPECT_TRUE(t.ui().find("new2@29"));

    // Cells that show their record alone move with their rows instead.
    table->asksAgainForMovedRows = false;
    auto moving = table->cellForRowAtIndexPath(table->indexPathsForVisibleRows().back());
    // Taken before the deletion, because the same cell is afterwards expected one index lower.
    const int movingRow = table->indexPathsForVisibleRows().back().row;
    const std::string text = moving->textLabel().text();
    records->rows.erase(records->rows.begin());
    records->cellsAsked = 0;
    table->deleteRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::None);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, movingRow - 1}), moving);
    // The text still carries the old index, which shows that the cell was moved and not filled
    // again.
    EXPECT_EQ(moving->textLabel().text(), text);
    EXPECT_EQ(moving->frame(), table->rectForRowAtIndexPath({0, movingRow - 1}));
    EXPECT_LE(records->cellsAsked, 1);  // at most the row that came on screen
    table->asksAgainForMovedRows = true;
    // Asks for the rows again, so the stale indexes left by the moved cells are gone before the
    // next comparison with a fresh table.
    table->reloadData();

    // Counts that do not add up: the whole table is reloaded.
    records->rows.push_back({"unannounced", 50});
    records->heightsAsked = 0;
    // The table knew 30 rows and is told of two more, but the list holds 31 and not 32. The table
    // then asks for all 31 heights and not just two.
    table->insertRowsAtIndexPaths({{0, 0}, {0, 1}}, TableViewRowAnimation::None);
    EXPECT_EQ(records->heightsAsked, int(records->rows.size()));
    EXPECT_EQ(shown(*table), reference());
}
