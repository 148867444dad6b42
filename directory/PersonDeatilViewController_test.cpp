// The analyst page against the stand-in: the analyst id of the openers' dictionaries, the
// profile, following and the private message, the tabs, and a page without any id.
#include "directory/PersonDeatilViewController.h"

#include "core/ui/TalkScreen.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/ForeCastTableView.h"
#include "directory/PersonMessageCell.h"
#include "directory/PersonMessageTableView.h"
#include "directory/PlayingTableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Stands for the chat page: keeps what the analyst page hands it.
class TestTalkPage : public ViewController, public TalkScreen {
  public:
    // Only the four strings are recorded; the two group setters of the interface do nothing, since
    // no test here looks at them.
    void setTalkAnaId(const std::string& v) override { anaId = v; }
    void setAnaHeadImage(const std::string& v) override { head = v; }
    void setAnaHeadNickName(const std::string& v) override { nick = v; }
    void setRoomId(const std::string& v) override { roomId = v; }
    void setIsGroup(bool) override {}
    void setGroupDict(const platform::Dict&) override {}
    // roomId starts as "unset" so that a later check for an empty room id passes only if the page
    // really called setRoomId; an empty default would hide a missing call.
    std::string anaId, head, nick, roomId = "unset";
};

// Puts a navigation controller with a plain root on the screen. The page is pushed above that
// root, so a test can see where "back" leads and whether the navigation bar is hidden or shown.
class PersonPageTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<PersonDeatilViewController> page;

    void SetUp() override {
        DirectoryTest::SetUp();
        // With this name registered, the chat page opened by the private message button is a
        // TestTalkPage, which the test can cast to and read.
        Pages::registerPage("TalkViewController", [] { return std::make_shared<TestTalkPage>(); });
        nav = std::make_shared<NavigationController>(root);
        scope.show(nav);
    }
    // The dictionary is set before the push, so the page knows its analyst by the time its view
    // loads. Layout and settling alternate three times, so that work started in one round can be
    // finished in the next.
    void open(const Dict& person) {
        page = std::make_shared<PersonDeatilViewController>();
        page->setPersonDict(person);
        page->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(page, false);
        for (int i = 0; i < 3; ++i) {
            scope.window().layoutIfNeeded();
            settleRequests();
        }
    }
    void login() {
        // The id is the one later expected as "OwnerId" of the follow request. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100002"), "UserId"));
    }
};

// The keys are tried in the order OwnerId, AnalystId, UId, Id, and a zero counts as absent: in the
// first case OwnerId 0 is passed over and AnalystId 2002 wins over UId 5. Numbers and numeric
// strings are both accepted, and the result is a string. Null or "abc" gives no id, hence "0".
TEST(PersonPageId, FirstNonZeroOfOwnerAnalystUIdElseId) {
    struct Case {
        const char* json;
        const char* id;
    } cases[] = {
        {R"({"OwnerId":0,"AnalystId":2002,"UId":5})", "2002"},
        {R"({"OwnerId":"2001","AnalystId":2002})", "2001"},
        {R"({"UId":"2003","Id":9})", "2003"},
        {R"({"Id":7})", "7"},
        {R"({"NickName":"x"})", "0"},
        {R"({"OwnerId":null,"Id":"abc"})", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersonDeatilViewController::analystIdOf(Json::parse(c.json).value().asDict()),
                  c.id)
            << c.json;
    }
    EXPECT_EQ(PersonDeatilViewController::analystIdOf(nullptr), "0");
}

TEST(PersonPageProfile, SexIsMaleOnlyForOne) {
    EXPECT_EQ(PersonMessageTableView::sexText(Value(1)), "男");
    EXPECT_EQ(PersonMessageTableView::sexText(Value("1")), "男");
    // There is no third answer: a missing value, and even a text that is not a number, ends up as
    // "女".
    for (const Value& v : {Value(0), Value(2), Value(), Value("女士")}) {
        EXPECT_EQ(PersonMessageTableView::sexText(v), "女");
    }
}

