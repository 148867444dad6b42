// The live client against the stand-in's live-audio server on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BuildSettings.h"
#include "liveaudio/client/CLiveClient.h"
#include "liveaudio/client/LiveTestSupport_test.h"
#include "liveaudio/transport/ProClock.h"
#include "service/AudioServer.h"

namespace {

constexpr uint64_t kClientT0 = 5'000'000'000;

class LiveClientTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitLiveClientLibrary();
        ASSERT_TRUE(server.start("127.0.0.1", 0));
    }
    void TearDown() override {
        DeleteLiveClient(client);
        server.stop();
    }
    CLiveClient* Make(uint32_t userId = 0) {
        client = CreateLiveClient(FL_LIVEAUDIO_PASSWORD, &observer, userId, &clock);
        return static_cast<CLiveClient*>(client);
    }

    service::AudioServer server;
    // The client's clock: it follows the real clock until a test sets it.
    CProTestClock clock;
    RecordingLiveObserver observer;
    ILiveClient* client = nullptr;
};

TEST_F(LiveClientTest, CreateAndDeleteEdgeCases) {
    EXPECT_EQ(CreateLiveClient(FL_LIVEAUDIO_PASSWORD, nullptr, 0), nullptr);
    DeleteLiveClient(nullptr);
    ASSERT_NE(Make(42), nullptr);
    EXPECT_EQ(client->GetMmId(), 42u);
    // The pump holds its own reference from its first pass on.
    ASSERT_TRUE(WaitUntil([&] { return observer.refs.load() == 2; }));
    DeleteLiveClient(client);
    client = nullptr;
    EXPECT_EQ(observer.exits.load(), 1);
    EXPECT_EQ(observer.refs.load(), 0);
}

TEST_F(LiveClientTest, OpenRefusesBadArgumentsAndASecondOpen) {
    ASSERT_NE(Make(), nullptr);
    EXPECT_FALSE(client->Open("", server.port(), 1, nullptr, 0, nullptr));
    EXPECT_FALSE(client->Open(nullptr, server.port(), 1, nullptr, 0, nullptr));
    EXPECT_FALSE(client->Open("127.0.0.1", 0, 1, nullptr, 0, nullptr));
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
    EXPECT_FALSE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    // The server drops only the links it has been handed (which may be just after the
    // client's OK). Disconnected, but still open: a second Open still fails.
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 1; }));
    server.dropAll();
    ASSERT_TRUE(WaitUntil([&] { return observer.Closes() == 1; }));
    EXPECT_FALSE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
    client->Close();
    EXPECT_TRUE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
}

TEST_F(LiveClientTest, SetDecoderIsRefusedWhileOpen) {
    ASSERT_NE(Make(), nullptr);
    EXPECT_FALSE(client->SetDecoder(9, 32000));
    EXPECT_FALSE(client->SetDecoder(6, 12000));
    EXPECT_TRUE(client->SetDecoder(6, 32000));
    EXPECT_TRUE(client->SetDecoder(6, 32000));  // replacing before Open is fine
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
    EXPECT_FALSE(client->SetDecoder(6, 16000));
    client->Close();
    EXPECT_TRUE(client->SetDecoder(6, 16000));
}

TEST_F(LiveClientTest, PlaysPayloadType6AndDropsOtherTypes) {
    server.setSilent(true);
    CLiveClient* live = Make();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(client->SetDecoder(6, 32000));
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 7, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    // Paused before it speaks: no paced packet slips in between the counted ones.
    server.setPaused(true);
    server.setSilent(false);
    server.sendPayloadType(102, 20);  // a payload type the client is not set to
    server.sendMalformed(3);          // type 6 that no decoder takes
    server.burst(5);                  // and five good packets, on the same stream
    // Handed out plus still buffered. The pump moves bytes from the buffer to the
    // observer, so the observer is read first: a move in between counts short, never twice.
    auto total = [&] {
        const uint64_t handedOut = observer.audioBytes.load();
        return handedOut + live->GetBufferedBytesForTest();
    };
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 28; }));
    // Each good packet: 320 samples at 16 kHz -> about 1280 bytes at 32 kHz. Every packet
    // is in; waits for the pump to have handed audio to the observer.
    ASSERT_TRUE(
        WaitUntil([&] { return observer.audioBytes.load() > 0 && total() >= 5 * 1280 - 400; }));
    EXPECT_LE(total(), 5u * 1280u + 400u);
    EXPECT_EQ(observer.lastRate.load(), 32000u);
}

