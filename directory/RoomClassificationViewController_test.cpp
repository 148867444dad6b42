// The classification home page against the stand-in: the banner (pages with pictures, the
// automatic turning over them, links opened only when they are web addresses, closing on an
// empty reply, the timer ending with the page), the six category buttons and the page
// without network.
#include "directory/RoomClassificationViewController.h"

#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PlayListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Four rows, which give the tags 1011 to 1014: the second has no picture and the fourth links to
// something other than a web address. The last piece needs the J delimiter because its text holds
// a parenthesis followed by a quote, which would end a plain raw string.
constexpr const char* kThreeBanners =
    R"({"Code":0,"Data":[{"PicUrl":"http://127.0.0.1:9/a.png","LinkUrl":"https://a.example/1"},)"
    R"({"PicUrl":"","LinkUrl":"https://a.example/2"},)"
    R"({"PicUrl":"http://127.0.0.1:9/c.png","LinkUrl":"https://a.example/3"},)"
    R"J({"PicUrl":"http://127.0.0.1:9/d.png","LinkUrl":"javascript:alert(1)"}]})J";

class ClassificationTest : public DirectoryTest {
  protected:
    std::shared_ptr<RoomClassificationViewController> page;
    std::shared_ptr<XXNavigationController> nav;

    // Canned replies have to be set before this call, because the page sends its banner request
    // while it is being shown.
    void open() {
        page = std::make_shared<RoomClassificationViewController>();
        nav = std::make_shared<XXNavigationController>(page);
        scope.show(nav);
        settleRequests();
    }
    double bannerX() { return page->scrollBanner->contentOffset().x; }
};

TEST_F(ClassificationTest, BannerTurnsOverThePicturesAndOpensWebLinksOnly) {
    svc.setCannedReply("190710", kThreeBanners);
    open();
    EXPECT_EQ(countOf("190710"), 1u);
    EXPECT_EQ(sent("190710")[0]["DeviceType"], Value(1));
    EXPECT_EQ(sent("190710")[0]["DisplayType"], Value(3));
    const double w = Screen::main().size().width;
    // The row without a picture still takes up its page, so the content is four screens wide while
    // urlArray below has three entries.
    EXPECT_EQ(page->scrollBanner->contentSize().width, 4 * w);
    EXPECT_EQ(page->urlArray.size(), 3u);
    EXPECT_TRUE(page->scrollBanner->viewWithTag(1011));
    EXPECT_FALSE(page->scrollBanner->viewWithTag(1012));
    EXPECT_EQ(page->scrollBanner->viewWithTag(1013)->frame().x(), 2 * w);
    // Every 5 s the next page with a picture; after the last, the first again.
    const double expected[] = {2 * w, 3 * w, 0, 2 * w};
    // Page 1 has no picture, so the turning goes from 0 to 2w, 3w and back to 0. Steps of 5.5 s
    // leave room for one turn each: the turns at about 5, 10, 15 and 20 s fall before the checks
    // at 5.5, 11, 16.5 and 22 s.
    for (double x : expected) {
        ui().advance(5.5);
        EXPECT_EQ(bannerX(), x);
    }
    auto& opened = Application::shared().openedExternalURLs();
    // The application object is shared, so only the growth of its list is compared.
    const std::size_t before = opened.size();
    // Tag 1013 is 1011 + 2, the third row.
    page->showBanner(1013);
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), "https://a.example/3");
    page->showBanner(1014);  // not a web address
    page->showBanner(1099);  // no such row
    EXPECT_EQ(opened.size(), before + 1);
}

TEST_F(ClassificationTest, EmptyReplyClosesTheBanner) {
    svc.setCannedReply("190710", R"({"Code":0,"Data":[]})");
    open();
    const Size s = Screen::main().size();
    EXPECT_FALSE(page->scrollBanner);
    EXPECT_FALSE(page->scrollBg->viewWithTag(RoomClassificationViewController::kCloseContainerTag));
    // The content moves up by the banner's 80 points and grows by the same 80, so its lower edge
    // stays at the screen height less 115.
    EXPECT_EQ(page->scrollBg->frame(), Rect(0, -80, s.width, s.height - 115 + 80));
    ui().advance(6);  // the turning has nothing to turn
}

TEST_F(ClassificationTest, CloseButtonAndCategoryButtons) {
    open();
    ASSERT_TRUE(page->scrollBanner);
    ASSERT_TRUE(ui().tap(ui().findAccessibility("closeBanner")));
    EXPECT_FALSE(page->scrollBanner);
    // Each pair is a button tag and the typeList its page must get. The two do not run in step:
    // 1457 gives 4 and 1460 gives 1.
    const std::pair<int, int> cases[] = {{1456, 0}, {1457, 4}, {1458, 2},
                                         {1459, 3}, {1460, 1}, {1461, 5}};
    for (const auto& [tag, mode] : cases) {
        auto b = std::dynamic_pointer_cast<Button>(page->scrollBg->viewWithTag(tag));
        ASSERT_TRUE(b) << tag;
        page->tabButton(b.get());
        ui().runUntilIdle();
        auto list = std::dynamic_pointer_cast<PlayListViewController>(nav->topViewController());
        ASSERT_TRUE(list) << tag;
        EXPECT_EQ(list->typeList, mode) << tag;
        EXPECT_TRUE(list->hidesBottomBarWhenPushed());
        // Popped before the next round, so that the top page checked there is the one its own
        // button pushed.
        nav->popViewController(false);
        ui().runUntilIdle();
    }
}

TEST_F(ClassificationTest, TheTimerEndsWithThePage) {
    open();
    // Held weakly, so that the test itself does not keep the timer alive.
    std::weak_ptr<Timer> timer = page->timer;
    ASSERT_TRUE(timer.lock());
    // Another page takes the window first; then the two references of the fixture go. While one of
    // these remained, the page would live on and so could its timer.
    scope.show(std::make_shared<ViewController>());
    nav.reset();
    page.reset();
    ui().runUntilIdle();
    auto t = timer.lock();
    EXPECT_TRUE(!t || !t->isValid());
}

TEST_F(ClassificationTest, WithoutNetworkTheBannerAndButtonsStillCome) {
    // Set before the page opens, since the start-up requests depend on it: the banner is still
    // asked for, 90385 is not.
    Reachability::setForcedForTesting(false);
    open();
    EXPECT_EQ(countOf("190710"), 1u);
    EXPECT_EQ(countOf("90385"), 0u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(page->scrollBg->viewWithTag(1456 + i)) << i;
}

}  // namespace
