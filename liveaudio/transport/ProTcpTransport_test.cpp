#include "liveaudio/transport/ProTcpTransport.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProNetTestPeers.h"

namespace {

// A listener on 127.0.0.1 whose queue is full and that never accepts: further SYNs
// are dropped, so a connect to it stays in progress.
struct UnansweredListener {
    UnansweredListener() {
        listener = ProSocket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        ProMakeAddr(addr, ProGetIpByName("127.0.0.1"), 0);
        EXPECT_EQ(ProBind(listener, &addr, false), 0);
        EXPECT_EQ(listen(listener, 0), 0);
        EXPECT_EQ(ProGetSockName(listener, &addr), 0);
        port = ProNtoh16(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int s = ProSocket(AF_INET, SOCK_STREAM, 0);
            ProSetNonBlocking(s, FIONBIO, true);
            (void)ProConnect(s, &addr);
            fillers.push_back(s);
        }
    }
    ~UnansweredListener() {
        for (int s : fillers) {
            ProCloseSockId(s);
        }
        ProCloseSockId(listener);
    }
    int listener = -1;
    uint16_t port = 0;
    std::vector<int> fillers;
};

// A reactor, an acceptor on 127.0.0.1 and a connected pair of TCP transports.
class TcpLink : public ::testing::Test {
  protected:
    void SetUp() override {
        ProNetInit();
        reactor = ProCreateReactor(2, 2, &clock);
        ASSERT_NE(reactor, nullptr);
        acceptor = ProCreateAcceptor(accepted, reactor, "127.0.0.1", 0);
        ASSERT_NE(acceptor, nullptr);
        port = ProGetAcceptorPort(acceptor);
        ASSERT_NE(port, 0);
    }
    void TearDown() override {
        ProDeleteTransport(client);
        ProDeleteTransport(server);
        ProDeleteAcceptor(acceptor);
        ProDeleteReactor(reactor);
        for (CProRefCount* o :
             std::initializer_list<CProRefCount*>{accepted, connected, clientSide, serverSide}) {
            EXPECT_EQ(o->Release(), 0);
        }
    }
    void Connect(size_t serverRing = 0) {
        CProConnector* connector =
            ProCreateConnector(connected, reactor, "127.0.0.1", port, 0, 0, 5, nullptr);
        ASSERT_NE(connector, nullptr);
        ASSERT_TRUE(connected->event.WaitFor(1));
        ASSERT_TRUE(accepted->event.WaitFor(1));
        ProDeleteConnector(connector);
        ASSERT_NE(connected->sockets[0], -1);
        client = ProCreateTcpTransport(clientSide, reactor, connected->sockets[0], 0);
        server = ProCreateTcpTransport(serverSide, reactor, accepted->sockets[0], serverRing);
        ASSERT_NE(client, nullptr);
        ASSERT_NE(server, nullptr);
    }

    // Follows the real clock until a test sets it.
    CProTestClock clock;
    IProReactor* reactor = nullptr;
    CProAcceptor* acceptor = nullptr;
    uint16_t port = 0;
    TestAcceptObserver* accepted = new TestAcceptObserver;
    TestConnectObserver* connected = new TestConnectObserver;
    TestTransportObserver* clientSide = new TestTransportObserver;
    TestTransportObserver* serverSide = new TestTransportObserver;
    IProTransport* client = nullptr;
    IProTransport* server = nullptr;
};

}  // namespace

TEST_F(TcpLink, AcceptorAndConnectorMeetOverLoopback) {
    Connect();
    EXPECT_EQ(connected->ip, "127.0.0.1");
    EXPECT_EQ(connected->port, port);
    EXPECT_EQ(accepted->ip, "127.0.0.1");
    char text[16];
    EXPECT_STREQ(client->GetRemoteIp(text), "127.0.0.1");
    EXPECT_EQ(client->GetRemotePort(), port);
    EXPECT_EQ(server->GetRemotePort(), client->GetLocalPort());
    EXPECT_EQ(client->GetType(), 1);
}