// Pull playout: the pump hands nothing to OnAudio; the reader takes every read, in 20 ms
// steps, and after a read that found nothing the next audio is announced once.
TEST_F(LiveClientTest, PullPlayoutReadsWhatArrivedAndAnnouncesItsReturn) {
    CLiveClient* live = Make();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(client->SetDecoder(6, 32000));
    std::vector<uint8_t> pcm(4096);
    EXPECT_EQ(client->ReadPlayout(pcm.data(), uint32_t(pcm.size())), 0u);  // not pulling
    client->SetPlayoutPull(true);
    server.setPaused(true);
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 7, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 1; }));
    EXPECT_EQ(client->ReadPlayout(pcm.data(), uint32_t(pcm.size())), 0u);  // nothing yet
    server.burst(10);
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 10; }));
    ASSERT_TRUE(WaitUntil([&] { return observer.audioReady.load() >= 1; }));
    // Room for less than the longest read: nothing is read, nothing is lost.
    EXPECT_EQ(client->ReadPlayout(pcm.data(), 2559), 0u);
    // Reads of 20 ms (stretched to 102 % at this fill) until the buffer is short of one.
    uint64_t read = 0;
    int reads = 0;
    for (uint32_t n; (n = client->ReadPlayout(pcm.data(), 2560)) != 0; ++reads) {
        EXPECT_LE(n, 1310u);
        read += n;
    }
    EXPECT_GE(reads, 9);
    EXPECT_GE(read, 9u * 1250u);
    EXPECT_LE(read, 10u * 1310u);
    EXPECT_LT(live->GetBufferedBytesForTest(), 1280u);
    EXPECT_EQ(observer.audioBytes.load(), 0u);
    EXPECT_EQ(observer.audioReady.load(), 1);
    // The reader found nothing: the next packet is announced, once however many follow.
    server.burst(3);
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 13; }));
    ASSERT_TRUE(WaitUntil([&] { return observer.audioReady.load() == 2; }));
    server.burst(3);
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 16; }));
    // Back to pushing: the pump hands the buffered audio to OnAudio.
    client->SetPlayoutPull(false);
    ASSERT_TRUE(WaitUntil([&] { return observer.audioBytes.load() >= 4u * 1280u; }));
    EXPECT_EQ(observer.audioReady.load(), 2);
}

