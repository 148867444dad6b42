// What the main link writes when it is back, over real sockets on 127.0.0.1 and real files: the
// identify packet first, then what the server knew of this client, then the first message the
// user typed while it was down (kept across a quit), then what was written meanwhile, each once,
// and the other typed messages one at a time as the peer acknowledges each; and the bound past
// which typed messages are refused.
#include <gtest/gtest.h>

#include "core/net/MainLinkTest_test.h"

namespace {

using namespace mainlinktest;

Bytes room(const char* kind, const char* command) {
    return Utils::packageWithBody(
        platform::toBytes(std::string(R"({"SendKind":")") + kind + R"(","SendCommand":")" +
                          command + R"(","RoomNumber":"50001","Json":"{}"})"),
        10005, 1);
}

Bytes quotes(int type, const char* codes) {
    Bytes body = {0, 0, 0, uint8_t(type)};
    const Bytes text = Utils::shortStringToBytes(codes);
    body.insert(body.end(), text.begin(), text.end());
    return Utils::packageWithBody(body, 10035, 0);
}

Bytes inOrder(const std::vector<Bytes>& packets) {
    Bytes out;
    for (const Bytes& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kMark = Utils::packageWithBody({}, 9999, 1);

class TypedWhileDownTest : public MainLinkTest {
  protected:
    void SetUp() override {
        MainLinkTest::SetUp();
        setUser("500");
    }
    static void setUser(const char* id) {
        platform::UserDefaults::standardUserDefaults().setObject(platform::Value(id), "UserId");
    }
    // The link aims at a port where nothing listens: it keeps trying.
    void aimAtNothing() {
        uint16_t deadPort = 0;
        {
            linktest::Peer gone(testLoop.loop());
            deadPort = gone.port();
        }
        platform::UserDefaults::standardUserDefaults().setObject(
            platform::Value(std::to_string(deadPort)), "TCP_KLINE_PORT");
    }
    void aimAtPeer() {
        platform::UserDefaults::standardUserDefaults().setObject(
            platform::Value(std::to_string(peer.port())), "TCP_KLINE_PORT");
    }
    // The link up, and every typed message that waits for it acknowledged by the peer (one at
    // a time, each asked after on the loop's clock).
    void settle() {
        ASSERT_TRUE(testLoop.loop().runUntil([&] {
            if (link->link()->undelivered() > 0) testLoop.advance(Link::kMaxDeliveryPoll);
            return link->link()->isOpen() && link->link()->undelivered() == 0;
        }));
    }
    // Everything the peer gets, once the link has settled, up to (and with) a mark the client
    // writes then.
    Bytes upToMark() {
        settle();
        link->postData(kMark);
        Bytes got;
        EXPECT_TRUE(testLoop.loop().runUntil([&] {
            const Bytes more = peer.take();
            got.insert(got.end(), more.begin(), more.end());
            const auto packets = linktest::clientPackets(got);
            return !packets.empty() && packets.back().type == 9999;
        }));
        return got;
    }
    void loseLink() {
        peer.close();
        ASSERT_TRUE(testLoop.loop().runUntil(
            [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    }
    // Quits (what is in memory goes) and starts again on the same data folder.
    void restart() {
        CommonObject::resetForTesting();
        link = CommonObject::sharedInstance();
    }
};

TEST_F(TypedWhileDownTest, BackInOrderIdentityStateTypedThenQueuedEachOnce) {
    connect();
    for (const Bytes& p : {room("1", "3"), quotes(1, "A"), identify("500"), fetch("500")})
        link->postData(p);
    ASSERT_TRUE(peer.waitFor(38 + room("1", "3").size()));
    (void)upToMark();

    loseLink();
    const Bytes readMark = Utils::packageWithBody(platform::toBytes("{}"), 10018, 1);
    const Bytes chat = room("2", "7");
    const Bytes written[] = {
        typedPacket("500", "one"),        readMark,        chat,        quotes(2, "B"),
        typedPacket("500", "two", 10041), identify("500"), fetch("500")};
    for (const Bytes& p : written) {
        EXPECT_TRUE(link->canSendTyped(10013));
        EXPECT_TRUE(link->canSendTyped(10005));
        link->postData(p);
    }
    EXPECT_EQ(link->typedWaiting(), 2u);

    testLoop.advance(CommonObject::kFirstRetry);
    // Restored: the room and the subscription the server had; the fetch waits in the queue. The
    // first typed message goes before what was queued, the next once the peer has it.
    EXPECT_EQ(upToMark(),
              inOrder({identify("500"), Utils::packageHeartSessionId(1), room("1", "3"),
                       quotes(1, "A"), typedPacket("500", "one"), readMark, chat, quotes(2, "B"),
                       identify("500"), fetch("500"), typedPacket("500", "two", 10041), kMark}));
    EXPECT_EQ(link->typedWaiting(), 0u);

    // Another loss: only what makes the server's state of this client comes again.
    loseLink();
    testLoop.advance(CommonObject::kFirstRetry);
    EXPECT_EQ(upToMark(), inOrder({identify("500"), Utils::packageHeartSessionId(1), room("1", "3"),
                                   quotes(1, "A"), quotes(2, "B"), fetch("500"), kMark}));
    EXPECT_EQ(peer.accepted(), 3);
}

TEST_F(TypedWhileDownTest, TypedMessagesOutliveAQuitAndGoOnceForTheirIdentity) {
    aimAtNothing();
    link->initTcp();
    setUser("600");
    link->postData(typedPacket("600", "from another user"));
    setUser("500");
    for (const char* text : {"one", "two", "three"}) link->postData(typedPacket("500", text));
    EXPECT_EQ(link->typedWaiting(), 4u);

    restart();
    aimAtPeer();
    link->initTcp();
    EXPECT_EQ(upToMark(),
              inOrder({identify("500"), Utils::packageHeartSessionId(1), typedPacket("500", "one"),
                       typedPacket("500", "two"), typedPacket("500", "three"), kMark}));
    EXPECT_EQ(link->typedWaiting(), 1u);

    // Neither a reconnect nor another restart sends them again.
    loseLink();
    testLoop.advance(CommonObject::kFirstRetry);
    EXPECT_EQ(upToMark(), inOrder({identify("500"), Utils::packageHeartSessionId(1), kMark}));
    restart();
    link->initTcp();
    EXPECT_EQ(upToMark(), inOrder({identify("500"), Utils::packageHeartSessionId(1), kMark}));

    // The other user logs in on the open link: its message goes after its identify.
    setUser("600");
    link->initTcp();
    EXPECT_EQ(upToMark(),
              inOrder({identify("600"), typedPacket("600", "from another user"), kMark}));
    EXPECT_EQ(link->typedWaiting(), 0u);

    // On an open link a typed message goes at once.
    link->postData(typedPacket("600", "now"));
    EXPECT_EQ(upToMark(), inOrder({typedPacket("600", "now"), kMark}));
}

// A message typed on an open link is kept until the peer has acknowledged it: a quit or a kill
// before that leaves it for the next start.
TEST_F(TypedWhileDownTest, TypedOnAnOpenLinkIsKeptUntilThePeerHasIt) {
    connect();
    (void)upToMark();
    link->postData(typedPacket("500", "now"));
    EXPECT_EQ(link->typedWaiting(), 1u);
    EXPECT_EQ(upToMark(), inOrder({typedPacket("500", "now"), kMark}));
    EXPECT_EQ(link->typedWaiting(), 0u);

    // Killed before the peer's acknowledgement was seen (its bytes may have gone already): the
    // next start sends it again, so it arrives once or twice, never not at all.
    link->postData(typedPacket("500", "at the kill"));
    restart();
    EXPECT_EQ(link->typedWaiting(), 1u);
    link->initTcp();
    const Bytes got = upToMark();
    const auto packets = linktest::clientPackets(got);
    const auto times = std::count_if(packets.begin(), packets.end(),
                                     [](const auto& p) { return p.type == 10013; });
    EXPECT_GE(times, 1);
    EXPECT_LE(times, 2);
    EXPECT_EQ(link->typedWaiting(), 0u);
}

TEST_F(TypedWhileDownTest, PastTheBoundTypedMessagesAreRefused) {
    aimAtNothing();
    link->initTcp();
    for (size_t i = 0; i < Outbox::kMaxMessages; ++i) {
        ASSERT_TRUE(link->canSendTyped(10013));
        link->postData(typedPacket("500", "m" + std::to_string(i)));
    }
    EXPECT_EQ(link->typedWaiting(), Outbox::kMaxMessages);
    EXPECT_FALSE(link->canSendTyped(10013));
    EXPECT_FALSE(link->canSendTyped(10041));

    // The room chat waits in the link's queue, while it has room.
    ASSERT_TRUE(testLoop.loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    EXPECT_TRUE(link->canSendTyped(10005));
    while (link->link()->waiting().size() < CommonObject::kMaxWaitingPackets)
        link->postData(room("2", "7"));
    EXPECT_FALSE(link->canSendTyped(10005));
    // Closed on purpose (the background): nothing would wait for the room chat.
    link->diconnectSocket();
    EXPECT_FALSE(link->canSendTyped(10005));

    // Back on a link that is up, everything kept goes, and typing is taken again.
    aimAtPeer();
    link->initTcp();
    // (What waited fills the link's queue until it is written.)
    ASSERT_TRUE(testLoop.loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Connected; }));
    const Bytes got = upToMark();
    const auto types = typesOf(got);
    EXPECT_EQ(size_t(std::count(types.begin(), types.end(), 10013)), Outbox::kMaxMessages);
    EXPECT_TRUE(link->canSendTyped(10013));
    EXPECT_TRUE(link->canSendTyped(10005));
}

}  // namespace
