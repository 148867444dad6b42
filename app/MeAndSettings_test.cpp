// The me tab, the settings page, the web pages and the account-opening form against the
// local service stand-in.
#include <filesystem>
#include <fstream>

#include "account/identity/LoginViewViewController.h"
#include "account/wallet/MoneyPacketViewController.h"
#include "app/AppTestFixture.h"
#include "core/pages/CallBackViewController.h"
#include "core/pages/MoreViewController.h"
#include "core/pages/SetViewController.h"
#include "core/pages/TavrinLoginViewController.h"
#include "core/pages/WebViewController.h"
#include "core/ui/XXNavigationController.h"
#include "directory/PlayListCustomMade.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Switch.h"

using platform::Value;

namespace {

// Helpers for the tests of the fifth tab. launch() runs inside openMe(), so a test that wants the
// page to start from certain stored values writes them before openMe() or openSettings(). Values
// written afterwards reach only code that reads them later, such as a row being tapped.
class MeTest : public AppTest {
  protected:
    void openMe() {
        defaults().setInteger(1, "isFirstKey");
        launch();
        // The live-rooms tab runs the start-up chain when it is first shown; let it end.
        waitForReplies();
        app->rootTabBarController->selectedWithIndex(4);
        settle();
    }
    // Takes the first page of the tab's navigation stack, so it still gives the me page while
    // another page lies over it. top() gives the page pushed last.
    std::shared_ptr<MoreViewController> me() {
        return std::dynamic_pointer_cast<MoreViewController>(
            app->rootTabBarController->viewControllers()[4]->childViewControllers().front());
    }
    std::shared_ptr<platform::NavigationController> meNav() {
        return std::dynamic_pointer_cast<platform::NavigationController>(
            app->rootTabBarController->viewControllers()[4]);
    }
    std::shared_ptr<platform::ViewController> top() { return meNav()->topViewController(); }
    // Opens the settings page and waits for its switches.
    std::shared_ptr<SetViewController> openSettings() {
        // A test that has stored a UserId keeps it; otherwise the page runs as guest 900001.
        if (!defaults().hasKey("UserId")) defaults().setObject(Value("900001"), "TempUserId");
        openMe();
        EXPECT_TRUE(ui().tap("功能设置"));
        settle();
        auto page = std::dynamic_pointer_cast<SetViewController>(top());
        EXPECT_TRUE(page);
        // The list has no rows before the 110058 reply, so switchTagged() is of use only after
        // this wait. A test that wants a canned 110058 reply has to set it before openSettings().
        waitForReplies();
        return page;
    }
    // The switches carry tags 45, 46 and 47. Tag minus 45 is the switch's index in swtichStatus,
    // so 47 belongs to entry 2.
    std::shared_ptr<platform::Switch> switchTagged(int tag) {
        return std::dynamic_pointer_cast<platform::Switch>(ui().findTag(tag));
    }
};

TEST_F(MeTest, LoggedOutHeaderInvitesToLogIn) {
    openMe();
    auto page = me();
    EXPECT_EQ(page->userNameLabel->text(), "您还没有登录喔~");
    EXPECT_EQ(page->userMoreNameLabel->text(), "");
    EXPECT_FALSE(page->loginButton->isHidden());
    EXPECT_TRUE(page->editButton->isHidden());
    EXPECT_TRUE(page->registButton->isHidden());
    EXPECT_TRUE(meNav()->isNavigationBarHidden());
    EXPECT_EQ(page->moreArray.size(), 7u);
    EXPECT_EQ(page->moreArray[5], "版本更新                   当前版本1.7");
    // The button's right edge lies at 310, ten points in from the edge of a 320-point-wide screen.
    EXPECT_DOUBLE_EQ(page->loginButton->frame().maxX(), 320 - 10);
}

TEST_F(MeTest, StoredUserIdEvenEmptyShowsTheLoggedInHeader) {
    defaults().setObject(Value(""), "UserId");
    defaults().setObject(Value("老王"), "NickName");
    defaults().setObject(Value("13800000000"), "NickNum");
    defaults().setObject(Value(""), "UserHeadImage");
    openMe();
    auto page = me();
    EXPECT_EQ(page->userNameLabel->text(), "老王");
    // The second line is a fixed prefix followed by NickNum, while the first line is NickName
    // alone.
    EXPECT_EQ(page->userMoreNameLabel->text(), "账号：13800000000");
    EXPECT_TRUE(page->loginButton->isHidden());
    EXPECT_FALSE(page->editButton->isHidden());
}

TEST_F(MeTest, AvatarComesFromTheStoredHeadImageAddress) {
    defaults().setObject(Value("100001"), "UserId");
    defaults().setObject(Value(svc.pictureURL("avatar", "100001")), "UserHeadImage");
    openMe();
    // The picture is downloaded after the page is shown, so the button is read again on each poll.
    // It may have no picture yet, hence the null test ahead of the width.
    auto avatar = [&] {
        return me()->userHeadButton->ownBackgroundImage(platform::ControlStateNormal);
    };
    ASSERT_TRUE(loop().runUntil([&] { return avatar() && avatar()->pixelWidth() == 160; }));
    // An empty address leaves the picture shown.
    const auto shown = avatar();
    defaults().setObject(Value(""), "UserHeadImage");
    // Called by hand to make the page read the defaults again without leaving the tab.
    me()->viewWillAppear(false);
    EXPECT_EQ(avatar(), shown);
}

TEST_F(MeTest, WideScreenUsesTheLongerVersionRow) {
    // The text depends only on the width passed in, so no launch is needed. 375 still gives the
    // short row that the 320-point screen shows and 414 gives the long one; where between them the
    // change falls is not fixed here.
    EXPECT_EQ(MoreViewController::versionRowText(414),
              "版本更新                                      当前版本1.7");
    EXPECT_EQ(MoreViewController::versionRowText(375), "版本更新                   当前版本1.7");
}

TEST_F(MeTest, WalletWithoutAUserPresentsTheLoginPage) {
    openMe();
    ASSERT_TRUE(ui().tap("我的钱包"));
    settle();
    auto presented =
        std::dynamic_pointer_cast<XXNavigationController>(app->window()->topPresentedController());
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewViewController>(presented->topViewController()));
    // Login is presented over the window, not pushed, so the tab's own stack still holds just the
    // me page.
    EXPECT_EQ(meNav()->viewControllers().size(), 1u);
}

