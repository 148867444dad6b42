#include "messages/TalkViewController.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/store/GroupInfo.h"
#include "core/store/SaveRoom.h"
#include "messages/ChatMessageBody.h"
#include "messages/MessagesTestSupport_test.h"
#include "platform/ui/AlertView.h"
#include "service/handlers/Handlers.h"

namespace {

std::vector<std::string> contents(const std::vector<PrivateDataPtr>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r->content.value_or("<none>"));
    return out;
}

// Opening from the analyst page with no room id: identify and fetch, then 50086; only its
// reply shows the conversation (with the rows stored before the id was known) and marks it
// read.
TEST_F(ChatTest, OpeningWithoutRoomIdAsksForItFirst) {
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "old"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("", "2001", "0", "unplaced"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("", "2002", "0", "elsewhere"), kOwn));
    svc.setCodeSilent("50086", true);
    auto chat = open("2001", "");
    waitForBodies(10012, 1);
    ASSERT_TRUE(loop().runUntil([this] { return countOf("50086") == 1; }));
    EXPECT_EQ(sentTypes(), (std::vector<int>{10001, 10012}));
    EXPECT_EQ(waitForBodies(10001, 1)[0], std::string("\0\0\0\x06"
                                                      "100001",
                                                      10));
    EXPECT_TRUE(chat->talkArray.empty());
    EXPECT_EQ(chat->title(), "分析师2001");
    EXPECT_TRUE(bodiesNow(10018).empty());  // no read mark without a room

    svc.setCodeSilent("50086", false);
    settle();
    EXPECT_EQ(chat->roomId, "80001");
    EXPECT_EQ(contents(chat->talkArray), (std::vector<std::string>{"old", "unplaced"}));
    EXPECT_EQ(waitForBodies(10018, 1),
              std::vector<std::string>{R"({"roomId":"80001","userId":"100001"})"});
    ASSERT_FALSE(svc.recorder().requests().empty());
    auto params = platform::Json::parse(svc.recorder().requests()[0].json).value();
    EXPECT_EQ(params["OwnerId"].string(), kOwn);
    EXPECT_EQ(params["AttentionId"].string(), "2001");
}

// A known room id: the read mark on load and on every appearance, and the unread count 0; a
// group chat marks on appearance only.
TEST_F(ChatTest, ReadMarksOnLoadAndAppearance) {
    ASSERT_TRUE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"80001", 5}, {"9", 2}})));
    auto chat = open("2001", "80001");
    EXPECT_EQ(waitForBodies(10018, 2).size(), 2u);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->intForKey("80001"), 0);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->intForKey("9"), 2);
    nav->pushViewController(std::make_shared<platform::ViewController>(), false);
    nav->popViewController(false);
    ui().advance(0.5);
    EXPECT_EQ(waitForBodies(10018, 3).size(), 3u);
    EXPECT_EQ(countOf("50086"), 0u);

    nav->popViewController(false);
    auto group = open("6001", "6001", true);
    EXPECT_EQ(group->title(), "群");
    EXPECT_EQ(waitForBodies(10018, 4).size(), 4u);
    ui().advance(1);
    EXPECT_EQ(bodiesNow(10018).size(), 4u);
}

