// The guide pages and the one-key login against the local service stand-in.
#include "core/pages/LeaderPageViewController.h"

#include <filesystem>

#include "app/AppTestFixture.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"

using platform::Value;

namespace {

// Both 320-wide screens are listed because the width alone does not decide the prefix: height 480
// gives "640x960-" and height 568 gives "640x1136-". The 768x1024 case shows that a screen larger
// than the phone sizes falls back to the largest set.
TEST(LeaderPagePrefix, FollowsTheScreenSize) {
    struct Case {
        platform::Size screen;
        const char* prefix;
    } cases[] = {{{320, 480}, "640x960-"},
                 {{320, 568}, "640x1136-"},
                 {{375, 667}, "750x1334-"},
                 {{414, 736}, "1242x2208-"},
                 {{768, 1024}, "1242x2208-"}};
    for (const auto& c : cases)
        EXPECT_EQ(LeaderPageViewController::prefixForScreen(c.screen), c.prefix)
            << c.screen.width << "x" << c.screen.height;
}

// The names of the pictures the guide shows, page by page, then the start button's.
std::vector<std::string> pictureNames(LeaderPageViewController& page) {
    std::vector<std::string> out;
    // Names follow the order of the subviews. Views that are not image views, or that hold no
    // image, are skipped, so a missing picture shortens the list instead of leaving a gap.
    for (auto& v : page.scrollView->subviews())
        if (auto iv = std::dynamic_pointer_cast<platform::ImageView>(v); iv && iv->image())
            out.push_back(iv->image()->name());
    // The button adds an entry even without an image, as an empty string, so its name is the last
    // element in either case.
    auto img = page.startButton->imageForState(platform::ControlStateNormal);
    out.push_back(img ? img->name() : "");
    return out;
}

TEST_F(AppTest, SmallScreenUsesThe640x960Pictures) {
    // The size has to be set before launch, since the guide chooses its pictures while it is being
    // built. The fixture's TearDown puts 320x568 back for the next test.
    platform::Screen::main().setSize({320, 480});
    launch();
    auto page = app->leaderPage;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->imgName, "640x960-");
    auto names = pictureNames(*page);
    // Three pages and the start button make four names. This is an ASSERT because the lines below
    // index up to 3.
    ASSERT_EQ(names.size(), 4u);
    EXPECT_NE(names[0].find("640x960-1"), std::string::npos);
    EXPECT_NE(names[2].find("640x960-3"), std::string::npos);
    EXPECT_NE(names[3].find("640x960-start_btn"), std::string::npos);
    // The start button sits 50 points above the bottom, centred.
    const auto f = page->startButton->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, (320 - f.size.width) / 2);
    EXPECT_DOUBLE_EQ(f.maxY(), 480 - 50);
}

TEST_F(AppTest, WideScreenUsesThe1242x2208Pictures) {
    platform::Screen::main().setSize({414, 736});
    launch();
    ASSERT_TRUE(app->leaderPage);
    EXPECT_EQ(app->leaderPage->imgName, "1242x2208-");
    EXPECT_NE(pictureNames(*app->leaderPage)[1].find("1242x2208-2"), std::string::npos);
}

TEST_F(AppTest, MissingPicturesSkipTheGuide) {
    const std::string previous = platform::Image::resourceDirectory();
    // The resource directory is shared by the whole process, so it is pointed at the test's own
    // folder just for the launch and restored before any check can end the test early.
    platform::Image::setResourceDirectory(dataDir.path());  // no pictures there
    launch();
    platform::Image::setResourceDirectory(previous);
    EXPECT_EQ(app->window()->rootViewController(), app->rootTabBarController);
    // Skipping the guide still marks it as passed, just as a login does.
    EXPECT_EQ(defaults().integerForKey("isFirstKey"), 1);
}

TEST_F(AppTest, PageIndicatorFollowsTheScroll) {
    launch();
    auto page = app->leaderPage;
    // With pages 320 wide, offset 630 is ten points short of the third page and must still count
    // as page 1, so the index is not rounded to the nearest page. Offset 640 gives page 2.
    page->scrollView->setContentOffset({320 * 2 - 10, 0});
    EXPECT_EQ(page->pageControl->currentPage(), 1);
    page->scrollView->setContentOffset({640, 0});
    EXPECT_EQ(page->pageControl->currentPage(), 2);
}

// The fixture's ui() and settle() are protected, so this free function is handed a driver and
// advances the same 0.6 seconds itself. A failed ASSERT in here returns from this helper only; the
// calling test carries on to its own assertions.
void goToLastPage(AppTest& t, platform::UiDriver ui) {
    (void)t;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui.tap(ui.findTag(LeaderPageViewController::kPageControlTag)));
        ui.advance(0.6);
    }
    ASSERT_TRUE(ui.findTag(LeaderPageViewController::kStartButtonTag));
}

