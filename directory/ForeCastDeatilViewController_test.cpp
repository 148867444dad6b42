// The spare forecast detail screen against the stand-in: the forecast shown, the praise with
// and without a user, and the analyst page from the head.
#include "directory/ForeCastDeatilViewController.h"

#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Tests call open() themselves, not SetUp, so that a test can store or leave out the user before
// the page exists.
class SpareDetailTest : public DirectoryTest {
  protected:
    std::shared_ptr<ForeCastDeatilViewController> page;
    std::shared_ptr<XXNavigationController> nav;
    void open() {
        page = std::make_shared<ForeCastDeatilViewController>();
        page->foreCastId = "1";
        nav = std::make_shared<XXNavigationController>(page);
        scope.show(nav);
        settleRequests();
    }
};

TEST_F(SpareDetailTest, ShowsTheForecastAndPraisesOnce) {
    // The user is stored before the page opens, so the praise further down finds one and is sent
    // instead of leading to the login.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("55"), "UserId"));
    open();
    EXPECT_EQ(page->title(), "预测详情");
    EXPECT_EQ(sent("190362").at(0)["Id"], Value("1"));
    EXPECT_EQ(page->titleLabel->text(), "黄金短线看多");
    EXPECT_EQ(page->nameLabel->text(), "金牛老李");
    EXPECT_EQ(page->contentTextView->text(), "支撑1280，阻力1310。\n建议轻仓操作，严格止损。");
    EXPECT_EQ(page->goodsLabel->text(), "7");
    // zan() sends a request, so the count is read after the replies have settled: 7 becomes 8, and
    // the refused second praise leaves it at 8.
    page->zan();
    settleRequests();
    EXPECT_EQ(page->goodsLabel->text(), "8");
    page->zan();  // refused the second time
    settleRequests();
    EXPECT_EQ(page->goodsLabel->text(), "8");
    page->intoDeatil();
    ui().runUntilIdle();
    auto person = std::dynamic_pointer_cast<PersonDeatilViewController>(nav->topViewController());
    ASSERT_TRUE(person);
}

// With no "UserId" stored, the login may be presented by the page or by its navigation controller,
// so either is accepted; the zero count shows that no praise request went out first.
TEST_F(SpareDetailTest, PraiseWithoutAUserAsksForTheLogin) {
    open();
    page->zan();
    ui().runUntilIdle();
    EXPECT_TRUE(page->presentedViewController() || nav->presentedViewController());
    EXPECT_EQ(countOf("131123"), 0u);
}

}  // namespace