// Typed while the link is down, a message waits and goes when it is back; when too many wait,
// the input is refused with a toast: nothing is stored or shown as sent, the text stays. With
// the link closed on purpose the toast says the network is down.
TEST_F(ChatTest, TypedWhileDownWaitsAndPastTheBoundIsRefused) {
    auto chat = open("2001", "80001");
    const service::Service::Options options{.httpPort = svc.ports().http,
                                            .mainPort = svc.ports().main,
                                            .secondPort = svc.ports().second,
                                            .audioPort = svc.ports().audio};
    svc.stop();
    ASSERT_TRUE(loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("while down"));
    ASSERT_TRUE(ui().tap("发送"));
    ASSERT_EQ(chat->talkArray.size(), 1u);
    EXPECT_EQ(CommonObject::sharedInstance()->typedWaiting(), 1u);

    // The rest of what may wait, then one more.
    auto link = CommonObject::sharedInstance();
    while (link->canSendTyped(ChatMessageBody::kPrivateMessage))
        link->postData(Utils::packageWithBody(
            ChatMessageBody::body({.userId = kOwn, .content = "filler"}, "2001"), 10013, 1));
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("one too many"));
    ASSERT_TRUE(ui().tap("发送"));
    EXPECT_TRUE(ui().find(TypedRefusal::kTooManyWaitingText));
    EXPECT_EQ(chat->messageTextField->text(), "one too many");
    EXPECT_EQ(chat->talkArray.size(), 1u);
    EXPECT_EQ(store()->getPrivateOnePerson("80001", kOwn).size(), 1u);
    EXPECT_EQ(link->typedWaiting(), Outbox::kMaxMessages);
    ui().advance(2);  // the toast goes

    // The link closed on purpose (the background): refused as the network being down.
    link->diconnectSocket();
    ASSERT_TRUE(ui().tap("发送"));
    EXPECT_TRUE(ui().find(TypedRefusal::kNetworkDownText));
    EXPECT_FALSE(ui().find(TypedRefusal::kTooManyWaitingText));
    EXPECT_EQ(chat->messageTextField->text(), "one too many");
    link->initTcp();

    // Back: the first typed message goes, once, after the identify packet.
    ASSERT_TRUE(svc.start(options).ok());
    ASSERT_TRUE(loop().runUntil([&] {
        ui().advance(0.5);
        return link->typedWaiting() == 0;
    }));
    const auto bodies = waitForBodies(10013, Outbox::kMaxMessages);
    ASSERT_EQ(bodies.size(), Outbox::kMaxMessages);
    EXPECT_EQ(messageOf(bodies[0])["Content"].string(), "while down");
    EXPECT_EQ(sentTypes().front(), 10001);
}

// A text message is stored as the user's own row naming the peer, then sent as 10013; an
// empty field stores and sends nothing.
TEST_F(ChatTest, TextIsStoredThenSent) {
    auto chat = open("2001", "80001");
    ui().tap("发送");
    EXPECT_TRUE(ui().find("发送内容不能为空"));
    EXPECT_TRUE(chat->talkArray.empty());
    EXPECT_TRUE(store()->getPrivateOnePerson("80001", kOwn).empty());
    EXPECT_TRUE(bodiesNow(10013).empty());
    ui().advance(1.5);  // the toast goes

    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("hi"));
    ASSERT_TRUE(ui().tap("发送"));
    EXPECT_EQ(chat->messageTextField->text(), "");
    ASSERT_EQ(chat->talkArray.size(), 1u);
    const PrivateData& row = *chat->talkArray[0];
    EXPECT_EQ(row.userid, "2001");
    EXPECT_EQ(row.issend, "0");
    EXPECT_EQ(row.content, "hi");
    EXPECT_EQ(row.isvoice, "1");
    EXPECT_EQ(row.userNickName, "分析师2001");
    EXPECT_EQ(row.type, 0);

    const auto bodies = waitForBodies(10013, 1);
    ASSERT_EQ(bodies.size(), 1u);
    const platform::Value json = messageOf(bodies[0]);
    EXPECT_EQ(json["Content"].string(), "hi");
    EXPECT_EQ(json["SoundUrl"].string(), "");
    EXPECT_EQ(json["SoundLong"].intValue(), 0);
    EXPECT_EQ(json["Pattern"].intValue(), 1);
    EXPECT_EQ(json["Catogry"].intValue(), 4);
    EXPECT_EQ(json["RoomId"].intValue(), 80001);
    EXPECT_EQ(json["UsersId"].intValue(), 100001);
    EXPECT_EQ(json["UsersName"].string(), "稳健投资者");
}

