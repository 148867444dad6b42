// The forecast detail against the stand-in: the header from the list's row then the reply,
// praise, comments, sharing, the input row and the keyboard.
#include "directory/ForCastDetailNewViewController.h"

#include "directory/CommentTableViewCell.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/ShareSheet.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Every test gets a fresh navigation controller around a blank root page, and `open` pushes the
// forecast page onto it, so both pushes and presented pages can be read from `nav`. The share
// sheet's state is static and would outlive a test, so it is reset before and after each one.
class ForecastDetailTest : public DirectoryTest {
  protected:
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ForCastDetailNewViewController> page;

    void SetUp() override {
        DirectoryTest::SetUp();
        ShareSheet::resetForTesting();
        nav = std::make_shared<NavigationController>(root);
        scope.show(nav);
    }
    void TearDown() override {
        ShareSheet::resetForTesting();
        DirectoryTest::TearDown();
    }
    // Opens forecast 1 with a list row of the forecast list's shape.
    void open(bool loggedIn) {
        // The page knows the user by "UserId" in the defaults, so the value has to be stored
        // before the page is made and tapped. Logged-out tests store nothing.
        if (loggedIn) {
            ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
        }
        page = std::make_shared<ForCastDetailNewViewController>();
        // The title differs from the one the service returns, so a test can tell whether the
        // header shows the list's row or the reply.
        page->detailDict = Dictionary::make({{"Id", 1},
                                             {"OwnerId", 2001},
                                             {"NickName", "列表里的名字"},
                                             {"Title", "列表标题"},
                                             {"Contents", "一<br>二"},
                                             {"HeadImg", "/list-head.png"}});
        page->userHeadImage = "/list-head.png";
        page->foreCastId = "1";
        nav->pushViewController(page, false);
        ui().settle();
    }
    // Reads the praise count from the bar's label (kPraiseLabelTag), so it checks what the user
    // sees, not a stored number.
    std::string praiseCount() { return page->getLabelWithTag(1011)->text(); }
};

TEST_F(ForecastDetailTest, HeaderShowsTheListRowThenTheReplyKeepingTheHeadImage) {
    // While the service is silent the answer to 190362 cannot arrive, so the checks before the
    // switch back see the list's row alone.
    svc.setHttpSilent(true);
    open(false);
    EXPECT_EQ(page->headerView()->titleLabel->text(), "列表标题");
    // "<br>" is a line break in the header too.
    EXPECT_EQ(page->headerView()->contentTextView->plainText(), "一\n二");
    EXPECT_EQ(page->headerView()->commentCount->text(), "评论 0");
    svc.setHttpSilent(false);
    settleRequests();
    EXPECT_EQ(sent("190362").back()["Id"].string(), "1");
    EXPECT_EQ(page->headerView()->titleLabel->text(), "黄金短线看多");
    // The reply replaces the title, but the picture handed over by the list has to survive it.
    EXPECT_EQ(page->detailDict->stringForKey("HeadImg"), "/list-head.png");
    EXPECT_EQ(praiseCount(), "7");
    // The header's height depends on its text, so its frame must be set again after the reply
    // brings another text.
    EXPECT_DOUBLE_EQ(page->headerView()->frame().height(), page->headerView()->getHeaderHeight());
    // On every visit the comments are not asked.
    EXPECT_EQ(countOf("60097"), 0u);
    EXPECT_EQ(page->numberOfRowsInSection(*page->tableView(), 0), 0);
    // The head picture opens the analyst page.
    ASSERT_TRUE(ui().tap(page->headerView()->userHeadButton));
    ui().settle();
    auto person = std::dynamic_pointer_cast<PersonDeatilViewController>(nav->topViewController());
    ASSERT_TRUE(person);
    // The row holds OwnerId as a number, 2001; intoDeatil passes it on as text, hence the string.
    EXPECT_EQ(person->ownerId(), "2001");
}

