// AudioOutput: the platform's audio output queue for 16-bit signed mono PCM. The
// live-audio player creates one, allocates its buffers, enqueues PCM and gets each
// buffer back through a callback on the queue's own thread once it has been played.
//
// Sinks: SDL2 audio when a device is available (and not headless), else a WAV file
// sink. The WAV sink plays in real time (paced by the wall clock, optionally faster),
// unpaced (a buffer is done as soon as it is written) or on a manual clock (a test
// calls play()). It counts underruns: times the queue ran dry while started.
// Create, enqueue, start, stop: any thread; the callback never runs under a lock of
// the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioBuffer {
    std::vector<uint8_t> data;  // capacity given at allocation
    uint32_t byteCount = 0;     // bytes to play
};

enum class AudioSinkKind {
    Auto,        // SDL2 when a device opens, else a paced WAV sink
    Sdl,         // SDL2 only (fails without a device)
    WavPaced,    // WAV file written in real time (times `speed`)
    WavUnpaced,  // WAV file, every buffer done at once
    WavManual,   // WAV file, played only by play()
};

struct AudioOutputConfig {
    AudioSinkKind kind = AudioSinkKind::Auto;
    std::string wavPath;   // "" writes no file (PCM is still captured in memory when asked)
    double speed = 1.0;    // WavPaced: 2.0 plays twice as fast as real time
    bool capture = false;  // keep every played sample in memory (captured())
    // SDL: samples the device takes at a time (its thread wakes once for each); 0: 20 ms.
    // A player that queues larger buffers lets the device take larger periods.
    uint32_t periodSamples = 0;
};

class AudioOutputQueue {
  public:
    using Callback = std::function<void(AudioOutputQueue* queue, AudioBuffer* buffer)>;

    // The configuration that create() uses when given none (process-wide; tests set it).
    static void setDefaultConfig(const AudioOutputConfig& config);
    static AudioOutputConfig defaultConfig();

    // Null when the sink cannot open (bad rate, no SDL device for kind Sdl, unwritable file).
    [[nodiscard]] static std::unique_ptr<AudioOutputQueue> create(int sampleRate, Callback done);
    [[nodiscard]] static std::unique_ptr<AudioOutputQueue> create(int sampleRate, Callback done,
                                                                  const AudioOutputConfig& config);
    virtual ~AudioOutputQueue() = default;  // disposes: stops, frees every buffer

    // A buffer owned by the queue until it is disposed.
    virtual AudioBuffer* allocateBuffer(uint32_t capacity) = 0;
    // Queues a buffer of this queue for playing; false for a foreign buffer or bad count.
    virtual bool enqueue(AudioBuffer* buffer) = 0;
    virtual bool start() = 0;
    // Drops queued buffers without playing them (no callback for them).
    virtual void flush() = 0;
    // Stops playing; no callback follows once it returns.
    virtual void stop() = 0;

    // Manual clock: plays up to `ms` of queued audio now and returns the buffers that
    // finished on the calling thread. Does nothing for other sinks.
    virtual void play(uint32_t ms) = 0;

    virtual int sampleRate() const = 0;
    virtual AudioSinkKind kind() const = 0;
    virtual uint64_t underruns() const = 0;
    virtual uint64_t playedSamples() const = 0;
    // Every played sample (when capture was asked).
    virtual std::vector<int16_t> captured() const = 0;
};

// Statistics of the queues that were disposed and the last one still open (tests that
// reach the queue only through a player).
struct AudioOutputTotals {
    uint64_t queues = 0;
    uint64_t underruns = 0;
    uint64_t playedSamples = 0;
    std::vector<int16_t> captured;
};
AudioOutputTotals audioOutputTotals();
void resetAudioOutputTotals();

}  // namespace platform
