/*
 * Runs the audio link against a local peer over a real socket, on a test loop that moves only
 * while a test waits on it. The fixture stores the peer's address, observes KlineDraw and opens
 * the link; each test then sends packets and waits for a visible effect before checking. One test
 * outside the fixture covers a missing address, and another covers the outer length kept by
 * TcpObject.
 */
#include "core/net/VoiceObject.h"

#include <gtest/gtest.h>

#include "core/net/LinkTestPeer_test.h"
#include "core/net/TcpObject.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

TEST(SecondLinkOuterLength, KeptAcrossReads) {
    platform::TestLoop testLoop;
    auto link = TcpObject::sharedInstance();
    const platform::Bytes packet = linktest::serverPacket(10005, "abc");
    // The rows depend on their order. Three body bytes give 3 + 9 = 12; the read without its first
    // magic byte and the control packet leave that value alone, and the last packet replaces it
    // with 8 + 9 = 17.
    const std::pair<platform::Bytes, int32_t> reads[] = {
        {platform::Bytes{}, 0},
        {packet, 12},
        {platform::Bytes(packet.begin() + 1, packet.end()), 12},
        {linktest::serverPacket(1, "", 253), 12},
        {linktest::serverPacket(10002, "abcdefgh"), 17},
    };
    for (const auto& [read, want] : reads) EXPECT_EQ(link->returnBodyToData(read), want);
    TcpObject::resetForTesting();
}

class AudioHostLinkTest : public ::testing::Test {
  protected:
    // Declared before the peer, which is built on this loop and must be destroyed before it.
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    linktest::Peer peer{testLoop.loop()};
    std::vector<platform::Value> klines;
    platform::NotificationCenter::ObserverId observer{};
    std::shared_ptr<VoiceObject> link = VoiceObject::sharedInstance();

    void SetUp() override {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_AUDIO_HOST");
        d.setObject(platform::Value(std::to_string(peer.port())), "TCP_AUDIO_PORT");
        // Observer and address come before the link opens: the address is needed to connect, and
        // no early post can be missed.
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            "KlineDraw", [this](const platform::Notification& n) { klines.push_back(n.object); });
        link->initOtherTcp();
        ASSERT_TRUE(VoiceObject::connected());
        // The link counts as connected before the peer has seen it, so the peer's side is awaited
        // separately.
        ASSERT_TRUE(testLoop.loop().runUntil([&] { return peer.connected(); }));
    }
    void TearDown() override {
        // The observer captures this fixture and must not outlive it.
        platform::NotificationCenter::defaultCenter().removeObserver(observer);
        VoiceObject::resetForTesting();
    }
};

TEST_F(AudioHostLinkTest, KlinePacketPostsItsBodyAndOthersNothing) {
    // Sent first, so it has been handled once the second packet's post arrives; a count of one
    // then shows that it posted nothing.
    peer.send(linktest::serverPacket(10005, "{\"SendKind\":2,\"SendCommand\":7}"));
    peer.send(linktest::serverPacket(10002, "bars"));
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return !klines.empty(); }));
    ASSERT_EQ(klines.size(), 1u);
    EXPECT_EQ(platform::toString(klines[0].data()), "bars");
    link->playStart();
    link->playResule();
    link->playstop1();
    link->postData(platform::Bytes{1, 2, 3});
    ASSERT_TRUE(peer.waitFor(3));
    // Exactly these three bytes arrive: postData adds no frame, and the play calls before it sent
    // nothing.
    EXPECT_EQ(peer.take(), (platform::Bytes{1, 2, 3}));
}

TEST_F(AudioHostLinkTest, PacketOverTwoReadsIsJoined) {
    const platform::Bytes packet = linktest::serverPacket(10002, std::string(40, 'k'));
    peer.send(platform::Bytes(packet.begin(), packet.begin() + 30));
    // Waits until the first 30 bytes, header and six body bytes, are in the buffer. Otherwise both
    // parts might arrive in one read.
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return !link->link()->receiveBuffer()->empty(); }));
    EXPECT_TRUE(klines.empty());
    peer.send(platform::Bytes(packet.begin() + 30, packet.end()));
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return !klines.empty(); }));
    EXPECT_EQ(klines[0].data().size(), 40u);
    EXPECT_TRUE(link->link()->receiveBuffer()->empty());
}

// A packet announced longer than the limit: what was read is dropped and the link reads on.
TEST_F(AudioHostLinkTest, OverlongAnnounceIsDroppedAndReadingGoesOn) {
    platform::LogCapture log;
    platform::Bytes huge = linktest::serverPacket(10002, "x");
    huge[9] = 0x02;  // an outer length of 32 MiB and more
    peer.send(huge);
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return log.contains("longer than the limit"); }));
    // The buffer has to be empty here, or the next packet would be taken as part of the announced
    // one.
    EXPECT_TRUE(link->link()->receiveBuffer()->empty());
    peer.send(linktest::serverPacket(10002, "after"));
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return !klines.empty(); }));
    EXPECT_EQ(platform::toString(klines[0].data()), "after");
    EXPECT_TRUE(VoiceObject::connected());
}

TEST(AudioHostLinkAddress, NoAddressStoredLeavesTheLinkClosed) {
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    // Neither address key is stored in this test, so opening has nowhere to connect and must
    // return quietly.
    VoiceObject::sharedInstance()->initOtherTcp();
    EXPECT_FALSE(VoiceObject::connected());
    VoiceObject::resetForTesting();
}

}  // namespace