TEST_F(PersonPageTest, LoadsTheThreePagesOfTheAnalyst) {
    open(Dictionary::make({{"Id", 2004}, {"NickName", "贵金属王姐"}, {"HeadImg", ""}}));
    EXPECT_EQ(page->intoAnaId(), "2004");
    EXPECT_EQ(page->userNameLabel->text(), "贵金属王姐");
    // The same id travels under a different key in each request, and as a string although the
    // dictionary held the number 2004.
    EXPECT_EQ(sent("131190").back()["AnalystsId"].string(), "2004");
    EXPECT_EQ(sent("190360").back()["OwnerId"].string(), "2004");
    EXPECT_EQ(sent("110061").back()["UId"].string(), "2004");
    auto& profile = *page->personMessage;
    ASSERT_EQ(profile.numberOfRowsInSection(profile, 0), 5);
    auto sex = std::dynamic_pointer_cast<PersonMessageCell>(
        profile.cellForRowAtIndexPath(profile, IndexPath{0, 1}));
    EXPECT_EQ(sex->titleLable->text(), "性别");
    EXPECT_EQ(sex->contentLabel->text(), "女");
    EXPECT_EQ(profile.heightForRowAtIndexPath(profile, IndexPath{0, 0}), 40);
    EXPECT_GT(profile.heightForRowAtIndexPath(profile, IndexPath{0, 4}), 20);
    EXPECT_TRUE(nav->isNavigationBarHidden());

    // An empty "Intro" makes the last row 20 high; no "Data" leaves no rows.
    svc.setCannedReply("110061", R"({"Code":0,"Data":[{"Intro":"","UserSex":"x"}]})");
    // The table is asked directly, without the page; it still has its UId from the opening.
    profile.sentRequest();
    settleRequests();
    // An empty text measures 0, which leaves just the 20 points of margin.
    EXPECT_EQ(profile.heightForRowAtIndexPath(profile, IndexPath{0, 4}), 20);
    svc.setCannedReply("110061", R"({"Code":1})");
    profile.sentRequest();
    settleRequests();
    // The five rows of the previous reply must not survive a reply without a list.
    EXPECT_EQ(profile.numberOfRowsInSection(profile, 0), 0);

    // Tabs: a swipe to the second page selects "预测"; "简介" scrolls to the third.
    auto tabs = page->tabs().get();
    // One page is 320 wide, so this is the second page. Moving the offset from code is not a
    // finished swipe, so the delegate call that ends one is made by hand.
    tabs->area()->setContentOffset({320, 0});
    page->scrollViewDidEndDecelerating(*tabs->area());
    EXPECT_TRUE(tabs->buttons()[1]->isSelected());
    EXPECT_FALSE(tabs->buttons()[0]->isSelected());
    ASSERT_TRUE(ui().tap("简介"));
    ui().settle();
    EXPECT_EQ(tabs->area()->contentOffset().x, 640);
    // Three tabs share the width, so the indicator moves a third of the way the pages do: 640 / 3
    // is about 213.3.
    EXPECT_NEAR(tabs->indicator()->frame().x(), 640.0 / 3, 0.01);
    EXPECT_TRUE(tabs->buttons()[2]->isSelected());
}

// A null dictionary gives the id "0", which the page treats as no analyst: no request goes out and
// there is nobody to follow. Going back must still work and must bring back the navigation bar
// that the page hides.
TEST_F(PersonPageTest, WithoutAnyIdNothingIsAsked) {
    open(nullptr);
    EXPECT_EQ(page->intoAnaId(), "0");
    for (const char* code : {"131190", "190360", "110061"}) EXPECT_EQ(countOf(code), 0u) << code;
    EXPECT_FALSE(page->playNow);
    EXPECT_TRUE(page->likePersonButton->isHidden());
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    ui().settle();
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_FALSE(nav->isNavigationBarHidden());
}