TEST_F(TcpLink, BlocksFlowInOrderOneAtATime) {
    // The server answers from inside its first OnRecv, on its reactor thread:
    // the block cannot go out before the call returns, so a second is refused.
    std::atomic<int> firstSend{-1}, secondSend{-1};
    serverSide->onRecv = [&](IProTransport* t) {
        if (firstSend.load() == -1) {
            firstSend = t->SendData("pong", 4) ? 1 : 0;
            secondSend = t->SendData("again", 5) ? 1 : 0;
        }
    };
    Connect();
    ASSERT_TRUE(client->SendData("ping", 4));
    ASSERT_TRUE(clientSide->sendEvent.WaitFor(1));
    ASSERT_TRUE(clientSide->recvEvent.WaitFor(1));
    EXPECT_EQ(serverSide->Received(), "ping");
    EXPECT_EQ(clientSide->Received(), "pong");
    EXPECT_EQ(firstSend.load(), 1);
    EXPECT_EQ(secondSend.load(), 0);

    // One megabyte in 64 KB blocks, each after the previous OnSend: partial
    // writes, ring wrap-around and ring-full pauses all happen on the way.
    std::string payload(1 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>((i * 131) >> 3);
    }
    const size_t block = 65536;
    for (size_t off = 0; off < payload.size(); off += block) {
        ASSERT_TRUE(client->SendData(payload.data() + off, block));
        ASSERT_TRUE(clientSide->sendEvent.WaitFor(2 + static_cast<int>(off / block)));
    }
    for (int n = 2; serverSide->ReceivedSize() < payload.size() + 4; ++n) {
        ASSERT_TRUE(serverSide->recvEvent.WaitFor(n));
    }
    EXPECT_TRUE(serverSide->Received().substr(4) == payload);
}

TEST_F(TcpLink, SmallRingPausesReadingWithoutLosingBytes) {
    Connect(100);  // the server's ring holds 100 bytes at a time
    std::string payload(10000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(i % 251);
    }
    ASSERT_TRUE(client->SendData(payload.data(), payload.size()));
    for (int n = 1; serverSide->ReceivedSize() < payload.size(); ++n) {
        ASSERT_TRUE(serverSide->recvEvent.WaitFor(n));
    }
    EXPECT_TRUE(serverSide->Received() == payload);
}

TEST_F(TcpLink, RequestedSendEventComesWithNothingPending) {
    Connect();
    client->RequestOnSend();
    ASSERT_TRUE(clientSide->sendEvent.WaitFor(1));
    ASSERT_TRUE(client->SendData("after", 5));  // nothing was pending
    ASSERT_TRUE(serverSide->recvEvent.WaitFor(1));
}

TEST_F(TcpLink, PeerCloseIsReportedOnceAndDetaches) {
    Connect();
    ProDeleteTransport(client);  // shutdown (FIN), then close with linger 0 (reset)
    client = nullptr;
    ASSERT_TRUE(serverSide->closeEvent.WaitFor(1));
    EXPECT_EQ(serverSide->closes, 1);
    EXPECT_TRUE(serverSide->closeCode == 0 || serverSide->closeCode == ECONNRESET)
        << serverSide->closeCode;
    EXPECT_FALSE(server->SendData("x", 1));  // detached after the close
    EXPECT_FALSE(serverSide->recvAfterClose);
}

TEST_F(TcpLink, OrderlyCloseReportsZero) {
    CProConnector* connector =
        ProCreateConnector(connected, reactor, "127.0.0.1", port, 0, 0, 5, nullptr);
    ASSERT_TRUE(connected->event.WaitFor(1));
    ASSERT_TRUE(accepted->event.WaitFor(1));
    ProDeleteConnector(connector);
    server = ProCreateTcpTransport(serverSide, reactor, accepted->sockets[0], 0);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(ProSend(connected->sockets[0], "bye", 3), 3);
    ProClose(connected->sockets[0]);  // FIN after the data
    ASSERT_TRUE(serverSide->closeEvent.WaitFor(1));
    EXPECT_EQ(serverSide->Received(), "bye");
    EXPECT_EQ(serverSide->closeCode, 0);
}

TEST_F(TcpLink, HeartbeatFollowsTheTestClock) {
    clock.Set(1000000);
    Connect();
    client->StartHeartbeat(0);  // 10 s
    client->StartHeartbeat(1);  // already running: no change
    clock.Advance(10000);
    ASSERT_TRUE(clientSide->heartbeatEvent.WaitFor(1));
    clock.Advance(10000);
    ASSERT_TRUE(clientSide->heartbeatEvent.WaitFor(2));
    client->StopHeartbeat();
    EXPECT_EQ(clientSide->heartbeatEvent.Count(), 2);
}