TEST_F(ForecastDetailTest, PraiseCountsOnlyOnCodeZero) {
    open(true);
    settleRequests();
    ASSERT_EQ(praiseCount(), "7");
    ASSERT_TRUE(ui().tap(ui().findTag(1736)));
    settleRequests();
    EXPECT_EQ(praiseCount(), "8");
    auto p = sent("131123").back();
    EXPECT_EQ(p["LiveYcId"].string(), "1");
    // OwnerId is here the user who praises, 100001, not the forecast's analyst, 2001.
    EXPECT_EQ(p["OwnerId"].string(), "100001");
    EXPECT_EQ(p["Type"].string(), "2");
    // AddTime comes from the running clock, so it can only be checked against a lower bound.
    EXPECT_GT(p["AddTime"].integerValue(), 1700000000);
    // The stand-in counts a user once: "Code" 1 leaves 8.
    ASSERT_TRUE(ui().tap(ui().findTag(1736)));
    settleRequests();
    EXPECT_EQ(praiseCount(), "8");
    // The second tap is sent as well: the page leaves it to the service to refuse a repeated
    // praise.
    EXPECT_EQ(countOf("131123"), 2u);
}

TEST_F(ForecastDetailTest, LoggedOutPraiseAndSendOpenTheLogin) {
    open(false);
    settleRequests();
    ASSERT_TRUE(ui().tap(ui().findTag(1736)));
    ui().settle();
    ASSERT_TRUE(nav->presentedViewController());
    // The first login page has to go before the second half, or the last check for a presented
    // page would pass without the send button doing anything.
    nav->dismissViewController(false);
    ui().settle();
    // The send button belongs to the input row, which has to be shown before it can be tapped.
    page->showText();
    ui().settle();
    ASSERT_TRUE(ui().tap("发送"));
    ui().settle();
    EXPECT_TRUE(nav->presentedViewController());
    // Both counts are zero exactly when their sum is, so this shows that neither the praise nor
    // the comment was sent.
    EXPECT_EQ(countOf("131123") + countOf("60095"), 0u);
}

TEST_F(ForecastDetailTest, APostedCommentReloadsCountAndListAfterAFifthOfASecond) {
    open(true);
    settleRequests();
    page->showText();
    ui().settle();
    ASSERT_TRUE(ui().tap("发送"));  // empty text: refused
    ui().settle();
    EXPECT_TRUE(ui().find("评论内容不能为空"));
    // Closes the alert so that it is not in the way of the taps that follow.
    ASSERT_TRUE(ui().tap("确定"));
    ui().settle();
    EXPECT_EQ(countOf("60095"), 0u);

    ASSERT_TRUE(ui().tap(page->textview()));
    ui().type("好<br>文章");
    ASSERT_TRUE(ui().tap("发送"));
    // Waits just until no request is in flight and then runs what is ready, without moving time on
    // by the 0.2 s of kReloadAfterComment. The checks below can therefore see the state between
    // the post and the reload.
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().find("评论成功"));
    EXPECT_EQ(countOf("60096"), 0u);
    EXPECT_TRUE(page->tabTopView()->isHidden());
    EXPECT_EQ(page->textview()->text(), "");
    // 0.1 s is still short of the 0.2 s delay, so nothing may be asked yet. The next step brings
    // the total to 0.25 s, past the delay, and then the count and the list are each asked once.
    ui().advance(0.1);
    EXPECT_EQ(countOf("60096"), 0u);
    ui().advance(0.15);
    settleRequests();
    EXPECT_EQ(countOf("60096"), 1u);
    EXPECT_EQ(countOf("60097"), 1u);
    // The page asks for the whole list in one request by giving a very large page size, sent as
    // text.
    EXPECT_EQ(sent("60097").back()["PageSize"].string(), "999999");
    EXPECT_EQ(page->headerView()->commentCount->text(), "评论 3");
    EXPECT_EQ(page->getLabelWithTag(1012)->text(), "3");
    auto& table = *page->tableView();
    ASSERT_EQ(page->numberOfRowsInSection(table, 0), 3);
    // The new comment is the last of the three rows, index 2.
    auto cell = std::dynamic_pointer_cast<CommentTableViewCell>(
        page->cellForRowAtIndexPath(table, IndexPath{0, 2}));
    EXPECT_EQ(cell->contentTextView->text(), "好 文章");  // "<br>" is a blank here
    EXPECT_EQ(cell->nameLabel->text(), "稳健投资者");
    // The height has to be measured from the text as the cell shows it, after "<br>" became a
    // blank; measured from the raw text it could differ from what the cell needs.
    EXPECT_EQ(page->heightForRowAtIndexPath(table, IndexPath{0, 2}),
              CommentTableViewCell::getCellHeight("好 文章"));

    // A refused post keeps the text.
    svc.setCannedReply("60095", R"({"Code":0,"Data":[0]})");
    page->showText();
    ASSERT_TRUE(ui().tap(page->textview()));
    ui().type("再来");
    ASSERT_TRUE(ui().tap("发送"));
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_TRUE(ui().find("评论失败"));
    EXPECT_EQ(page->textview()->text(), "再来");
}

