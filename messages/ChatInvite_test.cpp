// The private chat's invitation as a user makes it: ▾, "邀请", a ticked user, "邀请(1)". The
// picker covers the chat while the group is created; the stand-in's answer stores the group
// and returns to the tab's root as the contacts page does. A peer that never answers leaves
// the indicator up until its time limit, after which the back button works again; an answer
// after that stores the group and leaves the user where they are.
#include <algorithm>

#include "core/store/GroupInfo.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/ManageGroupPackage.h"
#include "messages/MessageViewController.h"
#include "messages/MessagesTestSupport_test.h"
#include "messages/SelectorViewController.h"
#include "platform/ui/Window.h"

namespace {

class ChatInviteTest : public ChatTest {
  protected:
    std::shared_ptr<TalkViewController> chat;
    std::vector<GroupInfo> results;  // every "ResultSuccess" posted

    void SetUp() override {
        ChatTest::SetUp();
        handGroupPackets();
        center().addObserver(resultsToken_, Notifications::ResultSuccess,
                             [this](const platform::Notification& n) {
                                 if (auto info = n.object.object<GroupInfo>())
                                     results.push_back(*info);
                             });
        chat = open("2001", "80001");
        ASSERT_EQ(resultObservers(), 1u);  // the visible chat
    }
    void TearDown() override {
        chat.reset();
        WDAlert::shareAlert()->hiddenHUD();
        ChatTest::TearDown();
    }
    static platform::NotificationCenter& center() {
        return platform::NotificationCenter::defaultCenter();
    }
    // The observers of "ResultSuccess" besides this test's own.
    static size_t resultObservers() {
        return center().observerCount(Notifications::ResultSuccess) - 1;
    }
    std::shared_ptr<SelectorViewController> picker() {
        return std::dynamic_pointer_cast<SelectorViewController>(nav->topViewController());
    }
    bool indicatorUp() {
        auto hud = WDAlert::shareAlert()->HUD;
        return hud && !hud->isHiding();
    }
    // ▾, "邀请", then "汇市张老师" (2003, the second user the own user follows) ticked and
    // "邀请(1)" pressed.
    void inviteOneUser() {
        ASSERT_TRUE(ui().tap(chat->rightButton));
        ASSERT_TRUE(ui().tap("  邀请"));
        ui().advance(0.5);
        ASSERT_TRUE(picker());
        EXPECT_EQ(resultObservers(), 0u);  // covered: the chat hears nothing yet
        loadList();
        ASSERT_TRUE(ui().tap("汇市张老师"));
        ASSERT_TRUE(ui().tap("邀请(1)"));
        const auto sent = waitForBodies(ManageGroupPackage::kPacketType, 1);
        ASSERT_EQ(sent.size(), 1u);
        auto body = platform::Json::parse(sent[0]).value().asDict();
        EXPECT_EQ(body->intForKey("Type"), kGroupCreate);
        EXPECT_EQ(body->stringForKey("Info"), "2003");
    }

  private:
    std::shared_ptr<int> resultsToken_ = std::make_shared<int>(0);
};

// The stand-in answers the create: the picker's indicator goes and the user is back on the
// tab's root page with the new group stored, as after a creation from the contacts page.
TEST_F(ChatInviteTest, AnsweredInviteReturnsToTheRoot) {
    inviteOneUser();
    ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }));
    ui().advance(1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Type, kGroupCreate);
    EXPECT_EQ(results[0].Info.value_or(""), "1");
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    EXPECT_FALSE(ui().exists("邀请中..."));
    EXPECT_TRUE(ui().exists("创建群成功"));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), nav->viewControllers().front());
    auto stored = store()->fetchGroupInfo(results[0].GroupId);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->GroupName.has_value());
    // Answered and gone from the stack: the chat hears no more results.
    EXPECT_EQ(resultObservers(), 0u);
}

// A peer that takes the create and never answers.
class UnansweredChatInviteTest : public ChatInviteTest {
  protected:
    void SetUp() override {
        holdGroupAnswers();
        ChatInviteTest::SetUp();
    }
    // The stand-in's answer, after its limit, and its result heard.
    void answerLate() {
        ASSERT_NO_FATAL_FAILURE(pushGroupPacket(kLateCreateAnswer));
        ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }));
        ui().advance(0.5);
    }
};

