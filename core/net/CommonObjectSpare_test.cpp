// The main link's operations that nothing in the program calls.
#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include "core/net/CommonObject.h"
#include "core/net/LinkTestPeer_test.h"
#include "core/store/wines_model.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoopAsio.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/MediaPlayer.h"

namespace {

// Members are built from top to bottom, so the test loop and the data directory are in place
// before the shared link is asked for, and they outlive this fixture's hold on it. TearDown resets
// the link, so that a remembered length or a running search does not reach the next test.
class MainLinkSpareTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    std::shared_ptr<CommonObject> link = CommonObject::sharedInstance();
    void TearDown() override { CommonObject::resetForTesting(); }
};

TEST_F(MainLinkSpareTest, InitArrayTakesThePlayerAndAcceptAnswersTrue) {
    link->initArray();
    EXPECT_EQ(link->mMPayer, platform::MediaPlayer::sharedInstance());
    EXPECT_TRUE(link->bodyLengthData.empty());
    EXPECT_TRUE(link->acceptOnPort(8080, nullptr));
}

// The outer length is nine more than the body: 4 + 9 = 13 and 100 + 9 = 109. A read that gives no
// new length, such as three stray bytes, the control packet or a packet cut to 12 bytes, answers
// with the last one found, so the order of the reads matters.
TEST_F(MainLinkSpareTest, OuterLengthOfARead) {
    const platform::Bytes packet = linktest::serverPacket(10005, "abcd");
    const platform::Bytes control = linktest::serverPacket(0, "", 253);
    // read -> outer length returned (the last one is remembered across reads)
    const std::pair<platform::Bytes, int32_t> reads[] = {
        {packet, 13},
        {platform::Bytes{1, 2, 3}, 13},
        {linktest::serverPacket(10002, std::string(100, 'x')), 109},
        {control, 109},
        {platform::Bytes(packet.begin(), packet.begin() + 12), 109},
    };
    for (const auto& [read, want] : reads) EXPECT_EQ(link->returnBodyToData(read), want);
    EXPECT_EQ(link->bodyCurrentLength, 109);
}

// The raw line break inside the JSON string has to survive, and the ten-digit time is kept with no
// zeros added. The numeric room 77 is found again under the string "77", for the user set in
// "UserId".
TEST_F(MainLinkSpareTest, GroupMessageIsStoredAsItComesWithoutNotification) {
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("500"), "UserId");
    int posted = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "RecvMessage", [&](const platform::Notification&) { ++posted; });
    const std::string message =
        "{\"AddTime\":\"1700000000\",\"Content\":\"a\nb\",\"RoomId\":77,\"UsersId\":\"31\","
        "\"catogry\":1}";
    link->saveGroupMessageData(platform::toBytes(
        linktest::shortStr("31") + linktest::shortStr("77") + linktest::longStr(message)));
    platform::NotificationCenter::defaultCenter().removeObserver(id);
    EXPECT_EQ(posted, 0);
    auto stored = wines_model::shareObject()->getPrivateOnePerson("77", std::string("500"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->type, 8);
    EXPECT_EQ(stored[0]->createTime, "1700000000");
    EXPECT_EQ(stored[0]->content, "a\nb");
}

TEST_F(MainLinkSpareTest, GatewaySearchLogsAnswersAndEndsAfterFiveSeconds) {
    // A gateway on 127.0.0.1 that answers each search once.
    asio::ip::udp::socket gateway(platform::ioContext(testLoop.loop()),
                                  {asio::ip::make_address("127.0.0.1"), 0});
    char request[2048];
    asio::ip::udp::endpoint from;
    std::string seen;
    gateway.async_receive_from(asio::buffer(request), from,
                               [&](const asio::error_code& e, size_t n) {
                                   if (e) return;
                                   seen.assign(request, n);
                                   const std::string answer = "HTTP/1.1 200 OK\r\nST: igd\r\n\r\n";
                                   gateway.send_to(asio::buffer(answer), from);
                               });
    link->discoverDevices("127.0.0.1", gateway.local_endpoint().port());
    EXPECT_TRUE(link->isSearching());
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return link->searchAnswers() == 1; }));
    EXPECT_EQ(seen.rfind("M-SEARCH * HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(seen.find("ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1"),
              std::string::npos);
    // 4900 ms and then 100 ms reach the five seconds from just below, which shows that an answer
    // does not end the search early.
    testLoop.advance(std::chrono::milliseconds(4900));
    EXPECT_TRUE(link->isSearching());
    testLoop.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(link->isSearching());
    EXPECT_EQ(link->searchAnswers(), 1);
}

}  // namespace
