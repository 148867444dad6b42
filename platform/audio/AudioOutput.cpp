/*
 * Plays 16-bit mono PCM from a queue of caller-filled buffers and hands used buffers back through
 * a callback. One sink is pulled by SDL's audio callback; the other writes to a WAV file, or to
 * none, driven by its own thread or by calls to play(). Callers allocate, fill and enqueue
 * buffers, start the queue and refill from the callback, which runs with no lock held so that it
 * may enqueue again. stop() is final: a stopped queue takes no more buffers and does not start
 * again.
 */
#include "platform/audio/AudioOutput.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/audio/SdlAudio.h"
#include "platform/foundation/Files.h"

namespace platform {
namespace {

std::mutex gConfigMutex;
AudioOutputConfig gConfig;

std::mutex gTotalsMutex;
AudioOutputTotals gTotals;

// Called with a queue's mutex_ held, so nothing may take a queue's mutex_ while it holds
// gTotalsMutex. An underrun comes in with no samples and a count of 0.
void addTotals(uint64_t underruns, const int16_t* samples, size_t count, bool capture) {
    std::lock_guard lock(gTotalsMutex);
    gTotals.underruns += underruns;
    gTotals.playedSamples += count;
    if (capture && samples != nullptr)
        gTotals.captured.insert(gTotals.captured.end(), samples, samples + count);
}

bool validRate(int rate) {
    return rate >= 8000 && rate <= 48000;
}

// A 44-byte RIFF/WAVE header for 16-bit mono PCM; sizes patched when the file closes.
void writeWavHeader(FILE* file, int rate, uint32_t dataBytes) {
    auto le32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    };
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // Written once with 0 bytes to reserve the space and again with the real size. One second at
    // 16000 Hz is 32000 data bytes, which puts 32036 at offset 4 and 32000 at both offset 28
    // (bytes per second) and offset 40.
    le32(h + 4, 36 + dataBytes);
    le32(h + 24, uint32_t(rate));
    le32(h + 28, uint32_t(rate) * 2);
    le32(h + 40, dataBytes);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file);
    std::fseek(file, 0, SEEK_END);
}

// Shared state of both sink families: buffers, queue, statistics.
class QueueBase : public AudioOutputQueue {
  public:
    QueueBase(int rate, Callback done, const AudioOutputConfig& config)
        : rate_(rate), done_(std::move(done)), config_(config) {
        std::lock_guard lock(gTotalsMutex);
        ++gTotals.queues;
    }

    // The queue owns the buffer until the queue is destroyed. Its address stays the same as more
    // are allocated, because the vector holds pointers. A capacity of 0 gives null.
    AudioBuffer* allocateBuffer(uint32_t capacity) override {
        if (capacity == 0) return nullptr;
        std::lock_guard lock(mutex_);
        auto buffer = std::make_unique<AudioBuffer>();
        buffer->data.resize(capacity);
        buffers_.push_back(std::move(buffer));
        return buffers_.back().get();
    }

    bool enqueue(AudioBuffer* buffer) override {
        std::lock_guard lock(mutex_);
        // owns() is tested first, so a null or foreign pointer is refused before it is read. An
        // odd byte count would split a sample.
        if (!owns(buffer) || buffer->byteCount == 0 || buffer->byteCount > buffer->data.size() ||
            buffer->byteCount % 2 != 0 || stopped_)
            return false;
        // Only a sink that ran dry waits for a buffer: one playing waits for its clock, and
        // waking it for nothing would cost a wake-up a period.
        const bool wasEmpty = queued_.empty();
        queued_.push_back(buffer);
        if (wasEmpty) cv_.notify_all();
        return true;
    }

    // Dropped buffers get no callback, except one that a WAV sink's thread is already waiting out:
    // it finishes the wait and reports that buffer.
    void flush() override {
        std::lock_guard lock(mutex_);
        queued_.clear();
        offset_ = 0;
    }

