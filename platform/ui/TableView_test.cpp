#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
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
        t.deselectRowAtIndexPath(ip, true);
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(TableView& t, TableViewCellEditingStyle, const IndexPath& ip) override {
        deleted.push_back(ip);
        --rows;
        t.reloadData();
    }
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { scrollLog.push_back("willBegin"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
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
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), Rect(0, 200, 320, 50));
    int firstScreen = rows->created;
    EXPECT_EQ(firstScreen, 9);  // 100 + 8 x 50 = 500
    EXPECT_TRUE(t.ui().find("行 0"));

    for (int i = 1; i <= 40; ++i) table->setContentOffset({0, double(i) * 100});
    EXPECT_LE(rows->created, firstScreen + 2);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 80}));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));
    EXPECT_TRUE(t.ui().find("行 80"));
    EXPECT_FALSE(t.ui().find("行 0"));

    table->scrollToRowAtIndexPath({0, 99}, TableViewScrollPosition::Bottom, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, table->contentSize().height - 500);
    table->scrollToRowAtIndexPath({0, 0}, TableViewScrollPosition::Top, true);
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
    EXPECT_GT(rows->scrolls, 3);
    EXPECT_EQ(rows->scrollLog, (std::vector<std::string>{"willBegin", "endDrag"}));
    EXPECT_EQ(rows->selected.size(), 1u);

    // Pulled past the top: bounces back after the drag.
    rows->scrollLog.clear();
    table->setContentOffset({0, 0});
    t.ui().drag({160, 100}, {160, 180});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, -80);
    EXPECT_EQ(rows->scrollLog, (std::vector<std::string>{"willBegin", "endDrag:decelerate"}));
    t.ui().settle();
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rows->scrollLog.back(), "endDecelerating");

    // Swipe left on row 1 shows the delete button; tapping it deletes.
    t.ui().drag({250, 125}, {100, 127}, 5, 0.1);
    ASSERT_TRUE(table->swipedRow());
    ASSERT_TRUE(t.ui().tap("删除"));
    ASSERT_EQ(rows->deleted.size(), 1u);
    EXPECT_EQ(rows->deleted[0], (IndexPath{0, 1}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 99);
}

TEST(TableView, GroupedSectionsHeadersAndFooters) {
    UiTestScope t;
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
    auto before = table->cellForRowAtIndexPath({0, 3});
    ASSERT_TRUE(before);
    const Point p{160, 225};  // row 3
    t.window().touchBegan(1, p);
    table->reloadData();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3}), before);
    t.window().touchEnded(1, p);
    t.ui().runUntilIdle();
    EXPECT_EQ(rows->selected, (std::vector<IndexPath>{{0, 3}}));
}