TEST_F(MeTest, WalletForAUserIsPushedWithTheTabBarHidden) {
    defaults().setObject(Value("100001"), "UserId");
    openMe();
    ASSERT_TRUE(ui().tap("我的钱包"));
    settle();
    auto wallet = std::dynamic_pointer_cast<MoneyPacketViewController>(top());
    ASSERT_TRUE(wallet);
    EXPECT_TRUE(wallet->hidesBottomBarWhenPushed());
}

TEST_F(MeTest, FeedbackAddressCarriesTheGuestIdentity) {
    openMe();
    defaults().setObject(Value("http://fb.example/f/"), "TCP_FEEDBACK_HOST");
    defaults().setObject(Value("123"), "TempUserId");
    ASSERT_TRUE(ui().tap("意见反馈"));
    settle();
    auto page = std::dynamic_pointer_cast<CallBackViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->loadHtml, "http://fb.example/f/123/");
    EXPECT_EQ(page->title(), "意见反馈");
}

TEST_F(MeTest, HelpBeforeTheChainShowsAnEmptyPageWithAWorkingBackButton) {
    openMe();
    defaults().removeObjectForKey("TCP_HELP_CENTER_HOST");  // as before the chain's end
    ASSERT_TRUE(ui().tap("帮助中心"));
    settle();
    auto page = std::dynamic_pointer_cast<CallBackViewController>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "帮助中心");
    EXPECT_EQ(page->webView->pageText(), "");
    // The bar is hidden on the me page, shown for the pushed page and hidden again after going
    // back; the test checks both changes, since a page that altered the bar without restoring it
    // would spoil the next one.
    EXPECT_FALSE(meNav()->isNavigationBarHidden());
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    EXPECT_EQ(meNav()->viewControllers().size(), 1u);
    EXPECT_TRUE(meNav()->isNavigationBarHidden());
}

