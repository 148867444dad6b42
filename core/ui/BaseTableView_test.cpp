/*
 * Checks the paged list, the picture-and-text message view and the pull-up footer through
 * simulated touches and a clock the tests advance. PagedList only counts requests, and a reply
 * arrives when a test calls reply(), so the state during a load can be examined. Fixture wires
 * such a list to its callbacks and lays it out in a window, which is also what starts the
 * automatic first refresh.
 */
#include "core/ui/BaseTableView.h"

#include <gtest/gtest.h>

#include "core/ui/DazImageMessage.h"
#include "core/ui/MoreMessageTableHeaderView.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace base_table_view_test {

using namespace platform;

namespace {
// A page of rows per request, as the room lists fill their data.
class PagedList : public BaseTableView {
  public:
    using BaseTableView::BaseTableView;
    int firstPages = 0;
    int nextPages = 0;
    void sentRequest() override { ++firstPages; }
    void sentMoreRequest() override { ++nextPages; }
    // A reply with n rows of a page of 30.
    void reply(int n, bool first) {
        // A first page replaces the rows, a later one is appended to them.
        if (first) data->removeAllObjects();
        for (int i = 0; i < n; ++i) data->addObject(Value("row"));
        // Has to precede reloadData(), which shows or hides the footer by it. 30 rows mean another
        // page may follow; 12 mean the end.
        isMore = n == 30;
        reloadData();
        doneLoadingTableViewData();
    }
};

// The list is declared last and so destroyed first, while the UI scope and data directory still
// exist.
struct Fixture {
    UiTestScope t;
    TestDataDir dir;
    std::shared_ptr<PagedList> list;
    explicit Fixture(bool firstLoad = false, bool withPullUp = true) {
        list = std::make_shared<PagedList>(Rect{0, 0, 320, 504});
        list->setFirstLoad(firstLoad);
        // The cast holds because the fixture sets this block on a PagedList only.
        list->setPullDownBlock([](BaseTableView& l) { static_cast<PagedList&>(l).sentRequest(); });
        if (withPullUp)
            list->setPullUpBlock(
                [](BaseTableView& l) { static_cast<PagedList&>(l).sentMoreRequest(); });
        t.window().addSubview(list);
        t.window().layoutIfNeeded();
    }
    // Empty when no footer has been made yet, so a test can compare titles without a null check.
    std::string footerTitle() {
        return list->moreButton() ? list->moreButton()->currentTitle() : "";
    }
    bool footerShown() { return list->moreButton() && !list->moreButton()->isHidden(); }
};
}  // namespace

TEST(BaseTableView, FirstLoadRefreshesOnceAboutHalfASecondAfterLayout) {
    Fixture f(true);
    EXPECT_EQ(f.list->firstPages, 0);
    // Just short of the 0.6 seconds at which the refresh is due; the next step ends at 0.65, just
    // past it.
    f.t.ui().advance(0.55);
    EXPECT_EQ(f.list->firstPages, 0);
    f.t.ui().advance(0.1);  // 0.2 + 0.3 + 0.1
    EXPECT_EQ(f.list->firstPages, 1);
    EXPECT_TRUE(f.list->isReloading());
    EXPECT_EQ(f.list->refreshHeaderView()->statusText(), "加载中");
    // The inset keeps the header in view for as long as the load runs.
    EXPECT_EQ(f.list->contentInset().top, 60);
    // Laid out again: no second refresh.
    f.list->setFrame({0, 0, 320, 500});
    // The changed frame forces another layout pass, which must find firstLoad already cleared.
    f.t.window().layoutIfNeeded();
    f.t.ui().advance(2);
    EXPECT_EQ(f.list->firstPages, 1);
    f.list->reply(30, true);
    f.t.ui().advance(1);
    EXPECT_FALSE(f.list->isReloading());
    // The reply closes the refresh, so the list must return to its resting place.
    EXPECT_EQ(f.list->contentInset().top, 0);
    EXPECT_EQ(f.list->contentOffset().y, 0);
    EXPECT_EQ(f.list->refreshHeaderView()->statusText(), "下拉刷新");
}

TEST(BaseTableView, PullTriggersAtSixtyFiveNotSixtyFour) {
    struct Case {
        double pull;
        int refreshes;
    };
    for (Case c : {Case{64, 0}, Case{65, 1}, Case{90, 1}}) {
        // A new fixture for each case, so a refresh still running from the last one cannot hide a
        // trigger.
        Fixture f;
        f.t.ui().drag({160, 100}, {160, 100 + c.pull}, 10, 0.3);
        EXPECT_EQ(f.list->firstPages, c.refreshes) << c.pull;
        f.t.ui().settle();
        // No reply is sent, so a triggered list rests at -60 with its header open, while the
        // 64-point pull springs back to 0.
        EXPECT_EQ(f.list->contentOffset().y, c.refreshes ? -60 : 0) << c.pull;
    }
}

