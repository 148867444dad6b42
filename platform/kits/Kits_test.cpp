// The kit stand-ins: web view (against the local service stand-in's pages), push
// notifications, sharing, analytics, the system opener and the photo album.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/PhotoAlbum.h"
#include "platform/kits/PushNotifications.h"
#include "platform/kits/ShareKit.h"
#include "platform/kits/SystemURLOpener.h"
#include "platform/kits/WebView.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "service/Service.h"

using namespace platform;

namespace {

TEST(WebViewPage, TitleAndTextWithoutScriptsOrStyles) {
    // Entities are decoded after the tags are gone, or "a &lt; b" would look like the start of a
    // tag. The upper-case SCRIPT checks that tag names match in either case, and the title must
    // not turn up in the text.
    auto page = WebView::extractPage(
        "<html><head><title>帮助 &amp; 说明</title><style>p{color:red}</style>"
        "<script>alert('x')</script></head><body><h1>标题</h1><p>第一段</p>"
        "<SCRIPT type=\"text/javascript\">document.write(1)</SCRIPT><p>a &lt; b</p></body></html>");
    EXPECT_EQ(page.title, "帮助 & 说明");
    EXPECT_EQ(page.text, "标题\n第一段\na < b");
}

TEST(WebViewPage, UnclosedScriptHidesTheRest) {
    // With no closing tag the script runs to the end of the page, so its source never reaches the
    // reader.
    auto page = WebView::extractPage("<p>shown</p><script>never shown");
    EXPECT_EQ(page.text, "shown");
}

TEST(WebViewPage, HtmlTextIsShownWithoutFetching) {
    auto web = std::make_shared<WebView>(Rect{0, 0, 320, 480});
    web->loadHTMLString(
        "<h3><center>标题</center></h3><p><img src=\"http://127.0.0.1:1/a.png\">"
        "正文</p><script>alert(1)</script>");
    // No loop has run yet, so the text must be in place when loadHTMLString returns. The image
    // address is left alone, and the url stays empty because nothing was requested.
    EXPECT_FALSE(web->isLoading());
    EXPECT_EQ(web->url(), "");
    EXPECT_EQ(web->pageText(), "标题\n正文");
    EXPECT_NE(web->html().find("<h3>"), std::string::npos);
}

class KitsTest : public ::testing::Test {
  protected:
    UiTestScope scope;
    TestDataDir dataDir;
    // Application is shared by the whole process. It is reset before each test, and again
    // afterwards while scope and dataDir still exist, since members are destroyed only after
    // TearDown.
    void SetUp() override { Application::resetForTesting(); }
    void TearDown() override { Application::resetForTesting(); }
};

TEST_F(KitsTest, WebViewLoadsAPageOfTheStandIn) {
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    auto web = std::make_shared<WebView>(Rect(0, 0, 320, 504));
    scope.window().addSubview(web);
    web->loadRequest("http://127.0.0.1:" + std::to_string(svc.ports().http) + "/web/help.html");
    // The reply can arrive only while the loop runs, so the view must still be loading here.
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return !web->isLoading(); }));
    EXPECT_EQ(web->lastStatus(), 200);
    EXPECT_EQ(web->pageTitle(), "帮助中心");
    EXPECT_TRUE(scope.ui().find("帮助中心"));

    web->loadRequest("http://127.0.0.1:" + std::to_string(svc.ports().http) + "/web/none.html");
    ASSERT_TRUE(scope.loop().loop().runUntil([&] { return !web->isLoading(); }));
    // An error page is a finished load with its own status. The title has to be cleared, or the
    // help page's title would stay above a page that has none.
    EXPECT_EQ(web->lastStatus(), 404);
    EXPECT_EQ(web->pageTitle(), "");
    svc.stop();
}

TEST_F(KitsTest, WebViewHandsOtherSchemesToTheSystemOpener) {
    auto web = std::make_shared<WebView>(Rect(0, 0, 320, 504));
    web->loadRequest("tel:10086");
    web->loadRequest("");
    web->loadRequest("not an address");
    EXPECT_FALSE(web->isLoading());
    // Only the address with a scheme of its own goes to the opener. The empty text and the one
    // without a scheme are dropped without a load or an opener call.
    EXPECT_EQ(Application::shared().openedExternalURLs(), std::vector<std::string>{"tel:10086"});
    EXPECT_FALSE(SystemURLOpener::openURL(":nothing"));
}

TEST_F(KitsTest, PushTokenComesFromTheDataDirectory) {
    EXPECT_FALSE(PushNotifications::configuredToken());
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(Paths::join(dataDir.path(), "push-token")) << "0A1b2c3d 4e5f6071 82\n";
    auto token = PushNotifications::configuredToken();
    ASSERT_TRUE(token);
    // Two hex digits make a byte and blanks don't count: 8 + 8 + 2 digits give 9 bytes. The
    // description writes them in lower case, in groups of four bytes.
    EXPECT_EQ(token->size(), 9u);
    EXPECT_EQ(PushNotifications::tokenDescription(*token), "<0a1b2c3d 4e5f6071 82>");
    // Opening the stream again truncates the file, so only the unreadable text is left, and that
    // counts as no token.
    std::ofstream(Paths::join(dataDir.path(), "push-token")) << "xyz\n";
    EXPECT_FALSE(PushNotifications::configuredToken());
}