    int sampleRate() const override { return rate_; }
    // An SDL sink reports the kind it was asked for, so Auto here means that a device opened;
    // makeWav() turns Auto into WavPaced before it builds its queue.
    AudioSinkKind kind() const override { return config_.kind; }
    uint64_t underruns() const override {
        std::lock_guard lock(mutex_);
        return underruns_;
    }
    uint64_t playedSamples() const override {
        std::lock_guard lock(mutex_);
        return played_;
    }
    std::vector<int16_t> captured() const override {
        std::lock_guard lock(mutex_);
        return captured_;
    }

  protected:
    bool owns(const AudioBuffer* buffer) const {
        for (const auto& b : buffers_)
            if (b.get() == buffer) return true;
        return false;
    }
    // Records played samples; mutex held.
    void recordPlayed(const int16_t* samples, size_t count) {
        played_ += count;
        if (config_.capture) captured_.insert(captured_.end(), samples, samples + count);
        addTotals(0, samples, count, config_.capture);
    }
    void recordUnderrun() {
        ++underruns_;
        addTotals(1, nullptr, 0, false);
    }

    const int rate_;
    const Callback done_;
    const AudioOutputConfig config_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::unique_ptr<AudioBuffer>> buffers_;
    std::deque<AudioBuffer*> queued_;
    uint32_t offset_ = 0;  // bytes of the front buffer already played (SDL, manual)
    bool started_ = false;
    bool stopped_ = false;
    bool dry_ = false;  // an underrun was counted and no buffer came since
    uint64_t underruns_ = 0;
    uint64_t played_ = 0;
    std::vector<int16_t> captured_;
};

class WavQueue final : public QueueBase {
  public:
    WavQueue(int rate, Callback done, const AudioOutputConfig& config, FILE* file)
        : QueueBase(rate, std::move(done), config), file_(file) {
        if (file_ != nullptr) writeWavHeader(file_, rate_, 0);
    }
    ~WavQueue() override {
        stop();
        if (file_ != nullptr) {
            writeWavHeader(file_, rate_, dataBytes_);
            std::fclose(file_);
        }
    }

    bool start() override {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        if (started_) return true;
        started_ = true;
        // The manual kind gets no thread: play() does the work on its caller's thread.
        if (config_.kind != AudioSinkKind::WavManual) thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            queued_.clear();
            cv_.notify_all();
        }
        // A callback may call stop() on the playing thread, which cannot join itself; a later
        // stop() from another thread, such as the destructor's, joins it then.
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

    void play(uint32_t ms) override {
        if (config_.kind != AudioSinkKind::WavManual) return;
        std::vector<AudioBuffer*> finished;
        {
            std::lock_guard lock(mutex_);
            if (!started_ || stopped_) return;
            // Whole samples first, then bytes, so the count stays even: 5 ms at 11025 Hz is 55
            // samples and 110 bytes.
            uint64_t want = uint64_t(ms) * uint64_t(rate_) / 1000 * 2;
            while (want > 0) {
                // Running dry ends the call and drops the time left. With two buffers of 20 ms
                // queued, play(50) plays 40 ms and counts one underrun; play(40) counts none, as
                // want reaches 0 first. Once an underrun is counted, further calls add none until
                // a buffer comes.
                if (queued_.empty()) {
                    if (!dry_) recordUnderrun();
                    dry_ = true;
                    break;
                }
                dry_ = false;
                AudioBuffer* front = queued_.front();
                uint32_t take = uint32_t(std::min<uint64_t>(want, front->byteCount - offset_));
                take &= ~1u;
                if (take == 0) take = 2;
                writePcm(front->data.data() + offset_, take);
                offset_ += take;
                want -= std::min<uint64_t>(want, take);
                if (offset_ >= front->byteCount) {
                    queued_.pop_front();
                    offset_ = 0;
                    finished.push_back(front);
                }
            }
        }
        // Called after the lock is gone, because done_ may enqueue and mutex_ is not recursive.
        // What it enqueues is played by the next play(), not this one.
        for (AudioBuffer* b : finished) done_(this, b);
    }