// The return key sends nothing and keeps the keyboard in the field: what is typed after it
// goes on into the same message, in a private and a group chat alike.
TEST_F(ChatTest, ReturnKeepsTheFocusAndTypingGoesOn) {
    for (const bool group : {false, true}) {
        auto chat = group ? open("6001", "6001", true) : open("2001", "80001");
        const int type = group ? ChatMessageBody::kGroupMessage : ChatMessageBody::kPrivateMessage;
        ASSERT_TRUE(ui().tap(chat->messageTextField));
        ASSERT_TRUE(ui().type("第一行"));
        ASSERT_TRUE(ui().type("\n"));
        EXPECT_TRUE(chat->messageTextField->isFirstResponder()) << group;
        EXPECT_TRUE(chat->talkArray.empty()) << group;
        EXPECT_TRUE(bodiesNow(type).empty()) << group;
        ASSERT_TRUE(ui().type("第二行😀👍")) << group;
        EXPECT_EQ(chat->messageTextField->text(), "第一行第二行😀👍");
        ASSERT_TRUE(ui().tap("发送"));
        const auto bodies = waitForBodies(type, 1);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(messageOf(bodies[0])["Content"].string(), "第一行第二行😀👍") << group;
        ASSERT_EQ(chat->talkArray.size(), 1u);
        EXPECT_EQ(chat->talkArray[0]->content, "第一行第二行😀👍");
        nav->popViewController(false);
        ui().advance(0.5);
    }
}

// Sent before the room id is known: "RoomId" 0, and the row joins the room with the reply.
TEST_F(ChatTest, MessageBeforeTheRoomIdJoinsTheRoomLater) {
    svc.setCodeSilent("50086", true);
    auto chat = open("2001", "");
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("early"));
    ASSERT_TRUE(ui().tap("发送"));
    EXPECT_TRUE(chat->talkArray.empty());
    EXPECT_EQ(messageOf(waitForBodies(10013, 1)[0])["RoomId"].intValue(), 0);
    svc.setCodeSilent("50086", false);
    settle();
    EXPECT_EQ(contents(chat->talkArray), std::vector<std::string>{"early"});
}

// 140 UTF-16 units at most: a longer paste leaves its first 140 and one alert; a character
// that would straddle the limit is left out whole.
TEST_F(ChatTest, TextLimitRefusesThe141stCharacter) {
    auto chat = open("2001", "80001");
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type(std::string(140, 'a')));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    ASSERT_TRUE(ui().type("b"));
    EXPECT_EQ(chat->messageTextField->text(), std::string(140, 'a'));
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), "超过最大字数不能输入了");
    platform::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);

    chat->messageTextField->setText(std::string(130, 'a'));
    ASSERT_TRUE(ui().type(std::string(9, 'c') + "\xF0\x9F\x98\x80" + "dd"));  // 😀: 2 units
    EXPECT_EQ(chat->messageTextField->text(), std::string(130, 'a') + std::string(9, 'c'));
    EXPECT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
}

TEST(TalkLevels, BandsOfTheInputLevel) {
    const struct {
        double level;
        const char* image;
        double height;
    } cases[] = {{0, "amp1.png", 8},     {0.2, "amp1.png", 8},   {0.21, "amp2.png", 19},
                 {0.25, "amp3.png", 30}, {0.27, "amp3.png", 30}, {0.3, "amp4.png", 42},
                 {0.6, "amp5.png", 53},  {0.75, "amp6.png", 65}, {0.8, "amp7.png", 76}};
    for (const auto& c : cases) {
        const auto band = TalkViewController::levelBand(c.level);
        EXPECT_STREQ(band.image, c.image) << c.level;
        EXPECT_EQ(band.height, c.height) << c.level;
    }
}

// "ShowMessage" re-reads the room whatever it was about; only this room's count is reset.
TEST_F(ChatTest, ShowMessageRereadsTheRoom) {
    auto chat = open("2001", "80001");
    ASSERT_TRUE(SaveRoom::saveUnreadMsg(platform::Dictionary::make({{"80001", 3}, {"80009", 2}})));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "new"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80009", "2009", "1", "other"), kOwn));
    // Messages that come together read the room again once, at the end of the turn.
    platform::NotificationCenter::defaultCenter().postNotificationName("ShowMessage");
    platform::NotificationCenter::defaultCenter().postNotificationName("ShowMessage");
    EXPECT_TRUE(chat->talkArray.empty());
    loop().runUntilIdle();
    EXPECT_EQ(contents(chat->talkArray), std::vector<std::string>{"new"});
    EXPECT_EQ(SaveRoom::readUnreadMsg()->intForKey("80001"), 0);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->intForKey("80009"), 2);
}