TEST(BaseTableView, PullingStateFollowsTheFinger) {
    Fixture f;
    auto& header = *f.list->refreshHeaderView();
    f.t.ui().press({160, 100});
    // The pull is the finger's distance from y = 100: 50 here, then 70, which is past 65, then
    // back to 40. Letting go at 40 must not refresh.
    f.t.ui().moveTo({160, 150});
    EXPECT_EQ(header.statusText(), "下拉刷新");
    f.t.ui().moveTo({160, 170});
    EXPECT_EQ(header.statusText(), "释放立即刷新");
    f.t.ui().moveTo({160, 140});
    EXPECT_EQ(header.statusText(), "下拉刷新");
    f.t.ui().release();
    EXPECT_EQ(f.list->firstPages, 0);
}

TEST(BaseTableView, LoadMoreFooter) {
    Fixture f;
    // No rows: hidden, and scrolling starts nothing.
    EXPECT_FALSE(f.footerShown());
    // The list is empty, so the row count check stops the request whatever the offset.
    f.list->setContentOffset({0, 10});
    EXPECT_EQ(f.list->nextPages, 0);

    // A full first page offers the next one.
    f.list->reply(30, true);
    ASSERT_TRUE(f.footerShown());
    EXPECT_EQ(f.footerTitle(), "上拉加载更多...");

    // Scrolling near the end asks once, even with a second scroll event.
    double end = f.list->contentSize().height - 568 + 115;
    // end solves y + 568 - content height - 115 = 0, where 568 is the screen's height and not the
    // list's 504. One point less must ask for nothing, and the exact value must ask.
    f.list->setContentOffset({0, end - 1});
    EXPECT_EQ(f.list->nextPages, 0);
    f.list->setContentOffset({0, end});
    EXPECT_EQ(f.list->nextPages, 1);
    EXPECT_EQ(f.footerTitle(), "正在加载...");
    EXPECT_FALSE(f.list->moreButton()->isEnabled());
    // Still past the threshold, but the first request has not been answered, so _loadingMore
    // blocks a second.
    f.list->setContentOffset({0, end + 5});
    EXPECT_EQ(f.list->nextPages, 1);

    // A short page ends it: the footer hides.
    f.list->reply(12, false);
    // There are now 42 rows and isMore is false: the footer hides although the list is not empty.
    EXPECT_FALSE(f.footerShown());
    EXPECT_FALSE(f.list->isLoadingMore());
    // Far past the threshold, so only the cleared isMore can be what prevents a request.
    f.list->setContentOffset({0, f.list->contentSize().height});
    EXPECT_EQ(f.list->nextPages, 1);
}

TEST(BaseTableView, FooterTapAndListsWithoutPullUp) {
    {
        Fixture f;
        f.list->reply(30, true);
        // The footer on screen, not yet near enough the end to load by itself.
        f.list->setContentOffset({0, f.list->contentSize().height - 504});
        // The offset is the content height less 504, which is 51 points short of the loading
        // threshold at the content height less 453. The request below can therefore come only from
        // the tap.
        EXPECT_EQ(f.list->nextPages, 0);
        ASSERT_TRUE(f.t.ui().tap("上拉加载更多..."));
        EXPECT_EQ(f.list->nextPages, 1);
    }
    {
        Fixture f(false, false);
        f.list->reply(30, true);
        f.list->setContentOffset({0, f.list->contentSize().height});
        // Without a pull-up callback the call returns before the footer is touched, so the title
        // must not change to the loading text.
        f.list->loadMoreAction();
        EXPECT_EQ(f.list->nextPages, 0);
        EXPECT_EQ(f.footerTitle(), "上拉加载更多...");
    }
}

TEST(BaseTableView, LastUpdateTimeKeys) {
    UiTestScope t;
    TestDataDir dir;
    t.loop().clock().setUnixTime(1700000000);
    // Constructing a list already stores the current time, under the default key because no other
    // has been set.
    auto a = std::make_shared<BaseTableView>(Rect{0, 0, 320, 400});
    auto b = std::make_shared<BaseTableView>(Rect{0, 0, 320, 400});
    auto& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.stringForKey(RefreshTableHeaderView::kDefaultTimeKey), "1700000000.000000");
    // Ten minutes later, so the time stored under the list's own key differs from the one checked
    // above.
    t.loop().clock().setUnixTime(1700000600);
    auto own = std::make_shared<BaseTableView>(Rect{0, 0, 320, 400});
    own->setTimeKey("playRondTableViewTime");
    // The constructor's refresh ran before the key was set, so another is needed to store a time
    // under the new key.
    own->refreshHeaderView()->refreshLastUpdatedDate();
    EXPECT_EQ(d.stringForKey("playRondTableViewTime"), "1700000600.000000");
    // Both lists without a key of their own show the shared stored time.
    t.window().addSubview(a);
    t.window().addSubview(b);
    // A small offset change sends a scroll event to each header before their texts are compared.
    a->setContentOffset({0, 1});
    b->setContentOffset({0, 1});
    EXPECT_EQ(a->refreshHeaderView()->lastUpdatedText(), b->refreshHeaderView()->lastUpdatedText());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // time itself open.
    EXPECT_EQ(a->refreshHeaderView()->lastUpdatedText().rfind("上次更新时间: ", 0), 0u);
}

