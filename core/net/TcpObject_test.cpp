/*
 * Checks the table of room notification names, then the live second link against a peer on
 * 127.0.0.1. The link and the peer share the test's run loop, so data moves only while a test runs
 * it. SetUp stores the peer's address, registers observers that append to `seen`, and opens the
 * link; deliver() sends raw bytes and runs the loop until enough notifications have come.
 */
#include "core/net/TcpObject.h"

#include <gtest/gtest.h>

#include <map>

#include "core/net/CommonObject.h"
#include "core/net/LinkBodies.h"
#include "core/net/LinkTestPeer_test.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace tcp_object_test {

using linktest::serverPacket;
using platform::Bytes;

TEST(RoomMessageTable, BothLinks) {
    // kind, command -> main link, second link
    const std::map<std::pair<int, int>, std::pair<std::string, std::string>> expected = {
        {{1, 17}, {"ZANCOUNTNOT", "ZANCOUNTNOT"}},
        {{1, 18}, {"INITPLAYNOW", "INITPLAYNOW"}},
        {{1, 11}, {"PLAYCOLOSE", "PLAYCOLOSE"}},
        {{1, 12}, {"GROUNTALK_HISTORY", "GROUNTALK_HISTORY"}},
        {{1, 4}, {"entryroom", "entryroom"}},
        {{1, 10}, {"RecvVideoData", ""}},
        {{1, 9}, {"", "INITPLAYNOW"}},
        {{1, 7}, {"GROUNTALK", "GROUNTALK"}},
        {{2, 7}, {"GROUNTALK", "GROUNTALK"}},
        {{2, 12}, {"", ""}},
        {{3, 12}, {"GROUNTALK_HISTORY", "GROUNTALK_HISTORY"}},
        {{0, 12}, {"GROUNTALK_HISTORY", "GROUNTALK_HISTORY"}},
        {{3, 7}, {"", ""}},
    };
    // Tries all 40 pairs of kind and command on both links. A pair without a row, such as 1/8,
    // must give an empty name, so a name added by accident fails here.
    for (int kind : {0, 1, 2, 3}) {
        for (int command : {4, 7, 8, 9, 10, 11, 12, 17, 18, 99}) {
            auto it = expected.find({kind, command});
            const auto want =
                it == expected.end() ? std::pair<std::string, std::string>{} : it->second;
            EXPECT_EQ(LinkBodies::roomNotificationName(kind, command, false), want.first)
                << kind << "/" << command;
            EXPECT_EQ(LinkBodies::roomNotificationName(kind, command, true), want.second)
                << kind << "/" << command;
        }
    }
}

class SecondLinkTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    // Uses the loop declared above, which is therefore created before the peer and destroyed after
    // it.
    linktest::Peer peer{testLoop.loop()};
    std::vector<std::pair<std::string, platform::Value>> seen;
    std::vector<platform::NotificationCenter::ObserverId> ids;

    void SetUp() override {
        // The link takes its address from these defaults, so they are stored before it is opened.
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_MESSAGE_HOST");
        d.setObject(platform::Value(std::to_string(peer.port())), "TCP_MESSAGE_PORT");
        // Some of these names are expected in no test below. They are observed so that a wrong
        // post lengthens `seen` and fails the size checks.
        for (const char* name :
             {"GROUNTALK", "INITPLAYNOW", "KlineDraw", "RecvVideoData", "entryroom"}) {
            ids.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name,
                [this](const platform::Notification& n) { seen.emplace_back(n.name, n.object); }));
        }
        TcpObject::sharedInstance()->initOtherTcp();
        // The link counts as connected when initOtherTcp() returns, while the peer takes the
        // connection only once the loop runs, hence the separate wait.
        ASSERT_TRUE(TcpObject::connected());
        ASSERT_TRUE(testLoop.loop().runUntil([&] { return peer.connected(); }));
    }
    void TearDown() override {
        // The observers capture the fixture, so they are removed before it goes.
        for (auto id : ids) platform::NotificationCenter::defaultCenter().removeObserver(id);
        TcpObject::resetForTesting();
    }
    // `notifications` is the total since SetUp, not the number this call adds: a second call that
    // expects one more passes 2.
    void deliver(const Bytes& bytes, size_t notifications) {
        peer.send(bytes);
        ASSERT_TRUE(testLoop.loop().runUntil([&] { return seen.size() >= notifications; }));
    }
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(SecondLinkTest, TwoRoomMessagesInOneReadPostInOrder) {
    // Both packets go out in one send, and "n" tells them apart. Command 9 of kind 1 has a name on
    // this link only, so the second post also shows that the link uses its own rows.
    deliver(concat({serverPacket(10005, "{\"SendKind\":2,\"SendCommand\":7,\"n\":1}"),
                    serverPacket(10005, "{\"SendKind\":1,\"SendCommand\":9,\"n\":2}")}),
            2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "GROUNTALK");
    EXPECT_EQ(seen[0].second["n"].intValue(), 1);
    EXPECT_EQ(seen[1].first, "INITPLAYNOW");
}

TEST_F(SecondLinkTest, OnlyRoomMessagesCountAndSplitPacketsAreKept) {
    const Bytes control = {0xCA, 0xFE, 0xBA, 0xBE, 253, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
    const Bytes room = serverPacket(10005, "{\"SendKind\":1,\"SendCommand\":4}");
    // A K-line packet, a control packet, "RecvVideoData" (nothing here), a chat
    // message, then the start of a room message whose rest comes in a later read.
    Bytes first = concat({serverPacket(10002, "k"), control,
                          serverPacket(10005, "{\"SendKind\":1,\"SendCommand\":10}"),
                          serverPacket(10005, "{\"SendKind\":2,\"SendCommand\":7}")});
    // Ten bytes are less than the whole packet, so the link has to keep them until the next send,
    // which starts at byte 10 and repeats nothing.
    first.insert(first.end(), room.begin(), room.begin() + 10);
    // The chat message is the last whole packet of this send, so once it is posted the ones before
    // it have been handled without a post.
    deliver(first, 1);
    deliver(Bytes(room.begin() + 10, room.end()), 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "GROUNTALK");
    EXPECT_EQ(seen[1].first, "entryroom");
}

TEST_F(SecondLinkTest, ConnectsOnceAndWritesNothing) {
    // Opening an open link must change nothing. The delivery that follows runs the loop, which
    // gives a second connection or a written byte the chance to show before the checks.
    TcpObject::sharedInstance()->initOtherTcp();
    deliver(serverPacket(10005, "{\"SendKind\":2,\"SendCommand\":7}"), 1);
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(peer.pending(), 0u);
}

// The server closing the link: it comes back by itself after the first wait and carries room
// messages again.
TEST_F(SecondLinkTest, ClosedByTheServerItComesBack) {
    peer.close();
    ASSERT_TRUE(testLoop.loop().runUntil([] { return TcpObject::reconnecting(); }));
    EXPECT_FALSE(TcpObject::connected());
    // Moves the clock by exactly the first wait, after which the peer must see its second
    // connection.
    testLoop.advance(CommonObject::kFirstRetry);
    ASSERT_TRUE(testLoop.loop().runUntil([&] { return peer.accepted() == 2 && peer.connected(); }));
    // The peer can see the new connection before the link has left its reconnecting state, so that
    // is waited for as well.
    ASSERT_TRUE(testLoop.loop().runUntil([] { return !TcpObject::reconnecting(); }));
    deliver(serverPacket(10005, "{\"SendKind\":2,\"SendCommand\":7}"), 1);
    EXPECT_EQ(seen[0].first, "GROUNTALK");
}

}  // namespace tcp_object_test
