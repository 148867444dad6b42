/*
 * Runs the UDP and TCP server sessions against real sockets on 127.0.0.1. The fixture makes a
 * fresh reactor for each test and deletes the kept sessions before it, and recording observers let
 * the test thread wait for what the reactor thread reports. RawUdp plays the part of a foreign
 * peer that can send arbitrary bytes and read the raw answer.
 */
#include "liveaudio/rtp/RtpSessionUdp.h"

#include <gtest/gtest.h>

#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpTestSupport_test.h"

namespace {

class RtpUdpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRtpFramework();
        reactor = ProCreateReactor(1, 1);
        ASSERT_NE(reactor, nullptr);
    }
    // Sessions go first, since they still use the reactor for their sockets and timers.
    void TearDown() override {
        for (IRtpSession* s : sessions) DeleteRtpSession(s);
        ProDeleteReactor(reactor);
    }
    // Both directions are enabled, and mmType 3 matches the packets that Audio makes.
    static RtpSessionInfo Info(uint32_t mmId) {
        RtpSessionInfo info{};
        info.ownMmId = mmId;
        info.inputEnabled = true;
        info.outputEnabled = true;
        info.mmType = 3;
        return info;
    }
    // Null is passed through unrecorded, so the caller's ASSERT_NE reports a failed creation.
    IRtpSession* Keep(IRtpSession* s) {
        if (s != nullptr) sessions.push_back(s);
        return s;
    }
    // The last payload byte is the low byte of seq, so the payload shows which packet arrived: seq
    // 11 gives 1, 2, 3, 11. The caller owns the returned reference and must release it.
    static IRtpPacket* Audio(uint16_t seq, uint32_t mmId = 0) {
        const uint8_t payload[4] = {1, 2, 3, uint8_t(seq)};
        IRtpPacket* p = CreateRtpPacket(payload, sizeof(payload));
        p->SetSequence(seq);
        p->SetMmType(3);
        p->SetMmId(mmId);
        return p;
    }
    // A plain UDP socket on 127.0.0.1 for sending raw datagrams.
    struct RawUdp {
        int sock;
        uint16_t port;
        // Binding with port 0 lets the system choose a free port, which getsockname then reads
        // back.
        RawUdp() {
            sock = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            socklen_t len = sizeof(a);
            getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len);
            port = ntohs(a.sin_port);
        }
        ~RawUdp() { close(sock); }
        void SendTo(uint16_t to, const std::vector<uint8_t>& bytes) const {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(to);
            sendto(sock, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        }
        // Waits for one datagram; an empty vector means that none came in time or that reading
        // failed.
        std::vector<uint8_t> Recv() const {
            pollfd p{sock, POLLIN, 0};
            if (poll(&p, 1, kTestWaitMs) != 1) return {};
            uint8_t buf[2048];
            ssize_t n = recv(sock, buf, sizeof(buf), 0);
            return n > 0 ? std::vector<uint8_t>(buf, buf + n) : std::vector<uint8_t>{};
        }
    };

    IProReactor* reactor = nullptr;
    RecordingObserver server, client;  // outlive the sessions
    std::vector<IRtpSession*> sessions;
};

}  // namespace

// Three calls fail on the odd port 3001, the multicast one on its empty group address. The final
// count of 1 shows that no failed creation kept a reference to the observer.
TEST_F(RtpUdpTest, OddPortsAreRefused) {
    RecordingObserver obs;
    RtpSessionInfo info = Info(1);
    EXPECT_EQ(CreateRtpSessionUdpclient(&obs, reactor, &info, true, "127.0.0.1", 3001), nullptr);
    EXPECT_EQ(CreateRtpSessionUdpserverEx(&obs, reactor, &info, "127.0.0.1", 3001, 10), nullptr);
    EXPECT_EQ(CreateRtpSessionTcpserver(&obs, reactor, &info, "127.0.0.1", 3001, 10), nullptr);
    EXPECT_EQ(CreateRtpSessionMcastclient(&obs, reactor, &info, "", 0, nullptr), nullptr);
    EXPECT_EQ(obs.Refs(), 1);
}