TEST(DazImageMessage, LogoCentredTextBelow) {
    UiTestScope t;
    auto v = std::make_shared<DazImageMessage>(Rect{0, 0, 320, 416});
    v->label().setText("没有搜索到结果喔~");
    Rect img = v->imageView()->frame();
    EXPECT_DOUBLE_EQ(img.midX(), 160);
    // Half of 416 is 208, and the picture's centre sits 40 points above that, at 168.
    EXPECT_DOUBLE_EQ(img.midY(), 208 - 40);
    Rect l = v->labelPtr()->frame();
    EXPECT_DOUBLE_EQ(l.y(), img.maxY());
    EXPECT_DOUBLE_EQ(l.width(), img.width() + 100);
    EXPECT_DOUBLE_EQ(l.height(), 40);
    t.window().addSubview(v);
    EXPECT_TRUE(t.ui().find("没有搜索到结果喔~"));
}

TEST(MoreMessageTableHeaderView, PullUpPastTheEnd) {
    UiTestScope t;
    TestDataDir dir;
    // The checks below compare formatted times, so the result must not depend on the machine's
    // time zone.
    Dates::setDeviceTimeZoneForTesting("UTC");
    struct D : MoreMessageTableHeaderDelegate {
        int triggered = 0;
        bool busy = false;
        void pullHeaderDidTrigger(PullHeaderView&) override {
            ++triggered;
            // Stays true after the trigger, so the footer sees a load in progress for the rest of
            // the test.
            busy = true;
        }
        bool pullHeaderIsLoading(PullHeaderView&) override { return busy; }
        double pullHeaderLastUpdated(PullHeaderView&) override {
            return 1700000000;  // 2023-11-14 22:13:20 UTC
        }
    } d;
    struct List : ScrollView, ScrollViewDelegate {
        using ScrollView::ScrollView;
        MoreMessageTableHeaderView* footer = nullptr;
        void scrollViewDidScroll(ScrollView& s) override { footer->didScroll(s); }
        void scrollViewDidEndDragging(ScrollView& s, bool) override {
            footer->didEndDragging(s);
        }
    };
    auto list = std::make_shared<List>(Rect{0, 0, 320, 400});
    // Content as high as the view makes offset 0 the end already, so the finger's upward travel is
    // the whole pull. Bouncing is switched on so that content which fits can still be dragged.
    list->setContentSize({320, 400});
    list->alwaysBounceVertical = true;
    auto footer = std::make_shared<MoreMessageTableHeaderView>(Rect{0, 400, 320, 65});
    footer->setDelegate(&d);
    footer->setState(MoreMessageTableHeaderView::State::Normal);
    // Set before the list becomes its own delegate, since the scroll handlers use the pointer
    // unchecked.
    list->footer = footer.get();
    list->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(list));
    list->addSubview(footer);
    t.window().addSubview(list);
    EXPECT_EQ(footer->statusText(), "上拉加载更多...");
    EXPECT_EQ(footer->lastUpdatedText().rfind("最后更新: 2023/11/1", 0), 0u);
    // What is stored here is the displayed text, not a number of seconds as in the pull-down
    // header.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("RefreshTableView_LastRefresh"),
              footer->lastUpdatedText());
    t.ui().drag({160, 300}, {160, 235});  // 65: not past
    EXPECT_EQ(d.triggered, 0);
    t.ui().settle();
    t.ui().press({160, 300});
    // From 300 the finger travels 50, then 80 points; only the second is past 65 and changes the
    // text.
    t.ui().moveTo({160, 250});
    t.ui().moveTo({160, 220});
    EXPECT_EQ(footer->statusText(), "松开加载更多...");
    t.ui().release();
    EXPECT_EQ(d.triggered, 1);
    EXPECT_EQ(footer->statusText(), "加载中...");
    // Equals the footer's height, keeping it visible below the content until loading finishes.
    EXPECT_EQ(list->contentInset().bottom, 65);
    footer->didFinishLoading(*list);
    EXPECT_EQ(list->contentInset().bottom, 0);
    // 22 hours before 22:13:20 is 00:13:20, and midnight is written as 12 in the 12-hour form.
    // substr(11) skips the ten characters of the date and the separator.
    EXPECT_EQ(MoreMessageTableHeaderView::formatDate(1700000000 - 22 * 3600).substr(11),
              "12:13:上午");
    Dates::setDeviceTimeZoneForTesting("");
}

}  // namespace base_table_view_test
