// The live-audio facade end to end: the stand-in's live-audio server on 127.0.0.1, the
// live client, the player, and the WAV sink of the platform's audio output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "liveaudio/client/AudioCodec.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/CLiveClient.h"
#include "liveaudio/client/LiveTestSupport_test.h"
#include "liveaudio/client/MyPlayer.h"
#include "liveaudio/client/PlayoutPolicy.h"
#include "liveaudio/transport/ProClock.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/AudioServer.h"
#include "service/AudioSource.h"
#include "service/Service.h"

namespace {

constexpr uint64_t kT0 = 7'000'000'000;
// Reads stretched before the first burst has landed shift the output by a fraction of a
// sample that whole-sample alignment cannot take out: about 17 dB at worst on speech
// (42 dB measured, idle or under ThreadSanitizer on two loaded cores).
constexpr double kMinSnrDb = 15.0;
// The server's first burst on a link, in 20 ms packets.
constexpr uint32_t kBurst = 150;

class AudioLiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = platform::AudioOutputQueue::defaultConfig();
        platform::AudioOutputConfig config;
        config.kind = platform::AudioSinkKind::WavPaced;
        config.capture = true;
        config.wavPath = platform::Paths::join(data.path(), "played.wav");
        platform::AudioOutputQueue::setDefaultConfig(config);
        platform::resetAudioOutputTotals();
        ASSERT_TRUE(svc.start().ok());
        auto& defaults = platform::UserDefaults::standardUserDefaults();
        defaults.setObject(platform::Value(std::string("127.0.0.1")), "TCP_AUDIO_HOST");
        defaults.setObject(platform::Value(std::to_string(svc.ports().audio)), "TCP_AUDIO_PORT");
        AudioLiveManager::initAudioLive();
        AudioLiveManager::initAudioLive();  // a second call does nothing
    }
    void TearDown() override {
        svc.stop();
        platform::AudioOutputQueue::setDefaultConfig(saved);
    }

    platform::TestDataDir data;
    // The links' clock: it follows the real clock until a test sets it.
    CProTestClock clock;
    service::Service svc;
    platform::AudioOutputConfig saved;
};

// The source as the client should play it: the same frames decoded by the same codec,
// brought to 32 kHz by the same resampler.
std::vector<int16_t> Reference() {
    const auto& source = service::audioSource();
    CAudioDecoder* decoder = CreateAudioDecoder(102);
    CAudioResample* up = CreateAudioResample(16000, 16000, 32000, 0);
    std::vector<int16_t> out;
    for (const auto& frame : source.frames) {
        const void* pcm = nullptr;
        uint32_t bytes = 0;
        const int16_t* o = nullptr;
        uint32_t n = 0;
        if (decoder->Decode(frame.data(), uint32_t(frame.size()), &pcm, &bytes) &&
            up->Process(static_cast<const int16_t*>(pcm), bytes / 2, &o, &n, 2))
            out.insert(out.end(), o, o + n);
    }
    ReleaseAudioDecoder(decoder);
    ReleaseAudioResample(up);
    return out;
}

// SNR of the played window against the reference at the best lag (cross-correlation).
double AlignedSnr(const std::vector<int16_t>& played, size_t start, size_t length,
                  const std::vector<int16_t>& ref, int* bestLag) {
    double best = -1e300;
    *bestLag = 0;
    for (int lag = -400; lag <= 4000; ++lag) {
        if (long(start) + lag < 0 || start + lag + length > ref.size()) continue;
        double dot = 0, energy = 0;
        for (size_t i = 0; i < length; ++i) {
            const double r = ref[start + lag + i];
            dot += r * played[start + i];
            energy += r * r;
        }
        const double score = dot / std::sqrt(energy + 1.0);
        if (score > best) {
            best = score;
            *bestLag = lag;
        }
    }
    double signal = 0, noise = 0;
    for (size_t i = 0; i < length; ++i) {
        const double r = ref[start + *bestLag + i];
        const double e = double(played[start + i]) - r;
        signal += r * r;
        noise += e * e;
    }
    return 10.0 * std::log10(signal / (noise + 1e-9));
}

TEST_F(AudioLiveTest, FacadeRules) {
    EXPECT_TRUE(AudioLiveManager::deleteAudioLive(nullptr));
    auto link = AudioLiveManager::openAudioLiveForPlay((int64_t(1) << 32) + 5, 0);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isPlaying());
    EXPECT_FALSE(link->open(6, 0));  // playing already: the link stays as it is
    ASSERT_TRUE(WaitUntil([&] { return svc.audio().acceptedSessions() == 1; }));
    EXPECT_EQ(svc.audio().roomsStreamed(), std::vector<uint32_t>{5});
    EXPECT_TRUE(AudioLiveManager::deleteAudioLive(link));
    EXPECT_FALSE(link->isPlaying());
    EXPECT_FALSE(link->stop());
    EXPECT_TRUE(link->open(6, 0));  // a stopped link opens again
    EXPECT_TRUE(link->stop());

    platform::UserDefaults::standardUserDefaults().removeObjectForKey("TCP_AUDIO_HOST");
    platform::LogCapture logs;
    EXPECT_EQ(AudioLiveManager::openAudioLiveForPlay(5, 0), nullptr);
    const auto lines = logs.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "============================++++++++++++++++++++CreateAudioLink fail"),
              1);
}

