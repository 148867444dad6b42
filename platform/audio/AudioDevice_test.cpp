// The output and the capture on SDL's drivers as a user's machine may have them: the dummy
// driver, a driver that does not exist, ALSA without a sound card, and ALSA's null sink that
// never blocks. Each is opened and closed again and again in one process: the app goes on
// (without sound where there is none, one log line), SDL's event subsystem that the window
// lives on survives, and a device that never blocks is held to real time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/audio/AudioInput.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/SdlAudio.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"

namespace platform {
namespace {

using std::chrono::steady_clock;

// Sets environment variables for its life and puts the old values back.
class ScopedEnv {
  public:
    void set(const char* name, const std::string& value) {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        ::unsetenv(name);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

  private:
    void remember(const char* name) {
        const char* v = std::getenv(name);
        saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct DeviceCase {
    const char* name;
    const char* driver;    // SDL_AUDIODRIVER
    const char* alsaConf;  // ALSA's whole configuration, or null to leave it
    bool plays;            // an SDL device opens
};

const DeviceCase kCases[] = {
    {"the dummy driver", "dummy", nullptr, false},
    {"a driver that does not exist", "null", nullptr, false},
    {"ALSA without a sound card", "alsa", "pcm.!default { type hw card 97 }\n", false},
    {"ALSA's null sink, which never blocks", "alsa", "pcm.!default { type null }\n", true},
};

class AudioDeviceTest : public ::testing::TestWithParam<DeviceCase> {
  protected:
    TestDataDir data;
    ScopedEnv env;

    void SetUp() override {
        const DeviceCase& c = GetParam();
        env.unset("FL_HEADLESS");
        env.set("SDL_AUDIODRIVER", c.driver);
        if (c.alsaConf) {
            const std::string conf = Paths::join(data.path(), "asound.conf");
            std::ofstream(conf) << c.alsaConf;
            env.set("ALSA_CONFIG_PATH", conf);
        }
        detail::resetSdlAudioForTesting();
        // The desktop window's share of SDL.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    }
    void TearDown() override {
        EXPECT_EQ(detail::sdlAudioSubsystemReferences(), 0);
        EXPECT_NE(SDL_WasInit(SDL_INIT_EVENTS), 0u) << "the window would hear no more input";
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        detail::resetSdlAudioForTesting();
    }
};

// Queues `seconds` of a tone in four buffers and starts the queue.
void playThrough(AudioOutputQueue& queue, int rate, double seconds) {
    const int buffers = 4;
    const uint32_t bytes = uint32_t(rate * seconds / buffers) * 2;
    for (int i = 0; i < buffers; ++i) {
        AudioBuffer* b = queue.allocateBuffer(bytes);
        for (uint32_t k = 0; k + 1 < bytes; k += 2) b->data[k + 1] = uint8_t(k % 64);
        b->byteCount = bytes;
        EXPECT_TRUE(queue.enqueue(b));
    }
    EXPECT_TRUE(queue.start());
}

TEST_P(AudioDeviceTest, OutputOpensAndClosesAgainAndAgain) {
    const DeviceCase& c = GetParam();
    LogCapture logged;
    const int rate = 16000;
    for (int round = 0; round < 3; ++round) {
        std::mutex m;
        std::condition_variable cv;
        int back = 0;
        auto queue = AudioOutputQueue::create(rate, [&](AudioOutputQueue*, AudioBuffer*) {
            std::lock_guard lock(m);
            ++back;
            cv.notify_all();
        });
        ASSERT_NE(queue, nullptr) << c.name;
        EXPECT_EQ(queue->kind(), c.plays ? AudioSinkKind::Auto : AudioSinkKind::WavPaced) << c.name;
        EXPECT_EQ(detail::sdlAudioSubsystemReferences(), c.plays ? 1 : 0);
        // Sound in four buffers: all come back, no sooner than real time allows (a device
        // may run ahead of the clock by a few of its periods).
        const double seconds = c.plays ? 0.6 : 0.1;
        const auto start = steady_clock::now();
        playThrough(*queue, rate, seconds);
        {
            std::unique_lock lock(m);
            ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return back == 4; }))
                << c.name << ": " << back << " buffers came back";
        }
        const double took = std::chrono::duration<double>(steady_clock::now() - start).count();
        EXPECT_GE(took, seconds / 2) << c.name << ": the device ran ahead of real time";
        queue->stop();
        queue.reset();
        EXPECT_EQ(detail::sdlAudioSubsystemReferences(), 0);
    }
    EXPECT_EQ(logged.contains("audio output: no sound device"), !c.plays) << c.name;
    size_t notes = 0;
    for (const auto& line : logged.lines())
        notes += line.find("no sound device") != std::string::npos;
    EXPECT_LE(notes, 1u) << "tried the missing device more than once";
}

TEST_P(AudioDeviceTest, CaptureOpensAndClosesAgainAndAgain) {
    const DeviceCase& c = GetParam();
    LogCapture logged;
    AudioInputConfig config;  // SDL when a device opens, else the WAV source (silence)
    for (int round = 0; round < 3; ++round) {
        auto input = AudioInput::create(8000, config);
        ASSERT_NE(input, nullptr) << c.name;
        if (input->kind() == AudioSourceKind::Sdl) {
            EXPECT_EQ(detail::sdlAudioSubsystemReferences(), 1);
            // A capture that never blocks is held to real time too: 0.6 s of samples take
            // at least half of that.
            ASSERT_TRUE(input->start());
            const auto start = steady_clock::now();
            size_t got = 0;
            while (got < 4800 && steady_clock::now() - start < std::chrono::seconds(30)) {
                got += input->read().size();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const double took = std::chrono::duration<double>(steady_clock::now() - start).count();
            EXPECT_GE(got, 4800u);
            EXPECT_GE(took, 0.3) << c.name;
            input->stop();
        } else {
            EXPECT_FALSE(c.plays && round == 0) << c.name << ": expected a capture device";
            EXPECT_TRUE(input->start());
            input->stop();
        }
        input.reset();
        EXPECT_EQ(detail::sdlAudioSubsystemReferences(), 0);
    }
    size_t notes = 0;
    for (const auto& line : logged.lines())
        notes += line.find("no sound device") != std::string::npos;
    EXPECT_LE(notes, 1u);
    if (!c.plays) {
        EXPECT_EQ(notes, 1u) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AudioDeviceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace platform