  private:
    void writePcm(const uint8_t* bytes, uint32_t count) {
        if (file_ != nullptr) std::fwrite(bytes, 1, count, file_);
        dataBytes_ += count;
        std::vector<int16_t> samples(count / 2);
        std::memcpy(samples.data(), bytes, samples.size() * 2);
        recordPlayed(samples.data(), samples.size());
    }

    void run() {
        (void)pthread_setname_np(pthread_self(), "audio-out");
        using Clock = std::chrono::steady_clock;
        const bool paced = config_.kind == AudioSinkKind::WavPaced;
        const double speed = config_.speed > 0 ? config_.speed : 1.0;
        // Time is kept as a schedule: each buffer moves the deadline by its own length, so a late
        // wake-up shortens the next wait and delays do not add up. 3200 bytes at 16000 Hz are 0.1
        // s, or 0.05 s at speed 2.
        Clock::time_point deadline = Clock::now();
        std::unique_lock lock(mutex_);
        bool playedAny = false;
        while (!stopped_) {
            if (queued_.empty()) {
                cv_.wait(lock, [this] { return stopped_ || !queued_.empty(); });
                // After a gap the schedule starts again from now; otherwise the next buffers would
                // rush through to make up for the idle time.
                deadline = std::max(deadline, Clock::now());
                continue;
            }
            AudioBuffer* buffer = queued_.front();
            writePcm(buffer->data.data(), buffer->byteCount);
            playedAny = true;
            if (paced) {
                auto span = std::chrono::duration<double>(double(buffer->byteCount / 2) /
                                                          double(rate_) / speed);
                deadline += std::chrono::duration_cast<Clock::duration>(span);
                cv_.wait_until(lock, deadline, [this] { return stopped_; });
                // A stop during the wait ends the loop with no callback for this buffer.
                if (stopped_) break;
            }
            // The wait gave up the lock, so a flush() may have removed the buffer already.
            if (!queued_.empty() && queued_.front() == buffer) queued_.pop_front();
            // The device runs dry when nothing follows the buffer just played.
            if (queued_.empty() && playedAny && paced) {
                // done_ has not run yet, so a player that keeps just one buffer in the queue
                // counts an underrun for each buffer.
                recordUnderrun();
            }
            lock.unlock();
            done_(this, buffer);
            lock.lock();
        }
    }

    FILE* file_;
    uint32_t dataBytes_ = 0;
    std::thread thread_;
};

class SdlQueue final : public QueueBase {
  public:
    SdlQueue(int rate, Callback done, const AudioOutputConfig& config)
        : QueueBase(rate, std::move(done), config), pacer_(rate) {}
    ~SdlQueue() override {
        stop();
        detail::closeSdlAudioDevice(device_);
    }

    bool open() {
        // The default period is 320 samples at 16000 Hz and 960 at 48000 Hz. A larger one asked
        // for is capped at 32768, which fits SDL's 16-bit field.
        SDL_AudioSpec want{};
        want.freq = rate_;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        // The device's thread wakes once a period: 20 ms unless the player asks for more.
        want.samples = uint16_t(std::min<uint32_t>(
            config_.periodSamples != 0 ? config_.periodSamples : uint32_t(rate_ / 50), 32768));
        want.callback = &SdlQueue::fill;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = detail::openSdlAudioDevice(detail::SdlDirection::Output, want, &have);
        return device_ != 0;
    }

    bool start() override {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
        started_ = true;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void stop() override {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
            queued_.clear();
        }
        cv_.notify_all();  // a callback held by the pacer returns at once
        if (device_ == 0) return;
        // Waits for a running fill callback; none follows.
        SDL_PauseAudioDevice(device_, 1);
        SDL_LockAudioDevice(device_);
        SDL_UnlockAudioDevice(device_);
    }
    void play(uint32_t) override {}