// A pushed message adds the rows stored since the last one shown to the list, leaving the
// rows read before as they are: the list and its layout are those of a whole re-read. The
// unread file is not written again while the room's count is 0.
TEST_F(ChatTest, PushedMessagesAreAddedToTheRowsShown) {
    for (int i = 0; i < 40; ++i) {
        PrivateData row = storedRow("80001", "2001", i % 3 ? "1" : "0",
                                    std::string(size_t(1 + i % 7) * 9, 'x') + std::to_string(i));
        if (i % 5 == 0) {
            row.isvoice = "2";
            row.soundTime = std::to_string(1 + i % 9);
        }
        ASSERT_TRUE(store()->insertOnePrivateMessage(row, kOwn));
    }
    auto chat = open("2001", "80001");
    ASSERT_EQ(chat->talkArray.size(), 40u);
    const std::vector<PrivateDataPtr> before = chat->talkArray;
    struct stat unread {};
    ASSERT_EQ(::stat(SaveRoom::getPathUnread().c_str(), &unread), 0);

    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "new 1"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80009", "2009", "1", "other"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "new 2"), kOwn));
    platform::NotificationCenter::defaultCenter().postNotificationName("ShowMessage");
    ui().advance(1);
    ASSERT_EQ(chat->talkArray.size(), 42u);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(chat->talkArray[i], before[i]) << i;
    EXPECT_EQ(contents(chat->talkArray), contents(store()->getPrivateOnePerson("80001", kOwn)));
    ASSERT_TRUE(ui().find("new 2"));  // scrolled to it
    struct stat after {};
    ASSERT_EQ(::stat(SaveRoom::getPathUnread().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, unread.st_ino);

    // A message sent is added the same way.
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("mine"));
    ASSERT_TRUE(ui().tap("发送"));
    ui().advance(1);
    ASSERT_EQ(chat->talkArray.size(), 43u);
    EXPECT_EQ(chat->talkArray[0], before[0]);
    EXPECT_EQ(chat->talkArray.back()->content, "mine");

    // The same rows read whole lay out the same.
    auto& table = *chat->talkTableView;
    std::vector<platform::Rect> added;
    for (int row = 0; row < 43; ++row) added.push_back(table.rectForRowAtIndexPath({0, row}));
    const double bottom = table.contentSize().height;
    chat->getTalkArray();
    EXPECT_EQ(table.contentSize().height, bottom);
    for (int row = 0; row < 43; ++row)
        EXPECT_EQ(table.rectForRowAtIndexPath({0, row}), added[size_t(row)]) << row;
}

// Messages kept by the service come in a burst when the chat opens (its fetch), live messages
// come while that burst is stored, and the user sends in between: every row shows once, in
// the order stored, and the table has a row for each.
TEST_F(ChatTest, BurstsWhileTheKeptMessagesComeShowEveryRowOnce) {
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "stored"), kOwn));
    auto fromPeer = [](int i, const std::string& text) {
        ChatMessageBody::Message m;
        m.userId = "2001";
        m.nickName = "分析师2001";
        m.addTime = 1700000000000 + i;
        m.roomId = 80001;
        m.content = text + std::to_string(i);
        const platform::Bytes body = ChatMessageBody::body(m, kOwn);
        return std::string(body.begin(), body.end());
    };
    constexpr int kKept = 150, kLive = 60;
    for (int i = 0; i < kKept; ++i)
        svc.messages().add(kOwn, 10013, fromPeer(i, "kept"), {}, [](auto...) {});
    auto chat = open("2001", "80001");  // fetches the kept ones
    ASSERT_TRUE(loop().runUntil([&] { return chat->talkArray.size() > 1; }));
    for (int i = 0; i < kLive; ++i)
        svc.pushToIdentity(service::Link::kMain, kOwn,
                           {.type = 10013, .body = fromPeer(i, "live")});
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("mine"));
    ASSERT_TRUE(ui().tap("发送"));
    const size_t total = 1 + kKept + kLive + 1;
    ASSERT_TRUE(loop().runUntil([&] { return chat->talkArray.size() >= total; }));
    loop().runUntilIdle();
    ui().advance(1);

    const auto stored = store()->getPrivateOnePerson("80001", kOwn);
    ASSERT_EQ(stored.size(), total);
    EXPECT_EQ(contents(chat->talkArray), contents(stored));
    for (size_t i = 1; i < chat->talkArray.size(); ++i)
        ASSERT_LT(chat->talkArray[i - 1]->rowId, chat->talkArray[i]->rowId) << i;
    EXPECT_EQ(chat->talkTableView->numberOfRowsInSection(0), int(total));
    for (const char* text : {"kept0", "kept149", "live0", "live59", "mine"})
        EXPECT_EQ(std::count_if(chat->talkArray.begin(), chat->talkArray.end(),
                                [&](const PrivateDataPtr& r) { return r->content == text; }),
                  1)
            << text;
    ASSERT_TRUE(ui().find(contents(stored).back()));  // the newest is in view
}

