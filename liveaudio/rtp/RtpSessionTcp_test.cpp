/*
 * Runs the TCP-based Ex sessions over loopback sockets. Clients are tested against a hand-made
 * peer that sends and reads raw bytes, server sessions against real clients or a bare socket,
 * always through the listener. The order on the wire is the same throughout: the server's
 * challenge, the client's frames A and B, the server's accept frame, then data. Callbacks arrive
 * on reactor threads, so the tests wait on recording observers before they check anything, and
 * tests of time-outs move a settable clock instead of sleeping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "BuildSettings.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpHandshake.h"
#include "liveaudio/rtp/RtpSessionFactory.h"
#include "liveaudio/rtp/RtpSessionSslclientEx.h"
#include "liveaudio/rtp/RtpTestSupport_test.h"
#include "liveaudio/transport/ProClock.h"

namespace {

// Start value for the tests that set the clock by hand; the Advance calls show that it counts
// milliseconds.
constexpr uint64_t kT0 = 2'000'000'000'000ull;

class RtpTcpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRtpFramework();
        reactor = ProCreateReactor(2, 2, &clock);
        ASSERT_NE(reactor, nullptr);
    }
    void TearDown() override {
        // The order matters: client sessions go first, then the listener so that no new server
        // sessions appear, then the server sessions its observer collected. The reactor goes last
        // because all of them run on it.
        for (IRtpSession* s : sessions) DeleteRtpSession(s);
        if (listener != nullptr) DeleteRtpServerListener(listener);
        listenerObserver.DeleteSessions();
        ProDeleteReactor(reactor);
    }
    static RtpSessionInfo Info(uint32_t room, uint32_t mmId) {
        RtpSessionInfo info{};
        info.roomId = room;
        info.ownMmId = mmId;
        info.inputEnabled = true;
        info.outputEnabled = true;
        // Has to match the media type in Audio and Accept, since a session refuses data frames of
        // another type. The id filters stay 0, so mmIds are not checked unless a session sets a
        // filter itself.
        info.mmType = 3;
        std::strcpy(info.timeText, "2026.12.17 --- 01:00:00");
        return info;
    }
    IRtpSession* Client7(uint16_t port, const char* password, uint32_t mmId = 0,
                         uint32_t room = 99) {
        RtpSessionInfo info = Info(room, mmId);
        IRtpSession* s = CreateRtpSessionTcpclientEx(&client, reactor, &info, "127.0.0.1", port,
                                                     nullptr, password, 30);
        // A recorded session is deleted by TearDown, so a test must not delete it as well. A
        // refused one is null and is not recorded.
        if (s != nullptr) sessions.push_back(s);
        return s;
    }
    void StartListener(bool secure = false, bool cipherMode = true, uint8_t keySize = 16) {
        // No port is set here; the tests ask the listener for the one it got through GetPort().
        RtpServerListenerConfig config;
        config.localIp = "127.0.0.1";
        config.secure = secure;
        config.cipherMode = cipherMode;
        config.keySize = keySize;
        listener = CreateRtpServerListener(&listenerObserver, reactor, config);
        ASSERT_NE(listener, nullptr);
    }
    // The packet comes back with one reference, which the test has to release after sending.
    static IRtpPacket* Audio(const std::vector<uint8_t>& payload, uint32_t mmId, uint16_t seq) {
        IRtpPacket* p = CreateRtpPacket(payload.data(), payload.size());
        p->SetMmId(mmId);
        p->SetMmType(3);
        p->SetSequence(seq);
        p->SetPayloadType(6);
        return p;
    }
    // Waits until the connect has been turned into a transport.
    static bool WaitConnected(IRtpSession* s) {
        auto end = std::chrono::steady_clock::now() + kTestWait;
        // The socket id stays -1 until the connection stands. The wait polls because no observer
        // call is counted for this step, and it gives up after kTestWait.
        while (s->GetSockId() == -1) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // Sends, waiting for the send-ready report while the transport is busy.
    static bool SendWithRetry(IRtpSession* s, IRtpPacket* p, RecordingObserver& obs) {
        for (int i = 0; i < 100; ++i) {
            // The count is read before the send, so a report that arrives between a refused send
            // and the wait is not lost: if it was 4 and has become 5 by then, the wait ends at
            // once. A packet refused for another reason brings no report, and the wait then fails.
            int before = obs.Read<int>([&] { return obs.sendReady; });
            if (s->SendPacket(p)) return true;
            if (!obs.WaitFor([&] { return obs.sendReady > before; })) return false;
        }
        return false;
    }
    static std::vector<uint8_t> Challenge(uint32_t nonce) {
        // 8 bytes of frame header, 12 of RTP header and 8 of payload; the nonce stands big-endian
        // in the last four.
        uint8_t c[28];
        RtpBuildChallenge(nonce, c);
        return std::vector<uint8_t>(c, c + 28);
    }
    static std::vector<uint8_t> Accept() {
        // The accept frame of the link without encryption: 132 zero bytes of payload, 152 bytes in
        // all.
        return RawPeer::Frame(0, 3, 0x80, std::vector<uint8_t>(132));
    }

    // Follows the real clock until a test sets it; the reactor and all that runs on it read it.
    CProTestClock clock;
    IProReactor* reactor = nullptr;
    RecordingObserver client;
    RecordingObserver server;
    RecordingListenerObserver listenerObserver{&server};
    CRtpServerListener* listener = nullptr;
    std::vector<IRtpSession*> sessions;
};

}  // namespace

// Walks through a complete type 7 handshake and checks the bytes the client sends, then exchanges
// one packet each way.
TEST_F(RtpTcpTest, ClientAnswerBytesAndProof) {
    RawPeer peer;
    IRtpSession* s = Client7(peer.port, "abcdefg", 0, 99);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitConnected(s));
    IRtpPacket* early = Audio({1, 2}, 0, 1);
    EXPECT_FALSE(s->SendPacket(early));  // not ready

    ASSERT_TRUE(peer.Send(Challenge(4294967295u)));
    // Frames A and B arrive back to back: 20 + 204 = 224 bytes and 20 + 132 = 152 bytes, together
    // 376.
    std::vector<uint8_t> answer = peer.Read(376);
    ASSERT_EQ(answer.size(), 376u);
    // The length field counts the RTP header and the payload: 12 + 204 = 216, or 0xD8. The
    // elements not listed are zero and are compared too.
    const uint8_t prefixA[20] = {0, 0, 0, 0, 3, 0, 0, 0xD8, 0x80};
    EXPECT_EQ(std::memcmp(answer.data(), prefixA, 20), 0);
    // Here 12 + 132 = 144, or 0x90. Only ten bytes are compared, up to and including the payload
    // type.
    const uint8_t prefixB[10] = {0, 0, 0, 0, 3, 0, 0, 0x90, 0x80, 0};
    EXPECT_EQ(std::memcmp(answer.data() + 224, prefixB, 10), 0);
    // A type 7 client has nothing to say in frame B, so its payload is plain zeros; the secure
    // client puts its key exchange there.
    for (size_t i = 244; i < 376; ++i) ASSERT_EQ(answer[i], 0) << i;

    uint8_t payload[204];
    // A copy is deciphered, because the RtpCheckFrameA calls below need the frame as it was sent.
    std::memcpy(payload, answer.data() + 20, 204);
    RtpHandshakeCipher().Decipher(payload, 204);
    uint8_t proof[20];
    // The proof is the SHA-1 of the password followed directly by the nonce in decimal. The
    // largest 32-bit nonce is used, which would show up as -1 if it were ever printed as a signed
    // number.
    std::string text = "abcdefg4294967295";
    RtpSha1(text.data(), text.size(), proof);
    EXPECT_EQ(std::memcmp(payload + 36, proof, 20), 0);
    // The room id fills bytes 4 to 7 of the payload, so a small value appears in the last of them.
    EXPECT_EQ(payload[7], 99);  // room id, big-endian
    EXPECT_EQ(payload[33], 7);  // session type
    EXPECT_EQ(payload[32], 3);  // media type
    RtpSessionInfo seen{};
    EXPECT_TRUE(RtpCheckFrameA(answer.data(), 224, "abcdefg", 4294967295u, seen));
    EXPECT_EQ(seen.roomId, 99u);
    // One changed letter in the password, or a nonce lower by one, must be enough to fail the
    // check.
    EXPECT_FALSE(RtpCheckFrameA(answer.data(), 224, "abcdefh", 4294967295u, seen));
    EXPECT_FALSE(RtpCheckFrameA(answer.data(), 224, "abcdefg", 4294967294u, seen));

    ASSERT_TRUE(peer.Send(Accept()));
    ASSERT_TRUE(client.WaitOk());
    // The sender's mmId 5 is not the client's own, yet the packet passes because the filter is 0.
    ASSERT_TRUE(peer.Send(RawPeer::Frame(5, 3, 0x80, {9, 8, 7, 6}, 42)));
    ASSERT_TRUE(client.WaitPackets(1));
    EXPECT_EQ(client.Read<std::vector<uint8_t>>([&] { return client.payloads[0]; }),
              (std::vector<uint8_t>{9, 8, 7, 6}));
    EXPECT_EQ(client.Read<uint16_t>([&] { return client.sequences[0]; }), 42);

    // The same packet that was refused before the handshake now goes out: 20 header bytes and 2 of
    // payload.
    EXPECT_TRUE(s->SendPacket(early));
    std::vector<uint8_t> sent = peer.Read(22);
    std::vector<uint8_t> expected = RawPeer::Frame(0, 3, 0x80, {1, 2}, 1);
    expected[9] = 6;  // payload type
    EXPECT_EQ(sent, expected);
    early->SetMmType(4);
    EXPECT_FALSE(s->SendPacket(early));  // not the link's media type
    early->Release();
    RtpSessionInfo info{};
    s->GetInfo(&info);
    EXPECT_EQ(info.sessionType, 7);
    EXPECT_EQ(std::memcmp(info.passwordProof, proof, 20), 0);
}

// A client has to answer every challenge it gets before the accept frame, each with a proof for
// that nonce.
TEST_F(RtpTcpTest, ChallengesAnsweredEachAndKeepAliveIgnored) {
    RawPeer peer;
    ASSERT_NE(Client7(peer.port, "abcdefg"), nullptr);
    ASSERT_TRUE(peer.Accept());
    // Eight zero bytes are a frame header with length 0, which the session consumes without an
    // answer. If it did answer, the read of 376 bytes below would start with the wrong data.
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(8, 0)));
    ASSERT_TRUE(peer.Send(Challenge(0)));
    std::vector<uint8_t> answers = peer.Read(376);
    ASSERT_TRUE(peer.Send(Challenge(1)));
    std::vector<uint8_t> second = peer.Read(376);
    answers.insert(answers.end(), second.begin(), second.end());
    ASSERT_EQ(answers.size(), 752u);
    RtpSessionInfo seen{};
    // The first answer fills bytes 0 to 375, so frame A of the second starts at 376.
    EXPECT_TRUE(RtpCheckFrameA(answers.data(), 224, "abcdefg", 0, seen));
    EXPECT_TRUE(RtpCheckFrameA(answers.data() + 376, 224, "abcdefg", 1, seen));
    // An accept frame split over two writes is taken once whole.
    std::vector<uint8_t> accept = Accept();
    // The first 100 of the 152 bytes stay in the receive pool until the rest has arrived.
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(accept.begin(), accept.begin() + 100)));
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(accept.begin() + 100, accept.end())));
    ASSERT_TRUE(client.WaitOk());
}

// Each case breaks one rule of the framing and must end the link with exactly one close report of
// -1.
TEST_F(RtpTcpTest, MalformedFramesCloseWithMinusOne) {
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;
        bool afterHandshake;
    };
    // In the first RTP byte 0x90 sets the extension bit and 0xA0 the padding bit. The payload of
    // 204 gives the length 12 + 204 = 216, which is that of a frame A and not one the client
    // expects from a server.
    const Case cases[] = {
        {"extension bit", RawPeer::Frame(0, 3, 0x90, {1, 2, 3}), true},
        {"media type 4", RawPeer::Frame(0, 4, 0x80, {1, 2, 3}), true},
        {"length 216 in handshake", RawPeer::Frame(0, 3, 0x80, std::vector<uint8_t>(204)), false},
        {"invalid challenge", RawPeer::Frame(0, 3, 0xA0, std::vector<uint8_t>(8)), false},
    };
    for (const Case& c : cases) {
        // Observer, peer and session are new for each case, so the close codes of one case cannot
        // mix with those of the next.
        RecordingObserver obs;
        RawPeer peer;
        RtpSessionInfo info = Info(1, 0);
        IRtpSession* s = CreateRtpSessionTcpclientEx(&obs, reactor, &info, "127.0.0.1", peer.port,
                                                     nullptr, "abcdefg", 30);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(peer.Accept());
        // Data frames are only judged as such once the link is ready; the other two cases have to
        // hit the handshake reader.
        if (c.afterHandshake) {
            ASSERT_TRUE(peer.Send(Challenge(7)));
            ASSERT_EQ(peer.Read(376).size(), 376u);
            ASSERT_TRUE(peer.Send(Accept()));
            ASSERT_TRUE(obs.WaitOk());
        }
        ASSERT_TRUE(peer.Send(c.frame));
        ASSERT_TRUE(obs.WaitClose()) << c.name;
        EXPECT_EQ(obs.Read<std::vector<int32_t>>([&] { return obs.closeCodes; }),
                  (std::vector<int32_t>{-1}))
            << c.name;
        EXPECT_TRUE(peer.WaitClosed()) << c.name;  // the session finished itself
        // Although the session has already finished itself, the factory's reference is still held
        // and has to be given back.
        DeleteRtpSession(s);
        // The observer lives on this stack frame, so the loop waits until the test's own reference
        // is the only one left before going on.
        EXPECT_TRUE(obs.WaitRefs(1)) << c.name;
    }
}

TEST_F(RtpTcpTest, SilentServerClosesWithSixtyAtThirtySeconds) {
    // Set before the client is made, so that its time-out counts from a fixed moment.
    clock.Set(kT0);
    RawPeer peer;
    IRtpSession* s = Client7(peer.port, "abcdefg");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitConnected(s));
    // Client7 passes a time-out of 30 s. The 60 expected below is the close code for a time-out,
    // not a number of seconds.
    clock.Advance(30'000);
    ASSERT_TRUE(client.WaitClose());
    EXPECT_EQ(client.Read<std::vector<int32_t>>([&] { return client.closeCodes; }),
              (std::vector<int32_t>{60}));
    EXPECT_EQ(client.Read<int>([&] { return client.ok; }), 0);
}

// The clock runs through three stages: input at 179 s, input at 181 s, then silence up to 361 s.
TEST_F(RtpTcpTest, InputWatchdogClosesAfter180Seconds) {
    clock.Set(kT0);
    RawPeer peer;
    ASSERT_NE(Client7(peer.port, "abcdefg"), nullptr);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send(Challenge(3)));
    ASSERT_EQ(peer.Read(376).size(), 376u);
    ASSERT_TRUE(peer.Send(Accept()));
    ASSERT_TRUE(client.WaitOk());
    clock.Advance(179'000);
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, {1}, 1)));
    // Waiting for the packet makes sure that the input was recorded at 179 s before the clock
    // moves on.
    ASSERT_TRUE(client.WaitPackets(1));  // input at 179 s restarts the count
    clock.Advance(2'000);                // heartbeat at 180 s: 2 s since input
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, {2}, 2)));
    // This packet moves the last input to 181 s, which is where the final 180 s start to count.
    ASSERT_TRUE(client.WaitPackets(2));
    EXPECT_TRUE(client.Read<bool>([&] { return client.closeCodes.empty(); }));
    // Keep-alives went out on the heartbeat.
    std::vector<uint8_t> keepAlive = peer.Read(8);
    // A keep-alive is a bare frame header with length 0, without any RTP header.
    EXPECT_EQ(keepAlive, std::vector<uint8_t>(8, 0));
    clock.Advance(180'000);
    ASSERT_TRUE(client.WaitClose());
    EXPECT_EQ(client.Read<std::vector<int32_t>>([&] { return client.closeCodes; }),
              (std::vector<int32_t>{60}));
}

TEST_F(RtpTcpTest, FailedConnectReportsOnceWithoutReady) {
    uint16_t port;
    {
        // The peer lives just long enough to supply a port number; after the block nothing listens
        // there and the connect is refused.
        RawPeer gone;
        port = gone.port;
    }
    IRtpSession* s = Client7(port, "abcdefg");
    // The factory still succeeds, because the connection is made in the background and its failure
    // reaches the observer later.
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(client.WaitClose());
    EXPECT_EQ(client.Read<size_t>([&] { return client.closeCodes.size(); }), 1u);
    EXPECT_EQ(client.Read<int>([&] { return client.ok; }), 0);
}

// Each call has one bad argument that must lead to null: an empty remote address, port 0, no info,
// or a socket of -1. The secure server gets two, a key size of 24 and a socket of -1.
TEST_F(RtpTcpTest, FactoryRefusals) {
    RtpSessionInfo info = Info(1, 1);
    EXPECT_EQ(CreateRtpSessionTcpclientEx(&client, reactor, &info, "", 5000, nullptr, "x", 30),
              nullptr);
    EXPECT_EQ(
        CreateRtpSessionTcpclientEx(&client, reactor, &info, "127.0.0.1", 0, nullptr, "x", 30),
        nullptr);
    EXPECT_EQ(
        CreateRtpSessionTcpclientEx(&client, reactor, nullptr, "127.0.0.1", 5000, nullptr, "x", 30),
        nullptr);
    EXPECT_EQ(CreateRtpSessionSslserverEx(&client, reactor, &info, -1, true, 24), nullptr);
    EXPECT_EQ(CreateRtpSessionTcpserverEx(&client, reactor, &info, -1), nullptr);
    DeleteRtpSession(nullptr);
    // Back at the test's own reference: a factory that failed must not leave a session behind that
    // still holds the observer.
    EXPECT_EQ(client.Refs(), 1);
}

// Both ends are real sessions here: the listener checks the client's frame A and makes a type 8
// session from it.
TEST_F(RtpTcpTest, ClientAndServerSessionCarryRtpBothWays) {
    StartListener();
    IRtpSession* c = Client7(listener->GetPort(), FL_LIVEAUDIO_PASSWORD, 77, 4321);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(client.WaitOk());
    IRtpSession* s = listenerObserver.WaitSession();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(server.WaitOk());
    RtpSessionInfo info{};
    s->GetInfo(&info);
    EXPECT_EQ(info.sessionType, 8);
    EXPECT_EQ(info.roomId, 4321u);
    // The client's own mmId, sent in frame A, is the peer's id as seen from the server.
    EXPECT_EQ(info.peerMmId, 77u);
    EXPECT_EQ(listenerObserver.Client().ownMmId, 77u);

    for (uint16_t seq = 1; seq <= 3; ++seq) {
        IRtpPacket* up = Audio({uint8_t(seq), 2, 3}, 77, seq);
        EXPECT_TRUE(SendWithRetry(c, up, client));
        up->Release();
        // Each packet is awaited before the next one is sent, so a loss shows up at the sequence
        // number where it happened.
        ASSERT_TRUE(server.WaitPackets(seq));
    }
    EXPECT_EQ(server.Read<std::vector<uint16_t>>([&] { return server.sequences; }),
              (std::vector<uint16_t>{1, 2, 3}));
    // The mmId 0 differs from 77, but on the client no filter is set.
    IRtpPacket* down = Audio(std::vector<uint8_t>(160, 0x33), 0, 9);
    EXPECT_TRUE(SendWithRetry(s, down, server));
    down->Release();
    ASSERT_TRUE(client.WaitPackets(1));
    EXPECT_EQ(client.Read<std::vector<uint8_t>>([&] { return client.payloads[0]; }),
              std::vector<uint8_t>(160, 0x33));
    // A packet with another mmId than the client's is refused by the server's filter.
    IRtpPacket* foreign = Audio({1}, 78, 4);
    // The sending side does not check the mmId against its own, so the send succeeds and the
    // refusal only shows on the server.
    EXPECT_TRUE(SendWithRetry(c, foreign, client));
    foreign->Release();
    ASSERT_TRUE(server.WaitClose());
    EXPECT_EQ(server.Read<std::vector<int32_t>>([&] { return server.closeCodes; }),
              (std::vector<int32_t>{-1}));
}

// The client just sees its link close, without having been reported ready, and the listener's
// observer never hears of the attempt.
TEST_F(RtpTcpTest, WrongPasswordIsTurnedAway) {
    StartListener();
    ASSERT_NE(Client7(listener->GetPort(), "wrongpw"), nullptr);
    ASSERT_TRUE(client.WaitClose());
    EXPECT_EQ(client.Read<int>([&] { return client.ok; }), 0);
    EXPECT_TRUE(listenerObserver.clients.empty());
}

// The server decides on mode and key size; each pair is run through a full handshake and one
// packet each way.
TEST_F(RtpTcpTest, SecureLinkAgreesKeyOfEachSize) {
    struct Case {
        uint8_t keySize;
        bool xorMode;
    };
    // Covers all three key sizes and both modes, with the largest size in each mode.
    for (Case k : {Case{16, true}, Case{32, false}, Case{64, true}, Case{64, false}}) {
        // These are local rather than the fixture's, because every pass needs its own listener
        // settings and fresh counts.
        RecordingObserver cobs, sobs;
        RecordingListenerObserver lobs(&sobs);
        RtpServerListenerConfig config;
        config.localIp = "127.0.0.1";
        config.secure = true;
        config.cipherMode = k.xorMode;
        config.keySize = k.keySize;
        CRtpServerListener* l = CreateRtpServerListener(&lobs, reactor, config);
        ASSERT_NE(l, nullptr);
        RtpSessionInfo info = Info(5, 55);
        IRtpSession* c = CreateRtpSessionSslclientEx(
            &cobs, reactor, &info, "127.0.0.1", l->GetPort(), nullptr, FL_LIVEAUDIO_PASSWORD, 30);
        ASSERT_NE(c, nullptr);
        // The streamed text tells from a failed run which side gave up: close counts of both ends,
        // clients accepted, and whether the server got ready.
        ASSERT_TRUE(cobs.WaitOk())
            << int(k.keySize) << " closes "
            << cobs.Read<size_t>([&] { return cobs.closeCodes.size(); }) << " clients "
            << lobs.clients.size() << " server ok " << sobs.Read<int>([&] { return sobs.ok; })
            << " server closes " << sobs.Read<size_t>([&] { return sobs.closeCodes.size(); });
        IRtpSession* s = lobs.WaitSession();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(sobs.WaitOk());
        auto* ssl = dynamic_cast<CRtpSessionSslclientEx*>(c);
        ASSERT_NE(ssl, nullptr);
        EXPECT_EQ(ssl->GetKeySize(), k.keySize);  // the server's size, the client proposed 16
        EXPECT_EQ(ssl->GetCipherMode(), k.xorMode ? 1 : 0);
        // 83 is ten blocks of 8 bytes and 3 left over, so the handling of an incomplete last block
        // is tested too. The values wrap at 256: element 37 is 259, stored as 3.
        std::vector<uint8_t> odd(83);
        for (size_t i = 0; i < odd.size(); ++i) odd[i] = uint8_t(i * 7);
        IRtpPacket* up = Audio(odd, 55, 1);
        EXPECT_TRUE(SendWithRetry(c, up, cobs));
        // Enciphering works on a copy, so the caller could send the same packet again.
        EXPECT_EQ(std::memcmp(up->GetPayloadBuffer(), odd.data(), odd.size()), 0);  // unchanged
        up->Release();
        ASSERT_TRUE(sobs.WaitPackets(1));
        EXPECT_EQ(sobs.Read<std::vector<uint8_t>>([&] { return sobs.payloads[0]; }), odd);
        IRtpPacket* down = Audio(std::vector<uint8_t>(80, 0xA5), 0, 2);
        EXPECT_TRUE(SendWithRetry(s, down, sobs));
        down->Release();
        ASSERT_TRUE(cobs.WaitPackets(1));
        EXPECT_EQ(cobs.Read<std::vector<uint8_t>>([&] { return cobs.payloads[0]; }),
                  std::vector<uint8_t>(80, 0xA5));
        // Everything that uses the local observers goes before the end of the pass: the client,
        // the listener, then the server sessions. The two waits confirm that no reference to them
        // is left.
        DeleteRtpSession(c);
        DeleteRtpServerListener(l);
        lobs.DeleteSessions();
        EXPECT_TRUE(cobs.WaitRefs(1));
        EXPECT_TRUE(sobs.WaitRefs(1));
    }
}

// A bare socket plays a client that sends a correct frame A and then stays silent, so the server
// session waits for a frame B that never comes.
TEST_F(RtpTcpTest, ServerSessionWaitsForFrameBWithTimeOut) {
    clock.Set(kT0);
    StartListener();
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(listener->GetPort());
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    uint8_t challenge[28];
    // MSG_WAITALL is needed because TCP may hand over the 28 bytes in pieces.
    ASSERT_EQ(recv(sock, challenge, 28, MSG_WAITALL), 28);
    // The nonce is the big-endian number in the last four bytes of the challenge.
    uint32_t nonce = uint32_t(challenge[24]) << 24 | uint32_t(challenge[25]) << 16 |
                     uint32_t(challenge[26]) << 8 | challenge[27];
    RtpSessionInfo info = Info(8, 88);
    // A real client session writes its type into the record itself; without one it has to be set
    // by hand.
    info.sessionType = 7;
    RtpPasswordProof(FL_LIVEAUDIO_PASSWORD, nonce, info.passwordProof);
    uint8_t payload[204];
    ASSERT_TRUE(RtpBuildFrameAPayload(info, payload));
    std::vector<uint8_t> frameA =
        RawPeer::Frame(88, 3, 0x80, std::vector<uint8_t>(payload, payload + 204));
    // 20 header bytes and 204 of payload; the listener makes a session only after this frame has
    // passed its check.
    ASSERT_EQ(send(sock, frameA.data(), frameA.size(), 0), 224);
    ASSERT_NE(listenerObserver.WaitSession(), nullptr);
    uint8_t accept[152];
    ASSERT_EQ(recv(sock, accept, sizeof(accept), MSG_WAITALL), 152);
    // The low byte of the length field: 12 + 132 = 144.
    EXPECT_EQ(accept[7], 144);
    // The accept frame has been read by now, so only frame B is outstanding when the time-out
    // passes. The server closes with 60 and never reports ready.
    clock.Advance(30'000);
    ASSERT_TRUE(server.WaitClose());
    EXPECT_EQ(server.Read<std::vector<int32_t>>([&] { return server.closeCodes; }),
              (std::vector<int32_t>{60}));
    EXPECT_EQ(server.Read<int>([&] { return server.ok; }), 0);
    close(sock);
}

// The second frame A arrives where the session expects frame B. Its length field says 216 instead
// of 144, and the session closes with -1.
TEST_F(RtpTcpTest, ServerSessionRefusesSecondFrameA) {
    StartListener();
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(listener->GetPort());
    ASSERT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    uint8_t challenge[28];
    ASSERT_EQ(recv(sock, challenge, 28, MSG_WAITALL), 28);
    uint32_t nonce = uint32_t(challenge[24]) << 24 | uint32_t(challenge[25]) << 16 |
                     uint32_t(challenge[26]) << 8 | challenge[27];
    RtpSessionInfo info = Info(8, 88);
    info.sessionType = 7;
    RtpPasswordProof(FL_LIVEAUDIO_PASSWORD, nonce, info.passwordProof);
    uint8_t payload[204];
    ASSERT_TRUE(RtpBuildFrameAPayload(info, payload));
    std::vector<uint8_t> frameA =
        RawPeer::Frame(88, 3, 0x80, std::vector<uint8_t>(payload, payload + 204));
    std::vector<uint8_t> twice = frameA;
    twice.insert(twice.end(), frameA.begin(), frameA.end());
    // Both frames go out in one write, 2 x 224 bytes, so the second can already be waiting when
    // the listener hands the socket to the session.
    ASSERT_EQ(send(sock, twice.data(), twice.size(), 0), 448);
    ASSERT_TRUE(server.WaitClose());
    EXPECT_EQ(server.Read<std::vector<int32_t>>([&] { return server.closeCodes; }),
              (std::vector<int32_t>{-1}));
    close(sock);
}

// The secure client against a hand-made server: frame B's layout, the key
// agreement from both public values, and XOR mode on the wire both ways.
TEST_F(RtpTcpTest, SecureClientWireFormat) {
    RawPeer peer;
    RtpSessionInfo info = Info(2, 21);
    IRtpSession* c = CreateRtpSessionSslclientEx(&client, reactor, &info, "127.0.0.1", peer.port,
                                                 nullptr, "abcdefg", 30);
    ASSERT_NE(c, nullptr);
    sessions.push_back(c);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send(Challenge(5)));
    std::vector<uint8_t> answer = peer.Read(376);
    ASSERT_EQ(answer.size(), 376u);
    RtpSessionInfo seen{};
    ASSERT_TRUE(RtpCheckFrameA(answer.data(), 224, "abcdefg", 5, seen));
    // The type in frame A is 9 here, where the client without encryption sends 7.
    EXPECT_EQ(seen.sessionType, 9);
    uint8_t b[132];
    std::memcpy(b, answer.data() + 244, 132);
    // Unlike the zeros of type 7, this frame B payload is enciphered as a whole, public value
    // included.
    RtpHandshakeCipher().Decipher(b, 132);
    // The client's proposal is XOR mode with key size 16, followed by two zero bytes.
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 16);
    EXPECT_EQ(b[2], 0);
    EXPECT_EQ(b[3], 0);

    // The test plays the server with a key pair of its own. Each end combines its private part
    // with the other's public value, so both arrive at the same secret.
    std::unique_ptr<CRtpKeyAgreement> mine(CRtpKeyAgreement::Create());
    ASSERT_TRUE(mine);
    uint8_t shared[128];
    size_t sharedSize = 0;
    // The public value follows the four leading bytes and fills the rest: 4 + 128 = 132.
    ASSERT_TRUE(mine->ComputeShared(b + 4, shared, sharedSize));
    uint8_t key[64];
    RtpKeyMaterial(shared, sharedSize, key);
    std::vector<uint8_t> accept(132, 0);
    accept[0] = 1;  // XOR mode
    accept[1] = 16;
    std::memcpy(accept.data() + 4, mine->GetPublicValue(), 128);
    RtpHandshakeCipher().Encipher(accept.data(), accept.size());
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, accept)));
    ASSERT_TRUE(client.WaitOk());

    std::vector<uint8_t> plain = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::vector<uint8_t> wire = plain;
    // The expected bytes are worked out by hand and not with the library's cipher. Of these ten
    // bytes the first eight use key bytes 0 to 7, and the two left over are both combined with key
    // byte 0.
    for (size_t i = 0; i < 8; ++i) wire[i] ^= key[i];
    wire[8] ^= key[0];
    wire[9] ^= key[0];
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, wire, 1)));
    ASSERT_TRUE(client.WaitPackets(1));
    EXPECT_EQ(client.Read<std::vector<uint8_t>>([&] { return client.payloads[0]; }), plain);

    IRtpPacket* up = Audio(plain, 21, 2);
    EXPECT_TRUE(SendWithRetry(c, up, client));
    up->Release();
    std::vector<uint8_t> got = peer.Read(30);
    ASSERT_EQ(got.size(), 30u);
    // Comparison starts after the 20 header bytes, which are not enciphered. XOR mode is its own
    // inverse, so the same bytes serve for both directions.
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 20, got.end()), wire);
    // Keep-alives are neither enciphered nor deciphered.
    ASSERT_TRUE(peer.Send(std::vector<uint8_t>(8, 0)));
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, wire, 3)));
    ASSERT_TRUE(client.WaitPackets(2));
}

// An accept frame announcing key size 24 closes the secure client with -1.
TEST_F(RtpTcpTest, SecureClientRefusesOddKeySize) {
    RawPeer peer;
    RtpSessionInfo info = Info(2, 21);
    IRtpSession* c = CreateRtpSessionSslclientEx(&client, reactor, &info, "127.0.0.1", peer.port,
                                                 nullptr, "abcdefg", 30);
    ASSERT_NE(c, nullptr);
    sessions.push_back(c);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send(Challenge(5)));
    ASSERT_EQ(peer.Read(376).size(), 376u);
    std::vector<uint8_t> accept(132, 0);
    // The other bytes can stay zero, because the key size is checked before the public value is
    // read.
    accept[1] = 24;
    RtpHandshakeCipher().Encipher(accept.data(), accept.size());
    ASSERT_TRUE(peer.Send(RawPeer::Frame(0, 3, 0x80, accept)));
    ASSERT_TRUE(client.WaitClose());
    EXPECT_EQ(client.Read<std::vector<int32_t>>([&] { return client.closeCodes; }),
              (std::vector<int32_t>{-1}));
    // The refusal comes inside the handshake, so the client must not have been reported ready.
    EXPECT_EQ(client.Read<int>([&] { return client.ok; }), 0);
}
