/*
 * Exercises the UDP and multicast transports over real loopback sockets with a live reactor. The
 * fixture supplies the reactor and two counting observers; each test creates its transports,
 * sends, and waits on observer events before checking what arrived. Covered are sender reporting,
 * the one-send-per-OnSend rule, explicit destinations and the accepted group range.
 */
#include "liveaudio/transport/ProUdpTransport.h"

#include <gtest/gtest.h>

#include <atomic>

#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProNetTestPeers.h"

namespace {

// A free UDP port on 127.0.0.1 (bound, read back, released).
uint16_t FreeUdpPort() {
    // Binding to port 0 makes the system choose a port, which ProGetSockName then reads back into
    // addr.
    const int s = ProSocket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    ProMakeAddr(addr, ProGetIpByName("127.0.0.1"), 0);
    EXPECT_EQ(ProBind(s, &addr, false), 0);
    EXPECT_EQ(ProGetSockName(s, &addr), 0);
    ProCloseSockId(s);
    return ProNtoh16(addr.sin_port);
}

class UdpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProNetInit();
        reactor = ProCreateReactor(1, 1);
        ASSERT_NE(reactor, nullptr);
    }
    void TearDown() override {
        // Transports go before the reactor they are attached to. A test that creates only one, or
        // none, leaves the other pointer null.
        ProDeleteTransport(a);
        ProDeleteTransport(b);
        ProDeleteReactor(reactor);
        // Zero shows that the transports gave back each observer reference they took, the
        // fixture's own being the last.
        EXPECT_EQ(aSide->Release(), 0);
        EXPECT_EQ(bSide->Release(), 0);
    }
    IProReactor* reactor = nullptr;
    TestTransportObserver* aSide = new TestTransportObserver;
    TestTransportObserver* bSide = new TestTransportObserver;
    IProTransport* a = nullptr;
    IProTransport* b = nullptr;
};

}  // namespace

TEST_F(UdpTest, DatagramArrivesWithItsSenderAndSendsPaceOnOnSend) {
    const uint16_t portA = FreeUdpPort();
    const uint16_t portB = FreeUdpPort();
    // B answers from inside OnRecv on its reactor thread: its writable event
    // cannot run before the call returns, so the second send is refused.
    std::atomic<int> first{-1}, second{-1};
    bSide->onRecv = [&](IProTransport* t) {
        // Only the first datagram is answered, so later ones cannot overwrite the two recorded
        // results.
        if (first.load() == -1) {
            first = t->SendData("reply", 5) ? 1 : 0;
            second = t->SendData("more", 4) ? 1 : 0;
        }
    };
    a = ProCreateUdpTransport(aSide, reactor, "127.0.0.1", portA, "127.0.0.1", portB);
    // B must be bound before A sends, or the datagram would find no receiver.
    b = ProCreateUdpTransport(bSide, reactor, "127.0.0.1", portB, "127.0.0.1", portA);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetType(), 2);
    EXPECT_EQ(a->GetLocalPort(), portA);
    ASSERT_TRUE(a->SendData("hello", 5));
    ASSERT_TRUE(bSide->recvEvent.WaitFor(1));
    EXPECT_EQ(bSide->Received(), "hello");
    EXPECT_EQ(ProNtoh16(bSide->lastFrom.sin_port), portA);
    EXPECT_EQ(bSide->lastFromLen, 16u);
    ASSERT_TRUE(aSide->recvEvent.WaitFor(1));
    EXPECT_EQ(aSide->Received(), "reply");
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 0);
    ASSERT_TRUE(bSide->sendEvent.WaitFor(1));
    ASSERT_TRUE(b->SendData("late", 4));  // accepted again after OnSend
    // The event count and the received text both accumulate: the second arrival turns "reply" into
    // "replylate".
    ASSERT_TRUE(aSide->recvEvent.WaitFor(2));
    EXPECT_EQ(aSide->Received(), "replylate");
}

TEST_F(UdpTest, ExplicitDestinationOverridesTheDefault) {
    const uint16_t portA = FreeUdpPort();
    const uint16_t portB = FreeUdpPort();
    a = ProCreateUdpTransport(aSide, reactor, "127.0.0.1", portA, nullptr, 9);
    b = ProCreateUdpTransport(bSide, reactor, "127.0.0.1", portB, nullptr, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    sockaddr_in to{};
    ProMakeAddr(to, ProGetIpByName("127.0.0.1"), portB);
    ASSERT_TRUE(a->SendData("direct", 6, &to, sizeof(to)));
    ASSERT_TRUE(bSide->recvEvent.WaitFor(1));
    EXPECT_EQ(bSide->Received(), "direct");
}

TEST_F(UdpTest, MulticastGroupRange) {
    struct Case {
        const char* group;
        bool ok;
    };
    const Case cases[] = {{"240.0.0.1", false},
                          {"223.255.255.255", false},
                          {"", false},
                          {nullptr, false},
                          {"not-an-address", false}};
    for (const Case& c : cases) {
        IProTransport* t = ProCreateMcastTransport(aSide, reactor, c.group, FreeUdpPort());
        EXPECT_EQ(t != nullptr, c.ok) << (c.group ? c.group : "(null)");
        ProDeleteTransport(t);
    }
    // The upper end of the range is accepted where the host can join groups.
    a = ProCreateMcastTransport(aSide, reactor, "239.255.255.255", FreeUdpPort(), 0, 0,
                                "127.0.0.1");
    if (a == nullptr) {
        GTEST_SKIP() << "this host cannot join multicast groups";
    }
    EXPECT_EQ(a->GetType(), 3);
}
