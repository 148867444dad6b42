// The stand-in's message relay: private and group messages between two raw clients of the
// main link, messages kept for an offline user, the pair's room id and the control route.
#include <gtest/gtest.h>
#include <httplib.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/Handlers.h"

namespace {

using service::Link;
using service::testing::clientPacket;
using service::testing::longStringBytes;
using service::testing::TcpPeer;

struct Packet {
    int type = 0;
    std::string body;
};

uint32_t be(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// One server data packet: 24-byte header, then the body.
std::optional<Packet> readPacket(TcpPeer& peer) {
    auto header = peer.read(24);
    if (!header) return std::nullopt;
    auto body = peer.read(be(*header, 16, 4) - 8);
    if (!body) return std::nullopt;
    return Packet{int(int16_t(be(*header, 20, 2))), *body};
}

class MessageRelayTest : public ::testing::Test {
  protected:
    service::Service svc;
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // A client identified as `user` (the identify answer has arrived).
    std::unique_ptr<TcpPeer> client(const std::string& user) {
        auto peer = std::make_unique<TcpPeer>(svc.ports().main);
        EXPECT_TRUE(peer->send(clientPacket(10001, longStringBytes(user))));
        auto answer = readPacket(*peer);
        EXPECT_TRUE(answer && answer->type == 10001);
        return peer;
    }
    std::string message(const std::string& from, const std::string& to, const std::string& text) {
        return service::chatMessageBody(
            from, to,
            R"({"UsersId":)" + from + R"(,"RoomId":0,"Catogry":4,"Content":")" + text + "\"}");
    }
    long long roomOf(const std::string& owner, const std::string& peer) {
        service::JsonDoc reply;
        EXPECT_TRUE(service::testing::postRequest(
            svc.ports().http, "50086",
            R"({"OwnerId":")" + owner + R"(","AttentionId":")" + peer + "\"}", reply));
        return service::intOf(service::member(reply, "Data")[0]);
    }
};

// A private message reaches the peer with the pair's room id and is not echoed: the sender's
// next packet is the peer's answer.
TEST_F(MessageRelayTest, PrivateMessagesReachOnlyThePeer) {
    auto a = client("100001");
    auto b = client("100002");
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "hi"))));
    auto got = readPacket(*b);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, 10013);
    const long long room = roomOf("100002", "100001");
    EXPECT_NE(got->body.find("\"RoomId\":" + std::to_string(room)), std::string::npos);
    EXPECT_NE(got->body.find("\"Content\":\"hi\""), std::string::npos);

    ASSERT_TRUE(b->send(clientPacket(10013, message("100002", "100001", "yo"))));
    auto back = readPacket(*a);
    ASSERT_TRUE(back);
    EXPECT_NE(back->body.find("\"Content\":\"yo\""), std::string::npos);
}

// One room id per pair, the same whichever of the two asks.
TEST_F(MessageRelayTest, RoomIdsArePerPair) {
    const long long ab = roomOf("100001", "100002");
    EXPECT_GT(ab, 0);
    EXPECT_EQ(roomOf("100002", "100001"), ab);
    EXPECT_NE(roomOf("100001", "2001"), ab);
    EXPECT_EQ(roomOf("100001", "100002"), ab);
}

// Messages for a user who is not connected wait for the user's 10012, and come once.
TEST_F(MessageRelayTest, OfflineMessagesAreDeliveredOnceOnFetch) {
    auto a = client("100001");
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "first"))));
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "second"))));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 3));

    auto b = client("100002");
    ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
    for (const char* text : {"first", "second"}) {
        auto got = readPacket(*b);
        ASSERT_TRUE(got) << text;
        EXPECT_NE(got->body.find(text), std::string::npos) << text;
    }
    // A second fetch finds nothing: the next packet is a new message.
    ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "third"))));
    auto next = readPacket(*b);
    ASSERT_TRUE(next);
    EXPECT_NE(next->body.find("third"), std::string::npos);
}

// The 10012 that acknowledges: the user id, then how many message packets this connection
// delivered that the client has stored.
std::string fetchAck(const std::string& user, uint32_t stored) {
    std::string body = longStringBytes(user);
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(char((stored >> shift) & 0xFF));
    return clientPacket(10012, body);
}

// A message stays kept until the connection that got it acknowledges it as stored: a client
// that goes away before gets it again on its next connection, and an acknowledged one never
// comes back.
TEST_F(MessageRelayTest, MessagesAreKeptUntilAcknowledged) {
    auto a = client("100001");
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", text))));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 4));
    {
        auto b = client("100002");
        ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
        for (const char* text : {"one", "two", "three"}) {
            auto got = readPacket(*b);
            ASSERT_TRUE(got) << text;
            EXPECT_NE(got->body.find(text), std::string::npos) << text;
        }
        // Gone without a word: everything is still kept.
    }
    {
        auto b = client("100002");
        ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
        for (const char* text : {"one", "two", "three"}) {
            auto got = readPacket(*b);
            ASSERT_TRUE(got) << text;
            EXPECT_NE(got->body.find(text), std::string::npos) << text;
        }
        // Two stored; then a live message, also stored, counts as the fourth packet.
        ASSERT_TRUE(b->send(fetchAck("100002", 2)));
        ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "four"))));
        auto live = readPacket(*b);
        ASSERT_TRUE(live);
        EXPECT_NE(live->body.find("four"), std::string::npos);
        const auto before = svc.recorder().packetCount(Link::kMain);
        ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
        ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, before + 1));
        EXPECT_EQ(svc.messages().keptFor("100002"), 2u);  // "three" and "four"
    }
    auto b = client("100002");
    ASSERT_TRUE(b->send(clientPacket(10012, longStringBytes("100002"))));
    for (const char* text : {"three", "four"}) {
        auto got = readPacket(*b);
        ASSERT_TRUE(got) << text;
        EXPECT_NE(got->body.find(text), std::string::npos) << text;
    }
    ASSERT_TRUE(b->send(fetchAck("100002", 2)));
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "five"))));
    auto next = readPacket(*b);
    ASSERT_TRUE(next);
    EXPECT_NE(next->body.find("five"), std::string::npos);
    EXPECT_EQ(svc.messages().keptFor("100002"), 1u);
}