TEST_F(TcpLink, RefusedConnectClosesTheTransportWithTheSocketError) {
    // A port with nobody listening: take a free one and give it back.
    const int probe = ProOpenTcpSockId("127.0.0.1", port);  // fails: the acceptor holds it
    EXPECT_EQ(probe, -1);
    ProDeleteAcceptor(acceptor);
    acceptor = nullptr;
    CProConnector* connector =
        ProCreateConnector(connected, reactor, "127.0.0.1", port, 0, 0, 5, nullptr);
    ASSERT_NE(connector, nullptr);
    ASSERT_TRUE(connected->event.WaitFor(1));
    ProDeleteConnector(connector);
    // The connector hands the socket over; its first read reports the refusal.
    ASSERT_NE(connected->sockets[0], -1);
    client = ProCreateTcpTransport(clientSide, reactor, connected->sockets[0], 0);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(clientSide->closeEvent.WaitFor(1));
    EXPECT_EQ(clientSide->closeCode, ECONNREFUSED);
    EXPECT_EQ(clientSide->closes, 1);
}

TEST_F(TcpLink, ConnectorTimesOutOnTheTestClock) {
    clock.Set(2000000);
    UnansweredListener silent;
    CProConnector* connector =
        ProCreateConnector(connected, reactor, "127.0.0.1", silent.port, 0, 0, 30, nullptr);
    ASSERT_NE(connector, nullptr);
    clock.Advance(29999);
    // Every timer due by now has fired: the time-out is not among them.
    ASSERT_TRUE(SettleTimers(reactor));
    EXPECT_EQ(connected->event.Count(), 0);
    clock.Advance(1);
    ASSERT_TRUE(connected->event.WaitFor(1));
    EXPECT_EQ(connected->sockets, std::vector<int>{-1});
    ProDeleteConnector(connector);
}

TEST_F(TcpLink, NoCallbackAfterConnectorFini) {
    clock.Set(3000000);
    // Finished before its connect starts: the timer thread is held while the connector
    // is made and finished, so its connect timer cannot fire in between.
    auto* hold = new TestTimerMarker(true);
    ASSERT_NE(reactor->SetupTimer(hold, 0, false), 0u);
    ASSERT_TRUE(hold->event.WaitFor(1));
    CProConnector* connector =
        ProCreateConnector(connected, reactor, "127.0.0.1", port, 0, 0, 5, nullptr);
    ASSERT_NE(connector, nullptr);
    ProDeleteConnector(connector);
    hold->Open();
    hold->Release();
    clock.Advance(5000);  // past its time-out too
    ASSERT_TRUE(SettleTimers(reactor));
    EXPECT_EQ(connected->event.Count(), 0);
    EXPECT_EQ(accepted->event.Count(), 0);  // it never connected

    // Finished while its connect is in progress: neither the time-out nor the socket
    // reports to the observer afterwards.
    UnansweredListener silent;
    connector = ProCreateConnector(connected, reactor, "127.0.0.1", silent.port, 0, 0, 5, nullptr);
    ASSERT_NE(connector, nullptr);
    ASSERT_TRUE(SettleTimers(reactor));  // the connect has started
    ProDeleteConnector(connector);
    clock.Advance(5000);
    ASSERT_TRUE(SettleTimers(reactor));
    EXPECT_EQ(connected->event.Count(), 0);
}

TEST(ProNet, CreateRefusals) {
    ProNetInit();
    auto* observer = new TestTransportObserver;
    auto* connectObserver = new TestConnectObserver;
    IProReactor* reactor = ProCreateReactor(1, 0);
    ASSERT_NE(reactor, nullptr);
    EXPECT_EQ(ProCreateTcpTransport(observer, reactor, -1), nullptr);
    EXPECT_EQ(ProCreateTcpTransport(nullptr, reactor, 0), nullptr);
    EXPECT_EQ(ProCreateConnector(connectObserver, reactor, "", 80), nullptr);
    EXPECT_EQ(ProCreateConnector(connectObserver, reactor, "127.0.0.1", 0), nullptr);
    EXPECT_EQ(ProCreateConnector(nullptr, reactor, "127.0.0.1", 80), nullptr);
    EXPECT_EQ(ProGetAcceptorPort(nullptr), 0);
    ProDeleteTransport(nullptr);
    ProDeleteConnector(nullptr);
    ProDeleteAcceptor(nullptr);
    ProDeleteReactor(nullptr);
    ProDeleteReactor(reactor);
    EXPECT_EQ(observer->Release(), 0);
    EXPECT_EQ(connectObserver->Release(), 0);
}