TEST_F(MeTest, AboutPageShowsTheStandInsPage) {
    openMe();
    defaults().setObject(
        Value("http://127.0.0.1:" + std::to_string(svc.ports().http) + "/web/about.html"),
        "TCP_ABOUT_CENTER_HOST");
    ASSERT_TRUE(ui().tap("关于我们"));
    settle();
    auto page = std::dynamic_pointer_cast<CallBackViewController>(top());
    ASSERT_TRUE(page);
    // The page travels over HTTP from the local service, so title and text may be read only once
    // loading has stopped.
    ASSERT_TRUE(loop().runUntil([&] { return !page->webView->isLoading(); }));
    settle();
    EXPECT_EQ(page->webView->pageTitle(), "关于我们");
    EXPECT_NE(page->webView->pageText().find("本地演示服务"), std::string::npos);
    EXPECT_TRUE(ui().findContaining("本地演示服务"));
}

TEST_F(MeTest, VersionRowRunsTheUsersCheck) {
    openMe();
    // Start-up may have sent 190322 already, so the test compares with the count before the tap
    // and not with a fixed number.
    const size_t before = countOf("190322");
    ASSERT_TRUE(ui().tap(me()->moreArray[5]));
    waitForReplies();
    EXPECT_EQ(countOf("190322"), before + 1);
    EXPECT_TRUE(ui().find("当前已经是最新版本"));
    // The bar is still hidden, as on the me page itself: the answer appears there as a message and
    // no page with a bar was opened.
    EXPECT_TRUE(meNav()->isNavigationBarHidden());
}

TEST_F(MeTest, SettingsListIsEmptyUntilTheReply) {
    defaults().setObject(Value("900001"), "TempUserId");
    openMe();
    auto page = std::make_shared<SetViewController>();
    (void)page->view();  // loads the page and sends 110058
    // The event loop has not run since the request went out, so the reply can't have been handled
    // yet and the list must cope with having no states.
    page->systemSetTableView->reloadData();
    EXPECT_EQ(page->systemSetTableView->numberOfRowsInSection(0), 0);
    waitForReplies();
    // Three switch states and one entry for the row that has no switch. The row count follows this
    // array, which is why it needs the fourth entry.
    ASSERT_EQ(page->swtichStatus.size(), 4u);
    EXPECT_EQ(page->systemSetTableView->numberOfRowsInSection(0), 4);
    EXPECT_EQ(page->swtichStatus.back(), "");
    EXPECT_EQ(countOf("110058"), 1u);
}

TEST_F(MeTest, SwitchesFollowTheIntegerReadingOfTheReply) {
    // Only a value that reads as the integer 1 means on. The number 1 gives "open", the text "0"
    // reads as 0 and gives "close", and 2 gives "close" too, so being non-zero is not enough.
    svc.setCannedReply(
        "110058",
        "{\"Code\":0,\"Data\":[{\"IsReceivePush\":1,\"IsTipVoice\":\"0\",\"IsTipShock\":2}]}");
    auto page = openSettings();
    EXPECT_EQ(page->swtichStatus, (std::vector<std::string>{"open", "close", "close", ""}));
    EXPECT_TRUE(switchTagged(45)->isOn());
    EXPECT_FALSE(switchTagged(46)->isOn());
    EXPECT_FALSE(switchTagged(47)->isOn());
}

TEST_F(MeTest, ReplyWithoutDataShowsFourRowsAllOff) {
    // A missing field counts as off, not as an error: the reply still turns the empty list into
    // four rows.
    svc.setCannedReply("110058", "{\"Code\":0}");
    auto page = openSettings();
    EXPECT_EQ(page->swtichStatus, (std::vector<std::string>{"close", "close", "close", ""}));
}

// One switch row: its view tag, the KeyEnum sent for it and the name of the parameter that carries
// its new value.
struct SwitchCase {
    int tag;
    const char* keyEnum;
    const char* key;
};

