// The chat screen's header, the analyst page it opens and the keyboard.
#include "core/ui/PersonScreen.h"
#include "messages/IntoTalkCell.h"
#include "messages/MessagesTestSupport_test.h"
#include "platform/ui/Keyboard.h"

namespace {

// Keeps the dictionary it is given, so a test can read which person the chat screen asked for. It
// needs both bases: the page is pushed as a ViewController and receives the person through a cast
// to PersonScreen.
class TestPersonPage : public platform::ViewController, public PersonScreen {
  public:
    void setPersonDict(const platform::Dict& person) override { person_ = person; }
    void setOwnerId(const std::string&) override {}
    platform::Dict person_;
};

class ChatPagesTest : public ChatTest {
  protected:
    void SetUp() override {
        ChatTest::SetUp();
        // The name has to be the one pushAnalystPage asks Pages for; otherwise top() would not
        // find this page.
        Pages::registerPage("PersonDeatilViewController",
                            [] { return std::make_shared<TestPersonPage>(); });
    }
    // Null when another page is on top, so the tests' ASSERT_TRUE(page) also proves that the push
    // took place.
    std::shared_ptr<TestPersonPage> top() {
        return std::dynamic_pointer_cast<TestPersonPage>(nav->topViewController());
    }
};

// The right button shows the header; "个人资料" opens the peer's analyst page.
TEST_F(ChatPagesTest, HeaderOpensThePeersAnalystPage) {
    auto chat = open("2001", "80001");
    EXPECT_FALSE(ui().findContaining("个人资料"));
    ASSERT_TRUE(ui().tap(chat->rightButton));
    EXPECT_TRUE(chat->isSelectedRightBtn);
    ASSERT_TRUE(ui().tap(ui().findContaining("个人资料")));
    ui().advance(0.5);
    auto page = top();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    EXPECT_EQ(page->person_->stringForKey("AnalystId"), "2001");
    EXPECT_EQ(page->person_->stringForKey("AnalystNickName"), "分析师2001");
    // The header is still open on return, since the flag stays with the chat screen; the second
    // tap on the right button therefore closes it.
    nav->popViewController(false);
    ASSERT_TRUE(ui().tap(chat->rightButton));
    EXPECT_FALSE(ui().findContaining("个人资料"));
}

// In a group chat another member's head opens that member's page.
TEST_F(ChatPagesTest, MemberHeadOpensTheMembersPage) {
    // The "1" makes this a received row, which is shown with the sender's head, and type 8 makes
    // it a group row.
    auto member = storedRow("6001", "2009", "1", "在");
    member.userNickName = "成员";
    member.type = 8;
    ASSERT_TRUE(store()->insertOnePrivateMessage(member, kOwn));
    open("6001", "6001", true);
    // The row number is added to the tag base, so the base alone is row 0.
    ASSERT_TRUE(ui().tap(ui().findTag(IntoTalkCell::kMemberHeadTag)));
    ui().advance(0.5);
    auto page = top();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->person_->stringForKey("AnalystId"), "2009");
    EXPECT_EQ(page->person_->stringForKey("AnalystNickName"), "成员");
}

// The keyboard lifts the input bar and shortens the list; the end of editing puts both back.
TEST_F(ChatPagesTest, KeyboardLiftsTheInputBar) {
    auto chat = open("2001", "80001");
    // The frame is that of a keyboard 216 points high at the bottom of a 568-point screen: 352 +
    // 216 = 568.
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::kKeyboardWillShowNotification, {},
        platform::Dictionary::make(
            {{platform::kKeyboardFrameEndKey,
              platform::Dictionary::make(
                  {{"x", 0}, {"y", 352}, {"width", 320}, {"height", 216}})}}));
    ui().advance(0.5);
    // The bar's top comes to 243 and the list's height to 244, so the list ends 1 point below the
    // bar's top.
    EXPECT_EQ(chat->talkView->frame().origin.y, 568 - 115 - 216 + 6);
    EXPECT_EQ(chat->talkTableView->frame().size.height, 568 - 115 - 216 + 7);
    // The field was never tapped here, so the end of editing is reported by a direct call. Both
    // values then return to 568 - 108 = 460.
    chat->textFieldDidEndEditing(*chat->messageTextField);
    ui().advance(0.5);
    EXPECT_EQ(chat->talkView->frame().origin.y, 568 - 108);
    EXPECT_EQ(chat->talkTableView->frame().size.height, 568 - 108);
}

}  // namespace
