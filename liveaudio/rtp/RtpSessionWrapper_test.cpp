/*
 * Checks the send buckets on their own and then the session wrapper over real TCP connections on
 * 127.0.0.1. The bucket cases need no reactor: they push sized packets and compare byte totals,
 * the front packet and refusals. The wrapper cases share a fixture that runs a reactor and a
 * listener, where owner records what the wrapper reports and server records what the accepted
 * session receives. Callbacks arrive on other threads, so a test waits on a recorder before it
 * relies on a result.
 */
#include "liveaudio/rtp/RtpSessionWrapper.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "BuildSettings.h"
#include "liveaudio/rtp/RtpTestSupport_test.h"

namespace {

// The packet comes back with the creator's reference, which the test must release once, whether or
// not a bucket or session took the packet. Media type 3 is overridden by the video test for its
// key frame packet.
IRtpPacket* Sized(uint16_t payload, uint16_t seq = 0) {
    IRtpPacket* p = CreateRtpPacketBySize(payload);
    p->SetSequence(seq);
    p->SetMmType(3);
    return p;
}

}  // namespace

TEST(RtpBucket, FactoryTable) {
    struct Case {
        uint8_t mmType, sessionType;
        const char* kind;
        uint32_t frames;
    };
    // Both numbers decide the kind: type 3 gives an audio bucket on session types 7 and 10 but a
    // plain one on 1, and type 4 gives a video bucket on 7 but a plain one on 2. The last column
    // is compared for video buckets only, so the zeros are fillers.
    const Case cases[] = {{3, 7, "audio", 0}, {3, 1, "plain", 0}, {4, 7, "video", 30},
                          {5, 9, "video", 5}, {4, 2, "plain", 0}, {3, 10, "audio", 0}};
    for (const Case& c : cases) {
        IRtpBucket* b = CreateRtpBucket(c.mmType, c.sessionType);
        // Plain is the fallback when both casts fail, so it means neither audio nor video.
        std::string kind = dynamic_cast<CRtpAudioBucket*>(b)   ? "audio"
                           : dynamic_cast<CRtpVideoBucket*>(b) ? "video"
                                                               : "plain";
        EXPECT_EQ(kind, c.kind) << int(c.mmType) << "/" << int(c.sessionType);
        if (auto* v = dynamic_cast<CRtpVideoBucket*>(b)) {
            EXPECT_EQ(v->GetRedlineFrames(), c.frames);
        }
        b->Destroy();
    }
}

// The two buckets treat a full queue differently. Audio holds 8 * 1024 = 8192 bytes when the
// 80-byte packet comes; it drops sequence 0 to take it, which leaves 7168 + 80 = 7248 bytes with
// sequence 1 in front. The plain bucket keeps what it has and refuses the newcomer.
TEST(RtpBucket, AudioDropsOldestPlainRefusesAtRedline) {
    CRtpAudioBucket audio;
    for (int i = 0; i < 8; ++i) {
        IRtpPacket* p = Sized(1024, uint16_t(i));
        ASSERT_TRUE(audio.PushBackAddRef(p));
        // The bucket holds a reference of its own, which is why the front packet can still be read
        // after this release.
        p->Release();
    }
    EXPECT_EQ(audio.GetTotalBytes(), 8192u);
    IRtpPacket* small = Sized(80, 99);
    EXPECT_TRUE(audio.PushBackAddRef(small));
    small->Release();
    EXPECT_EQ(audio.GetTotalBytes(), 7168u + 80u);
    EXPECT_EQ(audio.GetFront()->GetSequence(), 1);

    CRtpBucket plain;
    plain.SetRedlineBytes(8388608);
    // 8388607 bytes queued: one more packet is still accepted.
    std::vector<IRtpPacket*> made;
    uint32_t total = 0;
    // Fills to one byte under the redline: 130 packets of 64512 bytes make 8386560, and a last one
    // of 2047 brings the total to 8388607.
    while (total < 8388607) {
        uint16_t n = uint16_t(std::min<uint32_t>(64512, 8388607 - total));
        IRtpPacket* p = Sized(n);
        made.push_back(p);
        ASSERT_TRUE(plain.PushBackAddRef(p));
        total += n;
    }
    IRtpPacket* one = Sized(1);
    made.push_back(one);
    EXPECT_TRUE(plain.PushBackAddRef(one));
    EXPECT_EQ(plain.GetTotalBytes(), 8388608u);
    EXPECT_FALSE(plain.PushBackAddRef(one));
    plain.Reset();
    EXPECT_EQ(plain.GetTotalBytes(), 0u);
    for (IRtpPacket* p : made) p->Release();
}