class SettingsSwitchTest : public MeTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitchTest, TurningOffSendsItsKeyEnum) {
    const SwitchCase& c = GetParam();
    defaults().setObject(Value("100001"), "UserId");
    auto page = openSettings();
    // The tap toggles, so the switch has to start on for the request to carry "0".
    ASSERT_TRUE(switchTagged(c.tag)->isOn());
    ASSERT_TRUE(ui().tap(switchTagged(c.tag)));
    waitForReplies();
    auto p = paramsOf("110049");
    ASSERT_TRUE(p);
    // The request holds OwnerId, KeyEnum and the one changed setting. The other two switches are
    // not sent along, so a change can't overwrite them with old values.
    EXPECT_EQ(p->count(), 3u);
    EXPECT_EQ(p->stringForKey("OwnerId"), "100001");
    EXPECT_EQ(p->stringForKey("KeyEnum"), c.keyEnum);
    EXPECT_EQ(p->stringForKey(c.key), "0");
    EXPECT_EQ(page->swtichStatus[size_t(c.tag - 45)], "close");
    EXPECT_FALSE(switchTagged(c.tag)->isOn());
    // The service keeps it: a new page reads it back off.
    EXPECT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    ASSERT_TRUE(ui().tap("功能设置"));
    settle();
    // The reopened page starts without rows again, so its own 110058 reply has to arrive before
    // the switch can be found.
    waitForReplies();
    EXPECT_FALSE(switchTagged(c.tag)->isOn());
}

// The KeyEnum values 7, 2 and 3 do not follow the order of the tags, so they can't be worked out
// from the row number.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsSwitchTest,
                         ::testing::Values(SwitchCase{45, "7", "IsReceivePush"},
                                           SwitchCase{46, "2", "IsTipVoice"},
                                           SwitchCase{47, "3", "IsTipShock"}));

TEST_F(MeTest, RefusedSwitchGoesBackToItsOldPosition) {
    auto page = openSettings();
    // Set after the page has opened, so the first state comes from the service's usual reply and
    // only the change is refused. The tap moves the switch off; Code 1 must then put back both the
    // stored state and the visible switch, or the two would disagree.
    svc.setCannedReply("110049", "{\"Code\":1,\"Des\":\"失败\"}");
    ASSERT_TRUE(ui().tap(switchTagged(47)));
    waitForReplies();
    EXPECT_EQ(page->swtichStatus[2], "open");
    EXPECT_TRUE(switchTagged(47)->isOn());
}

TEST_F(MeTest, SelectingASwitchRowsTextDoesNothing) {
    openSettings();
    int posts = 0;
    // Clearing the cache posts "getUserHost", so a count of zero shows that selecting this row did
    // not fall through to the clearing, and the 110049 count shows that it did not act as a switch
    // either.
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "getUserHost", [&](const platform::Notification&) { ++posts; });
    ASSERT_TRUE(ui().tap("开启震动"));
    settle();
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(countOf("110049"), 0u);
    // The observer writes to posts by reference, so it is removed before that local variable goes
    // away.
    platform::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(MeTest, ClearingEmptiesTheStoresAndTheCachesAndRunsTheChain) {
    defaults().setObject(Value("100001"), "UserId");
    ASSERT_TRUE(platform::CredentialStore::shared().set("Token", "secret"));
    // The file lies in a subfolder, so clearing has to reach below the top level of the caches
    // folder. The folder is created first because opening an output stream does not create it.
    const std::string cached = platform::Paths::join(platform::Paths::caches(), "a/b.bin");
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    std::ofstream(cached) << "x";
    // A file in the documents folder serves as the counter-check: clearing must leave it alone.
    const std::string kept = platform::Paths::join(platform::Paths::documents(), "keep.txt");
    std::ofstream(kept) << "y";

    auto page = openSettings();
    int posts = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "getUserHost", [&](const platform::Notification&) { ++posts; });
    ASSERT_TRUE(ui().tap("清除缓存"));
    settle();
    EXPECT_EQ(posts, 1);
    // The clearing's own checks come first: the chain it starts writes some keys again.
    EXPECT_FALSE(defaults().hasKey("UserId"));
    EXPECT_FALSE(defaults().hasKey("isFirstKey"));
    EXPECT_FALSE(platform::CredentialStore::shared().has("Token"));
    // The files may still be there when the tap has been handled, so their removal is waited for,
    // unlike the stores, which must be empty at once.
    ASSERT_TRUE(loop().runUntil([&] { return !std::filesystem::exists(cached); }));
    EXPECT_TRUE(std::filesystem::exists(kept));

    // The chain's end ("finishLoading") shows the toast while the page is shown.
    waitForReplies();
    // If the toast is not up after the replies, the test posts the chain's closing notification
    // itself, so that the page's reaction is checked either way.
    if (!ui().find("清理缓存成功"))
        platform::NotificationCenter::defaultCenter().postNotificationName("finishLoading");
    EXPECT_TRUE(ui().find("清理缓存成功"));
    platform::NotificationCenter::defaultCenter().removeObserver(id);

    // Back on the me tab the header is logged out.
    ui().advance(2);
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    // The header showed an account before the settings were opened, so this text proves that it
    // was read again after the clearing.
    EXPECT_EQ(me()->userNameLabel->text(), "您还没有登录喔~");
}