TEST_F(AppTest, OneKeyLoginStoresTheIdentityAndTheCredentialsApart) {
    launch();
    goToLastPage(*this, ui());
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    // Checked before waiting, because the indicator is up just while the login request is under
    // way.
    EXPECT_TRUE(ui().find("登录中..."));
    waitForReplies();

    auto p = paramsOf("11013");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->stringForKey("DeviceId"), "zorivozivovu");
    EXPECT_EQ(p->stringForKey("ClientType"), "1000");
    EXPECT_EQ(p->stringForKey("IMSI"), "");
    EXPECT_TRUE((*p)["OrganId"].isInteger());

    const std::string userId = defaults().stringForKey("UserId");
    EXPECT_FALSE(userId.empty());
    // A result of 0 would mean that the id begins with something other than a digit. An id made of
    // digits alone gives npos, which passes.
    EXPECT_NE(userId.find_first_not_of("0123456789"), 0u);
    EXPECT_FALSE(defaults().stringForKey("NickName").empty());
    EXPECT_FALSE(defaults().stringForKey("NickNum").empty());
    // Only the presence of the key is checked here, so an empty picture address is accepted.
    EXPECT_TRUE(defaults().hasKey("UserHeadImage"));
    EXPECT_EQ(defaults().integerForKey("isFirstKey"), 1);
    auto& credentials = platform::CredentialStore::shared();
    EXPECT_EQ(credentials.get("Token").size(), 32u);
    EXPECT_EQ(credentials.get("LoginToken").size(), 32u);
    // The two tokens belong in the credential store alone; these checks fail if a change also
    // writes them to the plain user defaults.
    EXPECT_FALSE(defaults().hasKey("Token"));
    EXPECT_FALSE(defaults().hasKey("LoginToken"));
    EXPECT_EQ(app->window()->rootViewController(), app->rootTabBarController);
    EXPECT_FALSE(ui().find("登录中..."));
    // The guide itself sends only 11013 (the links start with the live-rooms tab), and
    // uploads no push token.
    ASSERT_FALSE(svc.recorder().requests().empty());
    EXPECT_EQ(svc.recorder().requests().front().code, "11013");
    EXPECT_EQ(countOf("170701"), 0u);
}

struct LoginReplyCase {
    const char* reply;
    const char* userId;  // stored, or "" when the guide stays
};

// Deriving from the application fixture gives each reply its own service, data directory and
// launch, so nothing stored by one case is seen by the next.
class OneKeyLoginReplyTest : public AppTest,
                             public ::testing::WithParamInterface<LoginReplyCase> {};

TEST_P(OneKeyLoginReplyTest, StoresWhatTheReplyCarries) {
    svc.setCannedReply("11013", GetParam().reply);
    launch();
    goToLastPage(*this, ui());
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    waitForReplies();
    const std::string expected = GetParam().userId;
    // An empty expected id selects the branch where the login must leave no trace: no UserId key
    // and the guide still on screen.
    if (expected.empty()) {
        EXPECT_FALSE(defaults().hasKey("UserId"));
        EXPECT_EQ(app->window()->rootViewController(), app->leaderPage);
    } else {
        EXPECT_EQ(defaults().stringForKey("UserId"), expected);
        EXPECT_EQ(app->window()->rootViewController(), app->rootTabBarController);
    }
}

// The first two replies log in: the number 12345 is stored as text, and "abc", which is not a
// number, ends up as "0". They also show that Code may be a number or a string and that a missing
// Token does not stop the login. An empty Data list, or none, keeps the guide up.
INSTANTIATE_TEST_SUITE_P(
    Replies, OneKeyLoginReplyTest,
    ::testing::Values(LoginReplyCase{"{\"Code\":0,\"Data\":[{\"UserId\":12345,\"Token\":\"t\"}]}",
                                     "12345"},
                      LoginReplyCase{"{\"Code\":\"0\",\"Data\":[{\"UserId\":\"abc\"}]}", "0"},
                      LoginReplyCase{"{\"Code\":0,\"Data\":[]}", ""},
                      LoginReplyCase{"{\"Code\":0}", ""}));

TEST_F(AppTest, RefusedLoginShowsTheTextAndCanBeRetried) {
    svc.setCannedReply("11013", "{\"Code\":3,\"Des\":\"设备已被禁用\",\"Data\":[]}");
    launch();
    goToLastPage(*this, ui());
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    // The wait is spelled out because waitForReplies() ends with 0.6 seconds of virtual time, and
    // the refusal text is shown only briefly: one second later it must be gone.
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().find("设备已被禁用"));
    ui().advance(1);
    EXPECT_FALSE(ui().find("设备已被禁用"));
    EXPECT_EQ(app->window()->rootViewController(), app->leaderPage);
    EXPECT_FALSE(defaults().hasKey("UserId"));
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    waitForReplies();
    EXPECT_EQ(countOf("11013"), 2u);
}

// A reply that is not JSON reaches neither block, but the indicator still ends and the
// start button works again.
TEST_F(AppTest, ReplyThatIsNotJsonHidesTheIndicator) {
    svc.setCannedReply("11013", "<html>busy</html>");
    launch();
    goToLastPage(*this, ui());
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    EXPECT_TRUE(ui().find("登录中..."));
    waitForReplies();
    ui().advance(1);
    EXPECT_FALSE(ui().find("登录中..."));
    EXPECT_EQ(app->window()->rootViewController(), app->leaderPage);
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    waitForReplies();
    EXPECT_EQ(countOf("11013"), 2u);
}

TEST_F(AppTest, TransportFailureOnlyHidesTheIndicator) {
    launch();
    goToLastPage(*this, ui());
    // The service stops only after the guide is up, so the login request is the one that fails.
    // TearDown stops it again, so stop() has to bear a second call.
    svc.stop();
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    // This wait returns only if a failed request also leaves the in-flight count.
    waitForReplies();
    EXPECT_FALSE(ui().find("登录中..."));
    EXPECT_EQ(app->window()->rootViewController(), app->leaderPage);
}

}  // namespace