// The key frame here is two packets of 100 and 50 bytes. The marker on the second completes it;
// until then the front stays null although 100 bytes are queued.
TEST(RtpBucket, VideoWaitsForKeyFrame) {
    CRtpVideoBucket v(30);
    IRtpPacket* p = Sized(100);
    p->SetSsrc(1);
    p->SetMmType(4);
    EXPECT_FALSE(v.PushBackAddRef(p));  // no key frame yet
    p->SetKeyFrame(true);
    p->SetFirstPacketOfFrame(true);
    EXPECT_TRUE(v.PushBackAddRef(p));
    EXPECT_EQ(v.GetFront(), nullptr);  // frame not complete
    IRtpPacket* last = Sized(50);
    last->SetSsrc(1);
    last->SetMarker(true);
    EXPECT_TRUE(v.PushBackAddRef(last));
    EXPECT_EQ(v.GetFront(), p);
    v.PopFrontRelease();
    // The rest of a completed frame stays available after its first packet has left.
    EXPECT_EQ(v.GetFront(), last);
    v.PopFrontRelease();
    EXPECT_EQ(v.GetFront(), nullptr);
    EXPECT_EQ(v.GetTotalBytes(), 0u);
    p->Release();
    last->Release();
}

namespace {

// A test keeps its wrapper in the member so that TearDown ends it. The recorders are members too,
// so they outlive everything TearDown deletes.
class WrapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRtpLibrary();
        reactor = ProCreateReactor(2, 2);
        ASSERT_NE(reactor, nullptr);
        RtpServerListenerConfig config;
        config.localIp = "127.0.0.1";
        listener = CreateRtpServerListener(&accepted, reactor, config);
        ASSERT_NE(listener, nullptr);
    }
    void TearDown() override {
        // The reactor goes last because the wrapper, the listener and the accepted sessions are
        // built on it. Deleting the listener before the sessions ends the source of new ones
        // before the list is emptied.
        DeleteRtpSessionWrapper(wrapper);
        DeleteRtpServerListener(listener);
        accepted.DeleteSessions();
        ProDeleteReactor(reactor);
    }
    // A wrapper for the listener, or for another port and observer.
    CRtpSessionWrapper* Make(const char* password, uint16_t port = 0,
                             IRtpSessionObserver* observer = nullptr) {
        RtpSessionCreateArgs args{};
        args.observer = observer != nullptr ? observer : &owner;
        args.reactor = reactor;
        std::strcpy(args.tcpclientEx.remoteIp, "127.0.0.1");
        // Port 0 selects the fixture's listener; a test passes another port to reach a RawPeer
        // instead.
        args.tcpclientEx.remotePort = port != 0 ? port : listener->GetPort();
        std::strcpy(args.tcpclientEx.password, password);
        args.tcpclientEx.timeoutInSeconds = 30;
        RtpSessionInfo info{};
        info.roomId = 3;
        info.ownMmId = 12;
        info.inputEnabled = true;
        info.outputEnabled = true;
        info.mmType = 3;
        // This session type is number 7, which reads the tcpclientEx variant of the union, so that
        // is the variant filled above.
        return CreateRtpSessionWrapper(RTP_ST_TCPCLIENT_EX, &args, &info);
    }

    IProReactor* reactor = nullptr;
    RecordingObserver owner;
    RecordingObserver server;
    RecordingListenerObserver accepted{&server};
    CRtpServerListener* listener = nullptr;
    CRtpSessionWrapper* wrapper = nullptr;
};

}  // namespace