// Nothing hides the indicator: it takes the screen's touches (back does nothing) until its
// 30 s pass, then it goes with "数据请求超时" and back leads to the chat and on.
TEST_F(UnansweredChatInviteTest, IndicatorGoesAtTheLimitAndBackWorks) {
    inviteOneUser();
    ASSERT_TRUE(indicatorUp());
    EXPECT_EQ(WDAlert::shareAlert()->HUD->labelText, "邀请中...");
    EXPECT_EQ(resultObservers(), 1u);  // the creation waits for its answer
    ui().advance(28);
    EXPECT_TRUE(indicatorUp());
    ASSERT_TRUE(ui().tap("@back"));
    ui().advance(0.5);
    EXPECT_TRUE(picker());  // the indicator covers the back button
    EXPECT_FALSE(ui().exists("数据请求超时"));
    ui().advance(1);
    EXPECT_TRUE(indicatorUp());
    ui().advance(0.5);  // 30 s since "邀请(1)"
    EXPECT_FALSE(indicatorUp());
    EXPECT_TRUE(ui().exists("数据请求超时"));
    ui().advance(0.5);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    EXPECT_TRUE(results.empty());

    // The toast still stands; back works.
    ASSERT_TRUE(ui().exists("数据请求超时"));
    ASSERT_TRUE(ui().tap("@back"));
    ui().advance(0.5);
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_TRUE(chat->isVisible());
    ASSERT_TRUE(ui().tap("@back"));
    ui().advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Off the stack, the chat hears nothing any more; the creation still waits for its answer.
    EXPECT_EQ(resultObservers(), 1u);
}

// An answer that comes after the limit, while the picker still covers the chat: the group is
// stored and said to exist, and the picker stays where the user left it.
TEST_F(UnansweredChatInviteTest, LateAnswerUnderThePickerStoresAndStays) {
    inviteOneUser();
    ui().advance(31);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    ASSERT_TRUE(picker());
    ASSERT_NO_FATAL_FAILURE(answerLate());
    EXPECT_TRUE(ui().exists("创建群成功"));
    EXPECT_TRUE(picker());
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(store()->fetchGroupInfo(7301)->GroupName.value_or(""), "迟到的群");
    EXPECT_EQ(resultObservers(), 0u);
}

// After "数据请求超时" the user goes back to the chat; the late answer says the group exists,
// stores it and brings its row to the conversation list, and the chat stays on screen.
TEST_F(UnansweredChatInviteTest, LateAnswerBackInTheChatLeavesTheUserThere) {
    inviteOneUser();
    auto conversations = std::make_shared<MessageViewController>();
    ui().advance(31);
    ASSERT_TRUE(ui().exists("数据请求超时"));
    ASSERT_TRUE(ui().tap("@back"));
    ui().advance(0.5);
    ASSERT_EQ(nav->topViewController(), chat);
    ui().advance(3);  // the time-out toast goes
    ASSERT_FALSE(ui().exists("数据请求超时"));

    ASSERT_NO_FATAL_FAILURE(answerLate());
    EXPECT_TRUE(ui().exists("创建群成功"));
    EXPECT_EQ(nav->topViewController(), chat);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(chat->isVisible());
    EXPECT_EQ(store()->fetchGroupInfo(7301)->GroupName.value_or(""), "迟到的群");
    const auto& rows = conversations->messageArray;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const PrivateDataPtr& r) {
        return r->roomId == "7301" && r->type == 8;
    }));
    // The chat is still the user's: typing into it works.
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    EXPECT_TRUE(ui().type("还在"));
    EXPECT_EQ(chat->messageTextField->text(), "还在");
}

// The chat leaves its navigation stack (the tab returns to its root) while the indicator still
// stands, and may be gone altogether: the answer still hides the shared indicator and stores
// the group, and moves nobody.
TEST_F(UnansweredChatInviteTest, AnswerAfterTheChatLeftItsStackHidesTheIndicatorAndStores) {
    for (const bool chatKept : {true, false}) {
        SCOPED_TRACE(chatKept ? "the chat kept" : "the chat gone");
        if (!chatKept) chat = open("2001", "80001");
        results.clear();
        svc.recorder().clear();
        inviteOneUser();
        ASSERT_TRUE(indicatorUp());
        nav->popToRootViewController(false);
        ui().advance(0.5);
        ASSERT_EQ(nav->viewControllers().size(), 1u);
        std::weak_ptr<TalkViewController> left = chat;
        if (!chatKept) {
            chat.reset();
            ASSERT_TRUE(left.expired());
        }
        ASSERT_TRUE(indicatorUp());
        const int32_t group = chatKept ? 7401 : 7402;
        const std::string answer = R"({"Type":1,"GroupId":)" + std::to_string(group) +
                                   R"(,"GroupName":"离开后的群","FromId":100001,"Info":"1"})";
        ASSERT_NO_FATAL_FAILURE(pushGroupPacket(answer));
        ASSERT_TRUE(loop().runUntil([&] { return !results.empty(); }));
        ui().advance(1);
        EXPECT_FALSE(WDAlert::shareAlert()->HUD);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
        EXPECT_EQ(store()->fetchGroupInfo(group)->GroupName.value_or(""), "离开后的群");
        EXPECT_EQ(resultObservers(), 0u);
        ui().advance(3);  // the toast goes
    }
}

}  // namespace