// The steps build on each other: logged out, refused by the service, followed, private message,
// unfollowed. Each relies on the button title and login state left by the one before.
TEST_F(PersonPageTest, FollowingNeedsALoginAndTheServiceSayingYes) {
    // The empty AnalystNickName is skipped for the name on the page, which falls back to NickName,
    // yet the chat page below receives the empty one because its key is present.
    open(Dictionary::make({{"AnalystId", 2005},
                           {"AnalystNickName", ""},
                           {"NickName", "期指老陈"},
                           {"HeadImg", "/h.png"}}));
    EXPECT_EQ(page->userNameLabel->text(), "期指老陈");
    EXPECT_EQ(page->likePersonButton->titleForState(ControlStateNormal), "关注");
    // Nobody logged in: the login page instead of a request.
    ASSERT_TRUE(ui().tap("关注"));
    ui().settle();
    ASSERT_TRUE(nav->presentedViewController());
    EXPECT_EQ(countOf("150075"), 0u);
    // The login page covers the analyst page and has to go before the next tap.
    nav->dismissViewController(false);
    ui().settle();
    // Not following: no private message.
    ASSERT_TRUE(ui().tap("私信"));
    EXPECT_TRUE(ui().find("关注后才能发私信"));
    ui().advance(1.5);

    login();
    // A "Code" of 1 is a refusal: its "Des" is shown to the user and the button keeps its title.
    svc.setCannedReply("150075", R"({"Code":1,"Des":"关注人数已满"})");
    ASSERT_TRUE(ui().tap("关注"));
    settleRequests(0.1);
    EXPECT_TRUE(ui().find("关注人数已满"));
    EXPECT_EQ(page->likePersonButton->titleForState(ControlStateNormal), "关注");
    ui().advance(2.5);
    svc.clearCannedReply("150075");
    ASSERT_TRUE(ui().tap("关注"));
    settleRequests();
    auto params = sent("150075").back();
    // In this request "OwnerId" is the logged-in user and the analyst is "AttentionId", unlike
    // request 190360, where "OwnerId" is the analyst.
    EXPECT_EQ(params["OwnerId"].string(), "100002");
    EXPECT_EQ(params["AttentionId"].string(), "2005");
    EXPECT_EQ(page->likePersonButton->titleForState(ControlStateNormal), "已关注");
    EXPECT_GE(countOf("150060"), 1u);  // the followed list is read again

    ASSERT_TRUE(ui().tap("私信"));
    ui().settle();
    auto talk = std::dynamic_pointer_cast<TestTalkPage>(nav->topViewController());
    ASSERT_TRUE(talk);
    EXPECT_EQ(talk->anaId, "2005");
    EXPECT_EQ(talk->nick, "");  // present, though empty
    EXPECT_EQ(talk->head, "/h.png");
    EXPECT_EQ(talk->roomId, "");
    EXPECT_FALSE(nav->isNavigationBarHidden());
    // Back to the analyst page, whose button is needed for unfollowing.
    nav->popViewController(false);
    ui().settle();

    // Unfollowing, and the next page opened reads the followed list.
    ASSERT_TRUE(ui().tap("已关注"));
    settleRequests();
    // Unfollowing has a request code of its own, sent exactly once.
    EXPECT_EQ(countOf("150095"), 1u);
    EXPECT_EQ(page->likePersonButton->titleForState(ControlStateNormal), "关注");
}

TEST_F(PersonPageTest, AFollowedAnalystOpensFollowed) {
    login();
    // The saved list holds the number 2003 while the dictionary has the string "2003"; the two
    // must still match. The page opens as followed without a tap on the button.
    CommonObject::sharedInstance()->saveMyLikeArray(Array::make({Value(2003)}));
    open(Dictionary::make({{"OwnerId", "2003"}}));
    EXPECT_TRUE(page->islike());
    EXPECT_EQ(page->likePersonButton->titleForState(ControlStateNormal), "已关注");
}

}  // namespace
