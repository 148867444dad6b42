/*
 * Turns a sample rate and a configuration into one of two capture sources behind the same
 * interface: an SDL device whose callback fills a buffer, or a WAV file handed out against a
 * clock. create() tries the device first unless the WAV source was asked for, and an automatic
 * choice falls back to the WAV source. Both gather samples between start() and stop(), and read()
 * hands them over and leaves the buffer empty. The SDL source shares its state with SDL's audio
 * thread under a mutex; the WAV source has no lock and belongs to one thread.
 */
#include "platform/audio/AudioInput.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/audio/SdlAudio.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

std::mutex gConfigMutex;
AudioInputConfig gConfig;

bool validRate(int rate) {
    return rate >= 8000 && rate <= 48000;
}

// The whole WAV file as mono 16-bit samples at rate (SDL parses the file and converts
// format, channels and rate); nullopt when it cannot be read.
std::optional<std::vector<int16_t>> loadWav(const std::string& path, int rate) {
    SDL_AudioSpec spec{};
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (SDL_LoadWAV(path.c_str(), &spec, &buf, &len) == nullptr) return std::nullopt;
    std::optional<std::vector<int16_t>> out;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 1, rate);
    if (stream != nullptr) {
        // The flush makes the converter give up the samples it still holds back; without it the
        // end of the file could be missing. SDL counts bytes here, two for each sample.
        if (SDL_AudioStreamPut(stream, buf, int(len)) == 0 && SDL_AudioStreamFlush(stream) == 0) {
            std::vector<int16_t> samples(size_t(SDL_AudioStreamAvailable(stream)) / 2);
            int got = SDL_AudioStreamGet(stream, samples.data(), int(samples.size() * 2));
            if (got >= 0) {
                samples.resize(size_t(got) / 2);
                out = std::move(samples);
            }
        }
        SDL_FreeAudioStream(stream);
    }
    SDL_FreeWAV(buf);
    return out;
}

// Hands out the file's samples paced by the clock; silence after the end.
class WavSource final : public AudioInput {
  public:
    WavSource(int rate, std::vector<int16_t> samples, std::shared_ptr<Clock> clock)
        : rate_(rate), samples_(std::move(samples)), clock_(std::move(clock)) {}

    // Notes the clock and the position together, so that time spent stopped yields no samples. A
    // second call while running changes nothing; moving the start then would lose the samples
    // already due.
    bool start() override {
        if (running_) return true;
        running_ = true;
        startTime_ = clock_->now();
        positionAtStart_ = position_;
        return true;
    }
    void stop() override {
        if (!running_) return;
        // Must come before running_ is cleared, because take() does nothing once the source has
        // stopped.
        take(pending_);
        running_ = false;
    }
    bool isRunning() const override { return running_; }
    std::vector<int16_t> read() override {
        std::vector<int16_t> out = std::move(pending_);
        // A moved-from vector has no promised content, so it is emptied explicitly. What stop()
        // set aside comes first in the result, then what has fallen due since.
        pending_.clear();
        take(out);
        return out;
    }
    int sampleRate() const override { return rate_; }
    AudioSourceKind kind() const override { return AudioSourceKind::Wav; }

  private:
    // Appends the samples due by now.
    void take(std::vector<int16_t>& out) {
        if (!running_) return;
        auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now() - startTime_);
        // A clock at or before the start gives nothing; a negative span would turn into a huge
        // unsigned count.
        if (elapsed.count() <= 0) return;
        // Counted from the start and not from the last read, so that rounding does not add up. At
        // 8000 Hz, ten reads 0.1 ms apart hand out 8 samples in all, where rounding each 0.8 down
        // would give none.
        uint64_t due =
            positionAtStart_ + uint64_t(elapsed.count()) * uint64_t(rate_) / 1'000'000'000ull;
        while (position_ < due) {
            out.push_back(position_ < samples_.size() ? samples_[position_] : int16_t(0));
            ++position_;
        }
    }

    const int rate_;
    const std::vector<int16_t> samples_;
    std::shared_ptr<Clock> clock_;
    bool running_ = false;
    MonoTime startTime_{};
    uint64_t position_ = 0;
    uint64_t positionAtStart_ = 0;
    std::vector<int16_t> pending_;
};

