// The live-rooms tab against the stand-in over real sockets: the categories and their
// tabs, the retry after a failed start, sorting, the live-only box, search and the
// collected-rooms page; and a headless walk that keeps its screens as PNGs.
#include "directory/HomePlayViewController.h"

#include <filesystem>

#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PlayNewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

class HomePlayTest : public DirectoryTest {
  protected:
    std::shared_ptr<HomePlayViewController> home;
    std::shared_ptr<XXNavigationController> nav;

    void open() {
        home = std::make_shared<HomePlayViewController>();
        home->typeList = 2;
        nav = std::make_shared<XXNavigationController>(home);
        scope.show(nav);
        settleAll();
    }
    // Lets the lists' first loads and every reply through.
    void settleAll() {
        for (int i = 0; i < 3; ++i) {
            // The shell lays the window out before every frame; the lists load after
            // their first layout.
            scope.window().layoutIfNeeded();
            ui().advance(1);
            settleRequests();
        }
    }
    static std::string showRoomKind() {
        return UserDefaults::standardUserDefaults().stringForKey("ShowRoomKind");
    }
    std::vector<std::string> tabTitles() {
        std::vector<std::string> out;
        if (!home->titleScrollView()) return out;
        for (int i = 0;; ++i) {
            auto b = std::dynamic_pointer_cast<Button>(
                home->titleScrollView()->viewWithTag(HomePlayViewController::kTabTagBase + i));
            if (!b) break;
            out.push_back(b->currentTitle());
        }
        return out;
    }
    // Taps a segment of the collected-rooms page ("最近收听" is 1).
    bool tapSegment(int i) {
        auto seg = ui().findClass<SegmentedControl>();
        if (!seg) return false;
        ui().tapAt(seg->convertPoint(seg->segmentRect(i).center(), nullptr));
        return seg->selectedSegmentIndex() == i;
    }
    // Brings the root into view again (as after a pushed page is popped).
    void reappear() {
        home->beginAppearanceTransition(false, false);
        home->endAppearanceTransition();
        home->beginAppearanceTransition(true, false);
        home->endAppearanceTransition();
        settleAll();
    }
};

TEST_F(HomePlayTest, FirstStartStoresTheCategoriesInReplyOrder) {
    svc.setCannedReply(
        "50534",
        R"({"Code":0,"Data":[{"CategoryId":12,"CategoryName":"A","Extra":1},{"CategoryId":7,"CategoryName":"B"},{"CategoryId":12,"CategoryName":"A"}]})");
    open();
    EXPECT_EQ(showRoomKind(), "12,,,7");
    EXPECT_EQ(tabTitles(), (std::vector<std::string>{"推荐", "A", "B"}));
    EXPECT_EQ(sent("50534").at(0)["EditTime"], Value("0"));
    // Every tab's list loaded its first page by itself.
    EXPECT_GE(countOf("51521"), 3u);
}

TEST_F(HomePlayTest, StoredCategoriesMergeWithTheReply) {
    ASSERT_TRUE(
        UserDefaults::standardUserDefaults().setObject(Value("12,,,7,,,3"), "ShowRoomKind"));
    svc.setCannedReply(
        "50534",
        R"({"Code":0,"Data":[{"CategoryId":7,"CategoryName":"B"},{"CategoryId":12,"CategoryName":"A"},{"CategoryId":5,"CategoryName":"C"}]})");
    open();
    EXPECT_EQ(showRoomKind(), "12,,,7,,,5");
    EXPECT_EQ(tabTitles(), (std::vector<std::string>{"推荐", "A", "B", "C"}));
}

TEST_F(HomePlayTest, IdStoredAsTextMatchesAsInteger) {
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("012"), "ShowRoomKind"));
    svc.setCannedReply("50534", R"({"Code":0,"Data":[{"CategoryId":12,"CategoryName":"A"}]})");
    open();
    EXPECT_EQ(showRoomKind(), "012");
    EXPECT_EQ(tabTitles(), (std::vector<std::string>{"推荐", "A"}));
}

TEST_F(HomePlayTest, NoNetworkTriesAgainWhenTheTabNextAppears) {
    Reachability::setForcedForTesting(false);
    open();
    EXPECT_TRUE(ui().find("网络不给力，请稍候再试！"));
    EXPECT_EQ(
        ui().findAll([](View& v) { return v.displayText() == "网络不给力，请稍候再试！"; }).size(),
        1u);
    EXPECT_EQ(countOf("50534"), 0u);
    EXPECT_EQ(countOf("90385"), 0u);
    EXPECT_TRUE(tabTitles().empty());
    Reachability::setForcedForTesting(true);
    reappear();
    EXPECT_EQ(countOf("50534"), 1u);
    EXPECT_EQ(countOf("90385"), 1u);
    EXPECT_EQ(tabTitles().size(), 6u);  // "推荐" and the stand-in's five
}