class RecordingDelegate : public ApplicationDelegate {
  public:
    std::vector<Application::State> states;
    void didReceiveRemoteNotification(Application& app, const Dict&) override {
        // Notes the state at the moment of delivery, which the application may leave again right
        // after the call.
        states.push_back(app.state());
    }
};

TEST_F(KitsTest, PayloadsArriveInTheStateAsked) {
    auto d = std::make_shared<RecordingDelegate>();
    Application::shared().setDelegate(d);
    Application::shared().launch();
    auto payload = Dictionary::make({{"aps", Dictionary::make()}});
    PushNotifications::deliver(payload, Application::State::Active);
    PushNotifications::deliver(payload, Application::State::Inactive);
    // Inactive lasts only for the delivery and goes back to Active, whereas Background below
    // remains afterwards.
    EXPECT_EQ(Application::shared().state(), Application::State::Active);
    PushNotifications::deliver(payload, Application::State::Background);
    EXPECT_EQ(Application::shared().state(), Application::State::Background);
    EXPECT_EQ(d->states, (std::vector<Application::State>{Application::State::Active,
                                                          Application::State::Inactive,
                                                          Application::State::Background}));
}

TEST_F(KitsTest, InboxFilesAreDeliveredAsTappedOnce) {
    auto d = std::make_shared<RecordingDelegate>();
    Application::shared().setDelegate(d);
    Application::shared().launch();
    const auto inbox = std::filesystem::path(dataDir.path()) / "push-inbox";
    std::filesystem::create_directories(inbox);
    std::ofstream(inbox / "1.json") << R"({"aps":{"alert":{"type":1}}})";
    std::ofstream(inbox / "2.json") << "not json";
    // Two files are waiting but only the one that parses is counted. The second look finds 0, so a
    // delivered payload is not repeated. Inactive is the state in which a tapped notification
    // arrives.
    EXPECT_EQ(PushNotifications::checkInbox(), 1);
    EXPECT_EQ(PushNotifications::checkInbox(), 0);
    EXPECT_EQ(d->states, std::vector<Application::State>{Application::State::Inactive});
}

TEST_F(KitsTest, WatchedInboxCountsAsActivityOnlyWhenAPayloadArrives) {
    auto d = std::make_shared<RecordingDelegate>();
    Application::shared().setDelegate(d);
    Application::shared().launch();
    RunLoop& loop = scope.loop().loop();
    auto watch = PushNotifications::watchInbox();
    // Lets work left over from the launch finish first, or it would be counted as activity of the
    // inbox.
    scope.loop().runUntilIdle();
    const uint64_t before = loop.activityCount();
    // Moves the loop's test clock, so the watch gets its turns without real waiting.
    scope.loop().advance(seconds(5));  // an empty inbox: looked at, nothing to show
    EXPECT_EQ(loop.activityCount(), before);
    const auto inbox = std::filesystem::path(dataDir.path()) / "push-inbox";
    std::filesystem::create_directories(inbox);
    std::ofstream(inbox / "1.json") << R"({"aps":{"alert":{"type":1}}})";
    scope.loop().advance(seconds(1));
    EXPECT_EQ(d->states, std::vector<Application::State>{Application::State::Inactive});
    EXPECT_GT(loop.activityCount(), before);
    // Ends the repeated look before the fixture is torn down.
    watch->invalidate();
}

TEST_F(KitsTest, SharingAndAnalyticsRecordWhatTheyAreAsked) {
    // The kits keep their records in static state, so both are cleared before use to keep the
    // counts independent of earlier tests.
    ShareKit::resetForTesting();
    ShareKit::registerApp("key");
    ShareKit::connectWeChat("wx");
    ShareKit::share({"wechat", "标题", "正文", "http://x/"});
    ASSERT_EQ(ShareKit::shared().size(), 1u);
    EXPECT_EQ(ShareKit::shared()[0].text, "正文");
    EXPECT_EQ(ShareKit::connectors(), std::vector<std::string>{"wechat"});

    Analytics::resetForTesting();
    Analytics::startWithAppkey("secret-key", 0, "");
    Analytics::event("open");
    EXPECT_TRUE(Analytics::started());
    // The key was passed to startWithAppkey above; no recorded line may contain it.
    for (const auto& line : Analytics::recorded())
        EXPECT_EQ(line.find("secret-key"), std::string::npos) << line;
}

TEST_F(KitsTest, PhotoAlbumSavesOrReportsItsRefusal) {
    std::vector<int> codes;
    PhotoAlbum::saveImage(Image::withColor(Color::red(), {4, 4}),
                          [&](const Status& s) { codes.push_back(s.code()); });
    PhotoAlbum::setAccessible(false);
    PhotoAlbum::saveImage(Image::withColor(Color::red(), {4, 4}),
                          [&](const Status& s) { codes.push_back(s.code()); });
    // Access is back before the loop runs, yet the second save must still report its refusal:
    // access is judged when saveImage is called, not when the result is delivered. Restoring it
    // also keeps the switch from reaching other tests.
    PhotoAlbum::setAccessible(true);
    // Must run before codes goes out of scope, because the callbacks hold it by reference.
    scope.loop().loop().runUntilIdle();
    EXPECT_EQ(codes, (std::vector<int>{0, PhotoAlbum::kErrorNotAccessible}));
    // The refused save leaves the first one's file untouched.
    EXPECT_TRUE(std::filesystem::exists(PhotoAlbum::folder() + "/IMG_1.png"));
}

}  // namespace