// A count above the message packets written to the connection is no count of them: it
// acknowledges nothing (a client that says it stored 1,000 of 3, or 0xFFFFFFFF, loses none).
// The answer to identify says that the stand-in keeps messages until acknowledged.
TEST_F(MessageRelayTest, AcknowledgingMoreThanWasWrittenDropsNothing) {
    auto a = client("100001");
    for (const char* text : {"one", "two", "three"})
        ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", text))));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 4));
    TcpPeer b(svc.ports().main);
    ASSERT_TRUE(b.send(clientPacket(10001, longStringBytes("100002"))));
    auto answer = readPacket(b);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, 10001);
    EXPECT_EQ(answer->body, "keeps messages until stored");
    ASSERT_TRUE(b.send(clientPacket(10012, longStringBytes("100002"))));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(readPacket(b));
    for (uint32_t count : {1000u, 0xFFFFFFFFu, 4u}) {
        const auto before = svc.recorder().packetCount(Link::kMain);
        ASSERT_TRUE(b.send(fetchAck("100002", count)));
        ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, before + 1));
        EXPECT_EQ(svc.messages().keptFor("100002"), 3u) << count;
    }
    // What was written is acknowledged as counted.
    const auto before = svc.recorder().packetCount(Link::kMain);
    ASSERT_TRUE(b.send(fetchAck("100002", 2)));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, before + 1));
    EXPECT_EQ(svc.messages().keptFor("100002"), 1u);
}

// A connection is held to the identity it announced: it cannot fetch (and so acknowledge away)
// another user's messages.
TEST_F(MessageRelayTest, OnlyTheUsersOwnConnectionFetches) {
    auto a = client("100001");
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "private"))));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 2));
    auto thief = client("100003");
    ASSERT_TRUE(thief->send(clientPacket(10012, longStringBytes("100002"))));
    ASSERT_TRUE(thief->send(fetchAck("100002", 100)));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 5));
    // The thief's next packet is the answer to its own identify, not the message.
    ASSERT_TRUE(thief->send(clientPacket(10001, longStringBytes("100003"))));
    auto got = readPacket(*thief);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, 10001);
    EXPECT_EQ(svc.messages().keptFor("100002"), 1u);
}

// A group message goes to the other members of the seeded group, not to its sender.
TEST_F(MessageRelayTest, GroupMessagesReachTheOtherMembers) {
    auto a = client("100001");
    auto b = client("100002");
    ASSERT_TRUE(a->send(clientPacket(10041, message("100001", "6001", "all"))));
    auto got = readPacket(*b);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, 10041);
    EXPECT_NE(got->body.find("all"), std::string::npos);
    EXPECT_NE(got->body.find("\"RoomId\":6001"), std::string::npos);
    EXPECT_NE(got->body.find("\"catogry\":4"), std::string::npos);
    ASSERT_TRUE(b->send(clientPacket(10041, message("100002", "6001", "back"))));
    auto back = readPacket(*a);
    ASSERT_TRUE(back);
    EXPECT_NE(back->body.find("back"), std::string::npos);
}

// A system message through the control route: sent to a connected user, kept for another.
TEST_F(MessageRelayTest, ControlRouteSendsSystemMessages) {
    auto a = client("100001");
    httplib::Client http("127.0.0.1", svc.ports().http);
    auto res = http.Post("/control/message",
                         R"({"identity":"100001","message":{"AddTime":1700000000,"Content":"x"}})",
                         "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"sent":1})");
    auto got = readPacket(*a);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->type, 10010);
    EXPECT_EQ(got->body,
              service::chatMessageBody("0", "100001", R"({"AddTime":1700000000,"Content":"x"})"));
    res = http.Post("/control/message", R"({"identity":"100002","message":{"Content":"y"}})",
                    "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, R"({"sent":0})");
    res = http.Post("/control/message", R"({"message":{}})", "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

// A client cannot speak for another: a sender id or "UsersId" other than the connection's
// identity is dropped; the peer's next packet is the honest message sent after.
TEST_F(MessageRelayTest, MessagesInAnotherUsersNameAreDropped) {
    auto a = client("100001");
    auto b = client("100002");
    ASSERT_TRUE(a->send(clientPacket(10013, message("100003", "100002", "forged sender"))));
    ASSERT_TRUE(a->send(clientPacket(
        10013,
        service::chatMessageBody("100001", "100002", R"({"UsersId":100003,"Content":"x"})"))));
    ASSERT_TRUE(a->send(clientPacket(10041, message("100003", "6001", "forged group"))));
    // Nor speak in a group it is not a member of.
    auto outsider = client("100003");  // its identify is the sixth packet
    ASSERT_TRUE(outsider->send(clientPacket(10041, message("100003", "6001", "outsider"))));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 7));
    ASSERT_TRUE(a->send(clientPacket(10013, message("100001", "100002", "honest"))));
    auto got = readPacket(*b);
    ASSERT_TRUE(got);
    EXPECT_NE(got->body.find("honest"), std::string::npos);
}

}  // namespace