TEST_F(HomePlayTest, FailedCategoriesRequestIsSentAgainOnAppearing) {
    svc.setCannedReply("50534", R"({"Code":1,"Des":"忙"})");
    open();
    EXPECT_EQ(tabTitles(), std::vector<std::string>{"推荐"});
    svc.clearCannedReply("50534");
    reappear();
    EXPECT_EQ(countOf("50534"), 2u);
    EXPECT_EQ(tabTitles().size(), 6u);
    EXPECT_EQ(countOf("90385"), 1u);  // the chain runs once
    reappear();
    EXPECT_EQ(countOf("50534"), 2u);
}

TEST_F(HomePlayTest, ServiceDownShowsTheIndicatorUntilTheFailure) {
    // The stand-in holds the requests until it stops, so the indicator is seen before any
    // failure can arrive; stopping closes the connections and its port.
    svc.setHttpSilent(true);
    home = std::make_shared<HomePlayViewController>();
    home->typeList = 2;
    nav = std::make_shared<XXNavigationController>(home);
    scope.show(nav);
    auto alert = WDAlert::shareAlert();
    ASSERT_TRUE(alert->HUD);
    EXPECT_EQ(alert->HUD->superview(), home->view());
    EXPECT_EQ(alert->HUD->labelText, "加载中");
    EXPECT_FALSE(ui().find("网络不给力，请稍候再试！"));

    svc.stop();
    settleAll();
    EXPECT_FALSE(alert->HUD);
    EXPECT_TRUE(ui().find("网络不给力，请稍候再试！"));
    EXPECT_EQ(tabTitles(), std::vector<std::string>{"推荐"});
    auto list = home->listWithTag(HomePlayViewController::kListTagBase);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->placeHolderImage()->isHidden());
}

TEST_F(HomePlayTest, SortAndLiveOnlyBoxReloadTheSelectedList) {
    open();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    ui().settle();
    auto box = std::dynamic_pointer_cast<Button>(ui().find("只显示在播"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isEnabled());  // "推荐" is selected
    size_t before = countOf("51521");
    ASSERT_TRUE(ui().tap("按直播总时长排序"));
    settleAll();
    ASSERT_EQ(countOf("51521"), before + 1);
    EXPECT_EQ(sent("51521").back()["flag"], Value(4));
    EXPECT_FALSE(sent("51521").back().asDict()->hasKey("CategoryId"));
    EXPECT_FALSE(home->view()->viewWithTag(HomePlayViewController::kSortMenuTag));

    // Another tab, then the box.
    ASSERT_TRUE(ui().tap("原油"));
    settleAll();
    auto last = sent("51521").back();
    EXPECT_EQ(last["CategoryId"], Value(7));
    EXPECT_EQ(last["flag"], Value(4));
    EXPECT_EQ(last["status"], Value(1));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    ui().settle();
    box = std::dynamic_pointer_cast<Button>(ui().find("只显示在播"));
    ASSERT_TRUE(box && box->isEnabled());
    ASSERT_TRUE(ui().tap(box));
    settleAll();
    last = sent("51521").back();
    EXPECT_EQ(last["status"], Value(0));
    EXPECT_EQ(last["CategoryId"], Value(7));
    // Only rooms on air came back.
    auto list = home->listWithTag(HomePlayViewController::kListTagBase + 2);
    ASSERT_TRUE(list && list->data->count() > 0);
    for (const auto& row : *list->data) EXPECT_EQ(row["Status"].intValue(), 103);
}

// The box shows the state of the list in view: ticked on the list it filtered, clear on a list
// reached by a swipe (which is not reloaded) and on the recommended list.
TEST_F(HomePlayTest, LiveOnlyBoxShowsTheStateOfTheListInView) {
    open();
    auto box = [&] {
        ui().tap(ui().findAccessibility("排序"));
        ui().settle();
        return std::dynamic_pointer_cast<Button>(ui().find("只显示在播"));
    };
    auto closeMenu = [&] {
        ui().tap(ui().findAccessibility("排序"));
        ui().settle();
    };
    auto b = box();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isSelected());  // "推荐" lists every room
    closeMenu();
    ASSERT_TRUE(ui().tap("原油"));
    settleAll();
    b = box();
    ASSERT_TRUE(b && b->isEnabled());
    ASSERT_TRUE(ui().tap(b));
    settleAll();
    EXPECT_TRUE(b->isSelected());
    closeMenu();
    // A swipe to the next list, which still shows every room.
    auto area = home->listArea();
    ASSERT_TRUE(area);
    area->setContentOffset({area->contentOffset().x + area->frame().width(), 0});
    home->scrollViewDidEndDecelerating(*area);
    ui().settle();
    b = box();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isSelected());
}