// SDL2 capture: the device callback appends to a buffer that read() empties.
class SdlSource final : public AudioInput {
  public:
    explicit SdlSource(int rate) : rate_(rate), pacer_(rate) {}
    ~SdlSource() override {
        stop();
        detail::closeSdlAudioDevice(device_);
    }

    bool open() {
        SDL_AudioSpec want{};
        want.freq = rate_;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlSource::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = detail::openSdlAudioDevice(detail::SdlDirection::Capture, want, &have);
        return device_ != 0;
    }

    // Marks the source as running before the device is let go, since fill() drops what arrives
    // while running_ is false.
    bool start() override {
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    // Leaves mutex_ before it touches the device: a callback holds SDL's device lock while it
    // waits for mutex_, so taking the two the other way round here could deadlock.
    void stop() override {
        {
            std::lock_guard lock(mutex_);
            if (!running_) return;
            running_ = false;
        }
        cv_.notify_all();  // a callback held by the pacer returns at once
        SDL_PauseAudioDevice(device_, 1);
        // Waits for a running callback; none follows.
        SDL_LockAudioDevice(device_);
        SDL_UnlockAudioDevice(device_);
    }
    bool isRunning() const override {
        std::lock_guard lock(mutex_);
        return running_;
    }
    std::vector<int16_t> read() override {
        std::lock_guard lock(mutex_);
        std::vector<int16_t> out = std::move(captured_);
        captured_.clear();
        return out;
    }
    int sampleRate() const override { return rate_; }
    AudioSourceKind kind() const override { return AudioSourceKind::Sdl; }

  private:
    static void fill(void* userdata, Uint8* stream, int len) {
        auto* self = static_cast<SdlSource*>(userdata);
        const auto* samples = reinterpret_cast<const int16_t*>(stream);
        std::unique_lock lock(self->mutex_);
        if (!self->running_) return;
        self->captured_.insert(self->captured_.end(), samples, samples + len / 2);
        // A device that never blocks hands out silence as fast as it is taken: hold it to
        // the audio's rate.
        self->pacer_.pace(uint32_t(len / 2), lock, self->cv_, [self] { return !self->running_; });
    }

    const int rate_;
    SDL_AudioDeviceID device_ = 0;
    bool running_ = false;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    detail::RealTimePacer pacer_;
    std::vector<int16_t> captured_;
};

}  // namespace

void AudioInput::setDefaultConfig(const AudioInputConfig& config) {
    std::lock_guard lock(gConfigMutex);
    gConfig = config;
}

AudioInputConfig AudioInput::defaultConfig() {
    std::lock_guard lock(gConfigMutex);
    return gConfig;
}

std::unique_ptr<AudioInput> AudioInput::create(int sampleRate) {
    return create(sampleRate, defaultConfig());
}

std::unique_ptr<AudioInput> AudioInput::create(int sampleRate, const AudioInputConfig& config,
                                               std::shared_ptr<Clock> clock) {
    if (!validRate(sampleRate)) return nullptr;
    if (config.kind == AudioSourceKind::Auto || config.kind == AudioSourceKind::Sdl) {
        const char* headless = std::getenv("FL_HEADLESS");
        if ((headless == nullptr || *headless == '\0') &&
            !detail::sdlAudioDeviceMissing(detail::SdlDirection::Capture)) {
            auto sdl = std::make_unique<SdlSource>(sampleRate);
            if (sdl->open()) return sdl;
        }
        // A request for SDL alone ends here when no device opens; Auto goes on to the WAV source.
        if (config.kind == AudioSourceKind::Sdl) return nullptr;
    }
    // With no path the samples stay empty and the source gives silence; a path that cannot be
    // loaded is a failure, not silence.
    std::vector<int16_t> samples;
    if (!config.wavPath.empty()) {
        auto loaded = loadWav(config.wavPath, sampleRate);
        if (!loaded) return nullptr;
        samples = std::move(*loaded);
    }
    if (!clock) clock = RunLoop::main().clockPtr();
    return std::make_unique<WavSource>(sampleRate, std::move(samples), std::move(clock));
}

}  // namespace platform