TEST_F(RtpUdpTest, BareRtpFollowsSenderWhenAsked) {
    // Same traffic twice: with following on, the reply must go to the last sender, otherwise to
    // the configured address.
    for (bool follow : {true, false}) {
        RecordingObserver obs;
        RtpSessionInfo info = Info(1);
        // Bare RTP carries no such id, so received packets are expected to show this one from the
        // session info.
        info.peerMmId = 42;
        IRtpSession* s = CreateRtpSessionUdpclient(&obs, reactor, &info, follow, "127.0.0.1", 0);
        ASSERT_NE(s, nullptr);
        uint16_t port = s->GetLocalPort();
        EXPECT_EQ(port % 2, 0);
        ASSERT_TRUE(obs.WaitOk());  // the immediate timer
        RawUdp configured, other;
        s->SetRemoteIpAndPort("127.0.0.1", configured.port);
        // A datagram with two CSRCs from another address.
        std::vector<uint8_t> rtp = {0x82, 0x06, 0, 7, 0, 0, 0, 0, 0, 0, 0, 1};
        // 0x82 is RTP version 2 with a CSRC count of 2, so the header is 12 + 2 * 4 = 20 bytes.
        // The eight 0xEE bytes are the CSRCs and must not show up in the payload.
        rtp.insert(rtp.end(), 8, 0xEE);
        rtp.insert(rtp.end(), {5, 6, 7, 8});
        other.SendTo(port, rtp);
        // The reply address depends on this packet having been read, so the test waits before it
        // sends.
        ASSERT_TRUE(obs.WaitPackets(1));
        EXPECT_EQ(obs.Read<std::vector<uint8_t>>([&] { return obs.payloads[0]; }),
                  (std::vector<uint8_t>{5, 6, 7, 8}));
        EXPECT_EQ(obs.Read<uint32_t>([&] { return obs.mmIds[0]; }), 42u);
        IRtpPacket* p = Audio(9);
        EXPECT_TRUE(s->SendPacket(p));
        p->Release();
        const RawUdp& target = follow ? other : configured;
        std::vector<uint8_t> got = target.Recv();
        ASSERT_EQ(got.size(), 16u) << follow;  // bare RTP: 12 + 4
        // Version 2 and no CSRCs; byte 3 is the low byte of the sequence number.
        EXPECT_EQ(got[0], 0x80);
        EXPECT_EQ(got[3], 9);
        EXPECT_EQ(s->GetRemotePort(), target.port);
        // Deleted here and not through Keep, because obs lives only for this turn of the loop. The
        // wait makes sure that nothing refers to it any more.
        DeleteRtpSession(s);
        EXPECT_TRUE(obs.WaitRefs(1));
    }
}

TEST_F(RtpUdpTest, ProbeHandshakeBetweenTypes5And6) {
    RtpSessionInfo info = Info(6);
    IRtpSession* s = Keep(CreateRtpSessionUdpserverEx(&server, reactor, &info, "127.0.0.1", 0, 10));
    ASSERT_NE(s, nullptr);
    // A first datagram of 1000 bytes is ignored.
    RawUdp raw;
    // Sent while the server has no peer yet, so no address check can reject it. The handshake must
    // still be open for the client's probe afterwards.
    raw.SendTo(s->GetLocalPort(), std::vector<uint8_t>(1000, 0));
    RtpSessionInfo cinfo = Info(5);
    IRtpSession* c = Keep(CreateRtpSessionUdpclientEx(&client, reactor, &cinfo, "127.0.0.1",
                                                      s->GetLocalPort(), "127.0.0.1", 10));
    ASSERT_NE(c, nullptr);
    // The server is ready once the client's probe arrives, the client once the server's answer
    // does.
    ASSERT_TRUE(server.WaitOk());
    ASSERT_TRUE(client.WaitOk());
    IRtpPacket* p = Audio(3, 5);
    EXPECT_TRUE(c->SendPacket(p));
    p->Release();
    ASSERT_TRUE(server.WaitPackets(1));
    // The Ex frame carries the id of the packet itself, here 5.
    EXPECT_EQ(server.Read<uint32_t>([&] { return server.mmIds[0]; }), 5u);
    // A valid frame from a stranger is dropped by the client.
    std::vector<uint8_t> frame = RawPeer::Frame(6, 3, 0x80, {1, 2});
    // The frame leaves before the server's packet, so if the client let it through it would show
    // up beside sequence 4 in the list below.
    raw.SendTo(c->GetLocalPort(), frame);
    IRtpPacket* q = Audio(4, 6);
    EXPECT_TRUE(s->SendPacket(q));
    q->Release();
    ASSERT_TRUE(client.WaitPackets(1));
    EXPECT_EQ(client.Read<std::vector<uint16_t>>([&] { return client.sequences; }),
              (std::vector<uint16_t>{4}));
}

TEST_F(RtpUdpTest, TcpServerServesOneLengthPrefixedClient) {
    RtpSessionInfo info = Info(4);
    IRtpSession* s = Keep(CreateRtpSessionTcpserver(&server, reactor, &info, "127.0.0.1", 0, 10));
    ASSERT_NE(s, nullptr);
    // Range of the automatic choice. The highest even port is 3998, which leaves 3999 for its
    // companion.
    EXPECT_GE(s->GetLocalPort(), 3000);
    EXPECT_LE(s->GetLocalPort(), 3998);
    RtpSessionInfo cinfo = Info(3);
    // The server is only listening at this point, so the port comes from its acceptor.
    IRtpSession* c = Keep(CreateRtpSessionTcpclient(&client, reactor, &cinfo, "127.0.0.1",
                                                    s->GetLocalPort(), nullptr, 10));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(client.WaitOk());
    ASSERT_TRUE(server.WaitOk());
    IRtpPacket* p = Audio(11);
    EXPECT_TRUE(c->SendPacket(p));
    p->Release();
    // Packet 11 went through the length-prefixed stream and must come out with just its four
    // payload bytes.
    ASSERT_TRUE(server.WaitPackets(1));
    EXPECT_EQ(server.Read<std::vector<uint8_t>>([&] { return server.payloads[0]; }),
              (std::vector<uint8_t>{1, 2, 3, 11}));
}