TEST_F(HomePlayTest, SearchAndCollectedPages) {
    open();
    // An empty field does nothing.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    ui().settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ASSERT_TRUE(ui().tap(home->searchField()));
    ASSERT_TRUE(ui().type("abc"));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    settleAll();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto search = std::dynamic_pointer_cast<HomePlayViewController>(nav->viewControllers().back());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->typeList, 7);
    EXPECT_EQ(sent("51521").back()["KeyQuery"], Value("abc"));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("返回")));
    settleAll();
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    // Back on the tab the field is empty and shows its placeholder: the search button opens
    // nothing, and typing starts a new key.
    EXPECT_EQ(home->searchField()->text(), "");
    EXPECT_TRUE(ui().find("直播间标题、ID或分析师名字"));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    ui().settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    ASSERT_TRUE(ui().tap(home->searchField()));
    ASSERT_TRUE(ui().type("黄金\n"));
    settleAll();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(sent("51521").back()["KeyQuery"], Value("黄金"));
    nav->popViewController(false);
    settleAll();

    ASSERT_TRUE(ui().tap(ui().findAccessibility("收藏")));
    settleAll();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(sent("50517").back()["PageSize"], Value("2000000"));
    ASSERT_TRUE(tapSegment(1));
    settleAll();
    EXPECT_EQ(countOf("50526"), 1u);
}

// The return key searches from the root and again on the search page, where editing the key
// (typing, deleting) keeps the list's key in step.
TEST_F(HomePlayTest, ReturnKeySearchesAndTheSearchPageTakesEdits) {
    open();
    ASSERT_TRUE(ui().tap(home->searchField()));
    ASSERT_TRUE(ui().type("ab\n"));
    settleAll();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto search = std::dynamic_pointer_cast<HomePlayViewController>(nav->viewControllers().back());
    ASSERT_TRUE(search && search->searchField());
    EXPECT_EQ(sent("51521").back()["KeyQuery"], Value("ab"));

    ASSERT_TRUE(ui().tap(search->searchField()));
    ASSERT_TRUE(ui().type("原油1"));
    ASSERT_TRUE(ui().backspace());
    EXPECT_EQ(search->searchField()->text(), "ab原油");
    size_t before = countOf("51521");
    ASSERT_TRUE(ui().type("\n"));
    settleAll();
    ASSERT_EQ(countOf("51521"), before + 1);
    EXPECT_EQ(sent("51521").back()["KeyQuery"], Value("ab原油"));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

// Walks the tab as a new user would and writes each screen to the build folder.
TEST_F(HomePlayTest, HeadlessWalkKeepsItsScreens) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/rooms-walk";
    std::filesystem::create_directories(dir);
    auto shot = [&](const std::string& name) {
        EXPECT_TRUE(ui().snapshot(dir + "/" + name + ".png")) << name;
    };
    open();
    auto first = home->listWithTag(HomePlayViewController::kListTagBase);
    ASSERT_TRUE(first && first->data->count() == 30u);
    ASSERT_TRUE(ui().find("推荐"));
    shot("01-recommended");
    ASSERT_TRUE(ui().tap("原油"));
    settleAll();
    shot("02-category");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    ui().settle();
    shot("03-sort-menu");
    ASSERT_TRUE(ui().tap("按收藏最多排行"));
    settleAll();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));
    ui().settle();
    ASSERT_TRUE(ui().tap("只显示在播"));
    settleAll();
    shot("04-live-only");
    auto oil = home->listWithTag(HomePlayViewController::kListTagBase + 2);
    ASSERT_TRUE(oil && oil->data->count() > 0);
    ASSERT_TRUE(ui().tap(ui().findAccessibility("排序")));  // closes the menu
    ui().settle();
    ASSERT_TRUE(ui().tap(home->searchField()));
    ASSERT_TRUE(ui().type("黄金"));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("搜索")));
    settleAll();
    ASSERT_TRUE(ui().findContaining("黄金"));
    shot("05-search");
    nav->popViewController(false);
    settleAll();
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("收藏")));
    settleAll();
    shot("06-collected");
    ASSERT_TRUE(tapSegment(1));
    settleAll();
    shot("07-recent");
    nav->popViewController(false);
    settleAll();
    // A tile of the list in view opens the room page.
    auto cell = std::dynamic_pointer_cast<PlayNewCell>(
        oil->TableView::cellForRowAtIndexPath(IndexPath{0, 0}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(ui().tap(cell->assetArray[0]));
    ui().settle();
    shot("08-room");
    ASSERT_TRUE(ui().tap("关闭"));
    ui().settle();
}

}  // namespace