  private:
    static void fill(void* user, Uint8* stream, int len) {
        static_cast<SdlQueue*>(user)->fillStream(stream, uint32_t(len));
    }
    // Fills one period from as many buffers as it takes. With 640 bytes wanted, 400 left in the
    // front buffer and 1000 in the next, it copies 400, then 240, and leaves offset_ at 240.
    void fillStream(Uint8* stream, uint32_t len) {
        std::vector<AudioBuffer*> finished;
        {
            std::lock_guard lock(mutex_);
            uint32_t pos = 0;
            while (pos < len && !queued_.empty() && !stopped_) {
                dry_ = false;
                AudioBuffer* front = queued_.front();
                uint32_t take = std::min(len - pos, front->byteCount - offset_);
                std::memcpy(stream + pos, front->data.data() + offset_, take);
                recordPlayed(reinterpret_cast<const int16_t*>(front->data.data() + offset_),
                             take / 2);
                pos += take;
                offset_ += take;
                if (offset_ >= front->byteCount) {
                    queued_.pop_front();
                    offset_ = 0;
                    finished.push_back(front);
                }
            }
            if (pos < len) {
                std::memset(stream + pos, 0, len - pos);
                // Silence before the first sample is no underrun, and dry_ keeps a gap of several
                // periods to a single count.
                if (started_ && played_ > 0 && !dry_) recordUnderrun();
                dry_ = true;
            }
            if (stopped_) finished.clear();
        }
        // Runs on SDL's audio thread without mutex_, so the callback may enqueue; what it adds is
        // heard in the next period at the earliest.
        for (AudioBuffer* b : finished) done_(this, b);
        // A device that never blocks comes straight back: hold it to the audio's rate.
        std::unique_lock lock(mutex_);
        if (!stopped_) pacer_.pace(len / 2, lock, cv_, [this] { return stopped_; });
    }

    SDL_AudioDeviceID device_ = 0;
    detail::RealTimePacer pacer_;
};

std::unique_ptr<AudioOutputQueue> makeWav(int rate, AudioOutputQueue::Callback done,
                                          AudioOutputConfig config) {
    if (config.kind == AudioSinkKind::Auto || config.kind == AudioSinkKind::Sdl)
        config.kind = AudioSinkKind::WavPaced;
    FILE* file = nullptr;
    if (!config.wavPath.empty()) {
        file = Files::openForWriting(config.wavPath);
        if (file == nullptr) return nullptr;
    }
    return std::make_unique<WavQueue>(rate, std::move(done), config, file);
}

}  // namespace

void AudioOutputQueue::setDefaultConfig(const AudioOutputConfig& config) {
    std::lock_guard lock(gConfigMutex);
    gConfig = config;
}

AudioOutputConfig AudioOutputQueue::defaultConfig() {
    std::lock_guard lock(gConfigMutex);
    return gConfig;
}

std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(int sampleRate, Callback done) {
    return create(sampleRate, std::move(done), defaultConfig());
}

std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(int sampleRate, Callback done,
                                                           const AudioOutputConfig& config) {
    if (!validRate(sampleRate) || !done) return nullptr;
    if (config.kind == AudioSinkKind::Auto || config.kind == AudioSinkKind::Sdl) {
        const char* headless = std::getenv("FL_HEADLESS");
        if ((headless == nullptr || *headless == '\0') &&
            !detail::sdlAudioDeviceMissing(detail::SdlDirection::Output)) {
            // done is copied, not moved, since the WAV sink below needs it when the device does
            // not open.
            auto sdl = std::make_unique<SdlQueue>(sampleRate, done, config);
            if (sdl->open()) return sdl;
        }
        if (config.kind == AudioSinkKind::Sdl) return nullptr;
    }
    return makeWav(sampleRate, std::move(done), config);
}

AudioOutputTotals audioOutputTotals() {
    std::lock_guard lock(gTotalsMutex);
    return gTotals;
}

// Queues that are still alive go on adding to the cleared totals; their own counters are not
// touched.
void resetAudioOutputTotals() {
    std::lock_guard lock(gTotalsMutex);
    gTotals = {};
}

}  // namespace platform