TEST_F(ForecastDetailTest, ShareHandsTheSheetTheAppTextAndLink) {
    // Opened logged out on purpose: unlike praise and comments, sharing needs no user.
    open(false);
    ASSERT_TRUE(ui().tap(ui().findTag(1737)));
    ui().settle();
    auto content = ShareSheet::showing();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->mediaType, ShareContent::kMediaTypeNews);
    // The check stops at "http", so it holds for whichever download address the build is set to.
    EXPECT_NE(content->content.find("（APP下载链接：http"), std::string::npos);
    // rfind with position 0 can match at the start alone, so this means "begins with http".
    EXPECT_EQ(content->url.rfind("http", 0), 0u);
    // The link inside the text and the link of the shared content must be the same one.
    EXPECT_NE(content->content.find(content->url), std::string::npos);
    EXPECT_FALSE(content->title.empty());
    EXPECT_TRUE(content->description.empty());
    ASSERT_TRUE(ui().tap("微信好友"));
    ui().settle();
    EXPECT_FALSE(ShareSheet::showing());
}

TEST_F(ForecastDetailTest, InputRowFollowsTheKeyboardAndGrowsWithItsText) {
    open(true);
    settleRequests();
    page->showText();
    ui().settle();
    // Taken before the keyboard opens, as the fixed measure for the bar's bottom edge in all
    // checks below.
    const double viewH = page->view()->bounds().height();
    ASSERT_TRUE(ui().tap(page->textview()));
    ui().settle();
    // With the keyboard up, the bar's bottom edge rests on the keyboard's top edge. Half a point
    // is allowed for rounding.
    EXPECT_NEAR(page->bottomTab()->frame().maxY(), viewH - Keyboard::kHeight, 0.5);
    // The return key closes the keyboard and inserts nothing.
    EXPECT_FALSE(page->shouldChangeTextInRange(*page->textview(), {0, 0}, "\n"));
    ui().settle();
    EXPECT_FALSE(Keyboard::isShown());
    EXPECT_NEAR(page->bottomTab()->frame().maxY(), viewH, 0.5);

    // A second line grows the input upwards; a short text brings it back to 35.
    page->textview()->setText("第一行文字很长很长很长很长很长很长很长很长很长很长很长很长很长很长");
    page->textViewDidChange(*page->textview());
    ui().settle();
    const double grown = page->textview()->frame().height();
    EXPECT_GT(grown, 35);
    // The bottom edge stays in place while the input grows, so the bar gains its height at the
    // top, and the lower part of the bar must still start where the input row ends.
    EXPECT_NEAR(page->bottomTab()->frame().maxY(), viewH, 0.5);
    EXPECT_NEAR(page->tabEndView()->frame().y(), page->tabTopView()->frame().maxY(), 0.01);
    page->textview()->setText("短");
    page->textViewDidChange(*page->textview());
    ui().settle();
    // The height goes back to exactly kInputHeight, which is the least the input may have.
    EXPECT_EQ(page->textview()->frame().height(), 35);

    // Scrolling the comments folds the input row.
    page->scrollViewDidScroll(*page->tableView());
    EXPECT_TRUE(page->tabTopView()->isHidden());
}

}  // namespace