// Removed from the group (Type 3, Info 2) while its chat is open: the rows go and the
// navigation returns to its root.
TEST_F(ChatTest, RemovalFromTheGroupDeletesItsRows) {
    auto chat = open("6001", "6001", true);
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("6001", "6001", "0", "g"), kOwn));
    auto info = std::make_shared<GroupInfo>();
    info->Type = 3;
    info->GroupId = 6002;
    info->Info = "2";
    platform::NotificationCenter::defaultCenter().postNotificationName(
        "ResultSuccess", platform::Value::object(info));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    info->GroupId = 6001;
    platform::NotificationCenter::defaultCenter().postNotificationName(
        "ResultSuccess", platform::Value::object(info));
    ui().advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(store()->getPrivateOnePerson("6001", kOwn).empty());
}

// Two rows never scroll, however long; from the third row on every re-read scrolls to the
// bottom.
TEST_F(ChatTest, ThirdRowScrollsToTheBottom) {
    const std::string longText(600, 'x');
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(
            store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", longText), kOwn));
    auto chat = open("2001", "80001");
    auto& table = *chat->talkTableView;
    ASSERT_GT(table.contentSize().height, table.frame().size.height);
    EXPECT_EQ(table.contentOffset().y, 0);
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "2001", "1", "3"), kOwn));
    platform::NotificationCenter::defaultCenter().postNotificationName("ShowMessage");
    ui().advance(1);
    EXPECT_EQ(table.contentOffset().y, table.contentSize().height - table.frame().size.height);
}

// A system message sent through the stand-in is stored with its time in milliseconds and the
// "msg" of its content.
TEST_F(ChatTest, SystemMessageFromTheStandIn) {
    service::deliverToUser(
        svc, kOwn, 10010,
        service::chatMessageBody(
            "0", kOwn, R"({"AddTime":1700000000,"Content":"{\"msg\":\"维护通知\"}","RoomId":9})"));
    ASSERT_TRUE(
        loop().runUntil([this] { return !store()->getPrivateOnePerson("9", kOwn).empty(); }));
    const auto rows = store()->getPrivateOnePerson("9", kOwn);
    EXPECT_EQ(rows[0]->createTime, "1700000000000");
    EXPECT_EQ(rows[0]->content, "维护通知");
    EXPECT_EQ(rows[0]->issend, "1");
}

// In a group chat a text goes out as 10041 to the group, "Catogry" 5 and the group as room;
// the own row is a group row.
TEST_F(ChatTest, GroupTextGoesToTheGroup) {
    auto chat = open("6001", "6001", true);
    ASSERT_TRUE(ui().tap(chat->messageTextField));
    ASSERT_TRUE(ui().type("大家好"));
    ASSERT_TRUE(ui().tap("发送"));
    ASSERT_EQ(chat->talkArray.size(), 1u);
    EXPECT_EQ(chat->talkArray[0]->type, 8);
    EXPECT_EQ(chat->talkArray[0]->userid, "6001");
    const auto bodies = waitForBodies(10041, 1);
    ASSERT_EQ(bodies.size(), 1u);
    const platform::Value json = messageOf(bodies[0]);
    EXPECT_EQ(json["Catogry"].intValue(), 5);
    EXPECT_EQ(json["RoomId"].intValue(), 6001);
    EXPECT_EQ(json["Content"].string(), "大家好");
    EXPECT_TRUE(bodiesNow(10013).empty());
}

}  // namespace