// A host name that does not resolve ends the link as a failed open does: the failure line,
// everything freed, not playing.
TEST_F(AudioLiveTest, UnresolvableHostEndsTheLink) {
    platform::TestLoop loop;
    platform::UserDefaults::standardUserDefaults().setObject(
        platform::Value(std::string(70, 'a') + ".invalid"), "TCP_AUDIO_HOST");
    platform::LogCapture logs;
    clock.Set(kT0);
    auto link = AudioLiveManager::openAudioLiveForPlay(5, 0, &clock);
    ASSERT_NE(link, nullptr);
    clock.Set(kT0 + 1000);
    ASSERT_TRUE(WaitUntil([&] {
        loop.runUntilIdle();
        return !link->isPlaying();
    }));
    EXPECT_EQ(link->GetClientForTest(), nullptr);
    const auto lines = logs.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "============================++++++++++++++++++++CreateAudioLink fail"),
              1);
}

// The device is played by the test, 20 ms at a time and each time once the pump has queued
// every buffer of the player, and the server sends its bursts only: what is played, and
// in which mode the playout buffer reads it, does not depend on how fast the machine is.
TEST_F(AudioLiveTest, PlaysTheRoomAndResumesAfterTheServerDropsTheLink) {
    platform::AudioOutputConfig manual;
    manual.kind = platform::AudioSinkKind::WavManual;
    manual.capture = true;
    platform::AudioOutputQueue::setDefaultConfig(manual);
    clock.Set(kT0);
    svc.audio().setPaused(true);
    svc.audio().setInitialBurst(kBurst);
    auto link = AudioLiveManager::openAudioLiveForPlay(8, 0, &clock);
    ASSERT_NE(link, nullptr);
    auto* live = static_cast<CLiveClient*>(link->GetClientForTest());
    ASSERT_NE(live, nullptr);
    CMyPlayer* player = link->GetPlayerForTest();
    ASSERT_NE(player, nullptr);
    platform::AudioOutputQueue* device = player->GetQueueForTest();
    ASSERT_NE(device, nullptr);
    // Plays until `samples` have been played, in 20 ms steps.
    auto playUntil = [&](uint64_t samples) {
        while (device->playedSamples() < samples) {
            if (!WaitUntil([&] { return player->GetFreeBufferCountForTest() == 0; }))
                return testing::AssertionFailure() << "the pump left the device's queue short at "
                                                   << device->playedSamples() << " samples";
            device->play(20);
        }
        return testing::AssertionSuccess();
    };

    // 3 s at once: once they have landed the playout buffer reads in normal mode (only the
    // reads the player's buffers take before that may be stretched).
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= kBurst; }));
    constexpr size_t kStart = 6400, kLength = 16000;
    ASSERT_TRUE(playUntil(kStart + kLength));
    EXPECT_EQ(live->GetPlayoutModeForTest(), static_cast<int>(PlayoutMode::kNormal));

    const std::vector<int16_t> played = device->captured();
    const std::vector<int16_t> ref = Reference();
    int lag = 0;
    const double snr = AlignedSnr(played, kStart, kLength, ref, &lag);
    std::printf(
        "played %zu samples, underruns %llu, SNR %.1f dB against the decoded source "
        "(lag %d samples)\n",
        played.size(), (unsigned long long)device->underruns(), snr, lag);
    EXPECT_GE(snr, kMinSnrDb);
    EXPECT_EQ(device->underruns(), 0u);

    // The server drops the link; the client's next attempt comes 5 s after its last one.
    // The clock moves once the client has seen the link close: a tick that finds the
    // link still there makes no attempt, and no later tick would come.
    svc.audio().dropAll();
    ASSERT_TRUE(WaitUntil([&] { return svc.audio().openSessions() == 0; }));
    ASSERT_TRUE(WaitUntil([&] { return !live->HasSessionForTest(); }));
    clock.Set(kT0 + 4000);
    clock.Set(kT0 + 5000);
    ASSERT_TRUE(WaitUntil([&] { return svc.audio().acceptedSessions() == 2; }));
    // The new link's burst reaches the client, and the device plays on without running dry.
    ASSERT_TRUE(WaitUntil([&] { return live->GetReceivedPacketsForTest() >= 2 * kBurst; }));
    ASSERT_TRUE(playUntil(device->playedSamples() + 3200));
    EXPECT_EQ(device->underruns(), 0u);
    EXPECT_TRUE(AudioLiveManager::deleteAudioLive(link));
}

}  // namespace
