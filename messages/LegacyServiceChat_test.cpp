// The chat screen and the messages tab against a service that answers as its own servers may
// (LegacyService: every fetch, 10012, answered with the two messages it keeps, and no word of
// acknowledgements), over a real socket on 127.0.0.1: a chat open for 60 s sends one fetch,
// and the unread count is the number of distinct new messages, however often they come again.
#include <gtest/gtest.h>

#include <iostream>

#include "core/net/MainLinkTest_test.h"
#include "core/store/SaveRoom.h"
#include "core/ui/Pages.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "messages/MessageViewController.h"
#include "messages/TalkViewController.h"
#include "platform/audio/AudioOutput.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"

namespace {

using namespace mainlinktest;

// A message of user 41 in conversation 77, kept by the service.
Bytes keptMessage(const std::string& text, long long time) {
    const std::string json = R"({"AddTime":)" + std::to_string(time) + R"(,"Content":")" + text +
                             R"(","RoomId":77,"UsersId":41,"UsersName":"老李","Pattern":1})";
    return serverPacket(10013, shortStr("41") + shortStr("500") + longStr(json));
}

class LegacyServiceChatTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    linktest::Peer peer{scope.loop().loop()};
    std::shared_ptr<MessageViewController> tab;
    std::shared_ptr<platform::NavigationController> nav;
    std::unique_ptr<LegacyService> service;

    void SetUp() override {
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavManual, "", 1.0, true});
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("500"), "UserId");
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(peer.port())), "TCP_KLINE_PORT");
        SaveRoom::deleteUnread();
        MessageViewController::resetForTesting();
        // The messages tab counts from launch, shown or not.
        tab = std::make_shared<MessageViewController>();
        CommonObject::sharedInstance()->initTcp();
        service = std::make_unique<LegacyService>(peer, scope.loop().loop());
        service->answer =
            concat(keptMessage("kept 1", 1700000000001), keptMessage("kept 2", 1700000000002));
        nav = std::make_shared<platform::NavigationController>(
            std::make_shared<platform::ViewController>());
        scope.show(nav);
    }
    void TearDown() override {
        RecordAndPlayViewController::sharedInstance()->playerStop();
        nav.reset();
        tab.reset();
        CommonObject::resetForTesting();
        wines_model::resetForTesting();
        MessageViewController::resetForTesting();
        Pages::resetForTesting();
        platform::AudioOutputQueue::setDefaultConfig({});
    }
    long long unread(const std::string& room) { return tab->unreadCount->integerForKey(room); }
};

TEST_F(LegacyServiceChatTest, OneFetchPerChatAndNoBadgeForMessagesStoredAlready) {
    auto chat = std::make_shared<TalkViewController>();
    chat->setTalkAnaId("31");
    chat->setAnaHeadNickName("分析师31");
    chat->setRoomId("88");
    nav->pushViewController(chat, false);
    size_t fetches = 0;
    for (int second = 0; second < 60; ++second) {
        scope.ui().advance(1);
        service->exchange();
        if (second == 0) fetches = service->sentOf(10012);
    }
    const size_t fetchesIn60s = service->sentOf(10012);
    EXPECT_EQ(fetches, 1u);
    EXPECT_EQ(fetchesIn60s, 1u);
    EXPECT_EQ(unread("77"), 2);
    EXPECT_EQ(unread("88"), 0);
    const auto rows = wines_model::shareObject()->getPrivateOnePerson("77", std::string("500"));
    EXPECT_EQ(rows.size(), 2u);

    // The same two messages 50 times more: 100 duplicates.
    Bytes again;
    for (int i = 0; i < 50; ++i) again = concat(again, service->answer);
    peer.send(again);
    service->exchange();
    scope.ui().advance(1);
    service->exchange();
    const long long unreadAfterDuplicates = unread("77");
    EXPECT_EQ(unreadAfterDuplicates, 2);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("77"), 2);
    EXPECT_EQ(service->sentOf(10012), 1u);
    EXPECT_EQ(wines_model::shareObject()->getPrivateOnePerson("77", std::string("500")).size(), 2u);
    std::cout << "legacy service: " << fetchesIn60s
              << " fetch (10012) sent in 60 s with a chat open; unread count " << unread("77")
              << " after 2 new messages and 100 duplicates\n";
    RecordProperty("fetchesIn60s", int(fetchesIn60s));
    RecordProperty("unreadAfter100Duplicates", int(unreadAfterDuplicates));
}

}  // namespace