TEST(LiveClientInputBatch, FollowsTheBufferedAudioWithHysteresis) {
    struct Case {
        uint32_t current, bufferedMs, next;
    };
    const Case cases[] = {
        {1, 0, 1},   {1, 399, 1}, {1, 400, 5},  {1, 800, 10},  {5, 399, 5},  {5, 200, 5},
        {5, 199, 1}, {5, 799, 5}, {5, 800, 10}, {10, 400, 10}, {10, 399, 5}, {10, 199, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLiveClient::NextInputBatch(c.current, c.bufferedMs), c.next)
            << c.current << " at " << c.bufferedMs << " ms";
}

// Pull playout with much buffered: the session's socket hands packets over in batches (its
// low-water mark in the kernel); as the reader drains the buffer the batches shrink, and what
// waits in the socket comes at once.
TEST_F(LiveClientTest, PullPlayoutTakesTheLinkInBatchesWhileMuchIsBuffered) {
    CLiveClient* live = Make();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(client->SetDecoder(6, 32000));
    client->SetPlayoutPull(true);
    server.setPaused(true);
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 7, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 1; }));
    auto lowWater = [&] {
        int value = 0;
        socklen_t size = sizeof value;
        const int fd = live->GetSessionSockIdForTest();
        return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &value, &size) == 0 ? value : -1;
    };
    EXPECT_EQ(lowWater(), 1);
    server.burst(50);  // 1 s of 100-byte packets (80 bytes of G.722.1 each)
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 50; }));
    std::vector<uint8_t> pcm(4096);
    ASSERT_GT(client->ReadPlayout(pcm.data(), uint32_t(pcm.size())), 0u);
    EXPECT_EQ(live->GetInputBatchForTest(), 10u);
    EXPECT_EQ(lowWater(), 1000);
    server.burst(3);  // less than a batch: it waits in the socket
    // Reading the buffer down: batches of 5 under 400 ms, every packet under 200 ms.
    std::vector<uint32_t> batches;
    while (client->ReadPlayout(pcm.data(), uint32_t(pcm.size())) != 0) {
        if (batches.empty() || batches.back() != live->GetInputBatchForTest()) {
            batches.push_back(live->GetInputBatchForTest());
            if (batches.back() == 5) {
                EXPECT_EQ(lowWater(), 500);
            }
        }
    }
    EXPECT_EQ(batches, (std::vector<uint32_t>{10, 5, 1}));
    EXPECT_EQ(lowWater(), 1);
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 53; }));
}

TEST_F(LiveClientTest, NoDecoderNoAudio) {
    ASSERT_NE(Make(), nullptr);
    server.setInitialBurst(10);
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 7, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    // Every packet has reached the client (and was dropped there).
    CLiveClient* live = static_cast<CLiveClient*>(client);
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 10; }));
    EXPECT_EQ(live->GetBufferedBytesForTest(), 0u);
    EXPECT_EQ(observer.audioBytes.load(), 0u);
}

// The reconnect timer on the test clock: the timer is driven by hand here (the real
// timer thread may fire the same tick first; either way one attempt happens per tick).
TEST_F(LiveClientTest, ReconnectsAtTheFirstTickFiveSecondsAfterTheLastAttempt) {
    clock.Set(kClientT0);
    CLiveClient* live = Make();
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(client->SetDecoder(6, 32000));
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 3, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    const uint32_t timer = live->GetReconnectTimerIdForTest();
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(live->GetSessionCountForTest(), 1u);

    clock.Set(kClientT0 + 1000);  // the session closes 1 s after opening
    // The server has been handed the link (which may be just after the client's OK).
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 1; }));
    server.dropAll();
    ASSERT_TRUE(WaitUntil([&] { return observer.Closes() == 1; }));
    for (uint64_t t = 2000; t <= 4000; t += 1000) {
        clock.Set(kClientT0 + t);
        live->OnTimer(timer);
        EXPECT_EQ(live->GetSessionCountForTest(), 1u) << t;
    }
    clock.Set(kClientT0 + 4999);
    live->OnTimer(timer);
    EXPECT_EQ(live->GetSessionCountForTest(), 1u);
    clock.Set(kClientT0 + 5000);  // 4 s after the loss
    live->OnTimer(timer);
    EXPECT_EQ(live->GetSessionCountForTest(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return server.acceptedSessions() == 2; }));

    // A refusing server: attempts every 5 to 6 s (at the 1000 ms ticks).
    server.setRefusing(true);
    server.dropAll();
    ASSERT_TRUE(WaitUntil([&] { return observer.Closes() == 2; }));
    uint32_t sessions = live->GetSessionCountForTest();
    std::vector<uint64_t> attempts;
    for (uint64_t t = 6000; t <= 20000; t += 1000) {
        clock.Set(kClientT0 + t);
        live->OnTimer(timer);
        if (live->GetSessionCountForTest() != sessions) {
            sessions = live->GetSessionCountForTest();
            attempts.push_back(t);
            // Let the refused attempt close before the next tick.
            ASSERT_TRUE(WaitUntil([&] { return observer.Closes() == 2 + attempts.size(); }));
        }
    }
    EXPECT_EQ(attempts, (std::vector<uint64_t>{10000, 15000, 20000}));
}