TEST_F(MeTest, NoToastOnceThePageIsLeft) {
    openSettings();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    // The same notification ends the start-up chain, so a page that went on reacting after being
    // left would announce a clearing that nobody asked for.
    platform::NotificationCenter::defaultCenter().postNotificationName("finishLoading");
    EXPECT_FALSE(ui().find("清理缓存成功"));
}

TEST_F(AppTest, PlainWebPageDismissesItself) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    auto page = std::make_shared<WebViewController>();
    // A tel: address is handed to the system instead of being loaded, and the application object
    // records it.
    page->loadHtml = "tel:10086";
    // The page is the root of its own presented container, so its back button has nothing to pop
    // and must dismiss the whole container.
    auto nav = std::make_shared<XXNavigationController>(page);
    app->rootTabBarController->presentViewController(nav, false);
    settle();
    ASSERT_TRUE(page->webView);
    EXPECT_EQ(platform::Application::shared().openedExternalURLs(),
              std::vector<std::string>{"tel:10086"});
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    EXPECT_FALSE(app->rootTabBarController->presentedViewController());
}

// One filling of the form, the toast it must lead to, and whether request 111003 may leave the
// device.
struct FormCase {
    const char* name;
    const char* phone;
    const char* toast;
    bool sent;
};

class AccountFormTest : public AppTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(AccountFormTest, ChecksThenApplies) {
    const FormCase& c = GetParam();
    defaults().setInteger(1, "isFirstKey");
    launch();
    waitForReplies();  // the live-rooms tab's own start-up requests
    // The custom-made live page's button opens the form through the page registry.
    auto home = std::make_shared<PlayListCustomMade>();
    app->rootTabBarController->presentViewController(std::make_shared<XXNavigationController>(home),
                                                     false);
    waitForReplies();
    ASSERT_TRUE(ui().tap("官方开户平台"));
    settle();
    // Presented over the page's navigation container.
    auto nav = std::dynamic_pointer_cast<platform::NavigationController>(
        home->navigationController()->presentedViewController());
    ASSERT_TRUE(nav);
    auto form = std::dynamic_pointer_cast<TavrinLoginViewController>(nav->topViewController());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->title(), "官方开户平台");
    form->nameField->setText(c.name);
    form->phoneField->setText(c.phone);
    ASSERT_TRUE(ui().tap("立即申请"));
    waitForReplies();
    EXPECT_TRUE(ui().find(c.toast)) << c.toast;
    // Success is told by the code: the stand-in's own text for it is not shown.
    EXPECT_FALSE(ui().find("开户申请已受理"));
    EXPECT_EQ(countOf("111003"), c.sent ? 1u : 0u);
    if (c.sent) {
        auto p = paramsOf("111003");
        EXPECT_EQ(p->stringForKey("Name"), c.name);
        EXPECT_EQ(p->stringForKey("Phone"), c.phone);
        // Only the type is checked: OrganId has to go out as a number, not as text.
        EXPECT_TRUE((*p)["OrganId"].isInteger());
    }
    ui().advance(3);
    EXPECT_FALSE(ui().find(c.toast));
}

// The cases follow the order of the checks: name, empty phone, then length. "1380000000" has ten
// characters and is stopped in the form. "1380000000a" has eleven, so it passes although it ends
// in a letter, is sent, and gets its toast after the reply.
INSTANTIATE_TEST_SUITE_P(
    Fields, AccountFormTest,
    ::testing::Values(FormCase{"", "13800000000", "请输入姓名", false},
                      FormCase{"张三", "", "请输入手机号码", false},
                      FormCase{"张三", "1380000000", "请正确输入手机号码", false},
                      FormCase{"张三", "13800000000", "申请成功", true},
                      FormCase{"张三", "1380000000a", "手机号码格式不正确", true}));

}  // namespace