TEST_F(WrapperTest, ReceivesInOrderCountsAndSends) {
    IRtpPacket* early = Sized(10, 1);
    early->SetMmId(12);
    {
        // Before the session's OK nothing goes out: a peer that takes the connection and
        // says nothing holds the session there.
        RawPeer quiet;
        // A recorder of its own keeps this wrapper's callbacks and references out of owner, which
        // is checked further down.
        RecordingObserver waiting;
        CRtpSessionWrapper* held = Make(FL_LIVEAUDIO_PASSWORD, quiet.port, &waiting);
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(quiet.Accept());
        EXPECT_FALSE(held->IsReady());
        EXPECT_FALSE(held->SendPacket(early));
        DeleteRtpSessionWrapper(held);
        EXPECT_TRUE(waiting.WaitRefs(1));  // the wrapper let go of it
    }
    wrapper = Make(FL_LIVEAUDIO_PASSWORD);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(owner.WaitOk());
    // The callback hands the owner the wrapper itself, not the inner session it holds.
    EXPECT_EQ(owner.Read<IRtpSession*>([&] { return owner.okSession; }), wrapper);
    EXPECT_TRUE(wrapper->IsReady());
    RtpSessionInfo info{};
    wrapper->GetInfo(&info);
    EXPECT_EQ(info.sessionType, 7);

    IRtpSession* s = accepted.WaitSession();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(server.WaitOk());
    for (uint16_t seq : {0, 1, 2, 5}) {
        IRtpPacket* p = Sized(100, seq);
        while (!s->SendPacket(p)) {
            int before = server.Read<int>([&] { return server.sendReady; });
            ASSERT_TRUE(server.WaitFor([&] { return server.sendReady > before; }));
        }
        p->Release();
    }
    ASSERT_TRUE(owner.WaitPackets(4));
    EXPECT_EQ(owner.Read<std::vector<uint16_t>>([&] { return owner.sequences; }),
              (std::vector<uint16_t>{0, 1, 2, 5}));
    // Sequences 3 and 4 were never sent: the step from 2 to 5 counts as 5 - 2 - 1 = 2 lost
    // packets, yet 5 is still delivered.
    EXPECT_FLOAT_EQ(wrapper->GetInputLossCount(), 2);
    EXPECT_GT(wrapper->GetInputBitRate(), 0);

    EXPECT_TRUE(wrapper->SendPacket(early));  // queued in the audio bucket, sent once
    early->Release();
    // The server's record shows that the packet crossed the connection, not merely that it entered
    // the bucket.
    ASSERT_TRUE(server.WaitPackets(1));
    EXPECT_GT(wrapper->GetOutputBitRate(), 0);

    wrapper->ResetInputStat();
    EXPECT_FLOAT_EQ(wrapper->GetInputLossCount(), 0);
}

TEST_F(WrapperTest, CloseIsForwardedAndDeleteIsQuiet) {
    wrapper = Make("badpass");
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(owner.WaitClose());
    EXPECT_EQ(owner.Read<int>([&] { return owner.ok; }), 0);
    DeleteRtpSessionWrapper(wrapper);
    // Keeps TearDown from deleting the wrapper a second time.
    wrapper = nullptr;
    EXPECT_TRUE(owner.WaitRefs(1));
    DeleteRtpSessionWrapper(nullptr);
    RtpSessionCreateArgs args{};
    EXPECT_EQ(CreateRtpSessionWrapper(7, &args, nullptr), nullptr);
    RtpSessionInfo info{};
    EXPECT_EQ(CreateRtpSessionWrapper(7, &args, &info), nullptr);  // no observer or reactor
}

// Checks order and completeness, not timing: accepted packets leave later on the pacing tick, so
// the test waits for ten arrivals before it compares.
TEST_F(WrapperTest, PacedPacketsAllLeaveInOrder) {
    wrapper = Make(FL_LIVEAUDIO_PASSWORD);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_TRUE(owner.WaitOk());
    ASSERT_NE(accepted.WaitSession(), nullptr);
    ASSERT_TRUE(server.WaitOk());
    for (uint16_t seq = 1; seq <= 10; ++seq) {
        IRtpPacket* p = Sized(20, seq);
        p->SetMmId(12);
        EXPECT_TRUE(wrapper->SendPacketByTimer(p, 100));
        p->Release();
    }
    ASSERT_TRUE(server.WaitPackets(10));
    std::vector<uint16_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(server.Read<std::vector<uint16_t>>([&] { return server.sequences; }), expected);
    // With output off, the direct and the paced path both refuse, although nothing has closed the
    // session.
    wrapper->EnableOutput(false);
    IRtpPacket* refused = Sized(20, 11);
    EXPECT_FALSE(wrapper->SendPacket(refused));
    EXPECT_FALSE(wrapper->SendPacketByTimer(refused, 10));
    refused->Release();
}