TEST_F(LiveClientTest, HostNamesResolveOffTheCallersThread) {
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    if (ProGetIpByName(name) == PRO_NO_ADDRESS)
        GTEST_SKIP() << "the host's own name does not resolve";
    ASSERT_NE(Make(), nullptr);
    server.stop();
    ASSERT_TRUE(server.start("0.0.0.0", 0));
    clock.Set(kClientT0);
    // Returns at once; the name is looked up at the first timer tick.
    ASSERT_TRUE(client->Open(name, server.port(), 1, nullptr, 0, nullptr));
    clock.Set(kClientT0 + 1000);
    EXPECT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
}

// A name that cannot resolve (a label over 63 characters is refused before any query): Open
// answers at once, then the client closes with kLiveErrorHostNotFound and stops trying.
TEST_F(LiveClientTest, UnresolvableHostClosesOnceWithoutRetry) {
    ASSERT_NE(Make(), nullptr);
    const std::string name = std::string(70, 'a') + ".invalid";
    clock.Set(kClientT0);
    ASSERT_TRUE(client->Open(name.c_str(), server.port(), 1, nullptr, 0, nullptr));
    clock.Set(kClientT0 + 1000);
    ASSERT_TRUE(WaitUntil([&] { return observer.Closes() == 1; }));
    {
        std::lock_guard lock(observer.mutex);
        EXPECT_EQ(observer.closeCodes, std::vector<int32_t>{kLiveErrorHostNotFound});
    }
    auto* live = static_cast<CLiveClient*>(client);
    EXPECT_EQ(live->GetReconnectTimerIdForTest(), 0u);  // no retry
    EXPECT_EQ(live->GetSessionCountForTest(), 0u);
    // Closed: it opens again.
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 1, nullptr, 0, nullptr));
    EXPECT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
}

TEST_F(LiveClientTest, SendPathEncodesShapesAndSends) {
    CLiveClient* live = Make(77);
    ASSERT_NE(live, nullptr);
    EXPECT_FALSE(client->PushCapturePcm(std::vector<int16_t>(160).data(), 320));
    EXPECT_TRUE(client->SetPlaybackGain(12.5f));
    EXPECT_EQ(client->GetPlaybackGain(), 10.0f);
    EXPECT_TRUE(client->SetPlaybackGain(-1.0f));
    EXPECT_EQ(client->GetPlaybackGain(), 0.0f);
    ASSERT_TRUE(client->SetEncoder(1, 8000));
    ASSERT_TRUE(live->OpenMixInput(8000));
    ASSERT_TRUE(client->Open("127.0.0.1", server.port(), 9, nullptr, 0, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return observer.oks.load() == 1; }));
    // Mix only: the capture chunk is silence; 0.2 s of a constant 1000.
    std::vector<int16_t> mix(1600, 1000);
    ASSERT_TRUE(live->PushMixPcm(mix.data(), uint32_t(mix.size() * 2)));
    ASSERT_TRUE(WaitUntil([&] { return server.received().size() >= 8; }));
    auto got = server.received();
    EXPECT_EQ(got[0].payloadType, 1);
    EXPECT_EQ(got[0].mmId, 77u);
    EXPECT_EQ(got[0].roomId, 9u);
    EXPECT_EQ(got[0].payload.size(), 160u);
    EXPECT_EQ(got[1].timeStamp - got[0].timeStamp, 160u);
    EXPECT_EQ(uint16_t(got[1].sequence - got[0].sequence), 1);
}

}  // namespace
