// AudioInput: the platform's audio capture as 16-bit signed mono PCM. The voice
// recorder creates one per recording, starts it and takes what was captured with read().
//
// Sources: SDL2 capture when a capture device opens (and FL_HEADLESS is not set), else a
// WAV-file source. The WAV source hands out the file's samples (converted to the asked
// rate, mono) as the given clock moves - one second of samples per second of clock time,
// silence after the file's end - so a test on a virtual clock records exactly what it
// advances. Create, start, read, stop: main thread (SDL's capture callback only fills a
// buffer under a lock).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

enum class AudioSourceKind {
    Auto,  // SDL2 when a capture device opens, else the WAV source
    Sdl,   // SDL2 only (fails without a device)
    Wav,   // the WAV file source
};

struct AudioInputConfig {
    AudioSourceKind kind = AudioSourceKind::Auto;
    std::string wavPath;  // WAV source: the file to "hear" ("": silence)
};

class AudioInput {
  public:
    // The configuration that create() uses when given none (process-wide; tests set it).
    static void setDefaultConfig(const AudioInputConfig& config);
    static AudioInputConfig defaultConfig();

    // Null when the source cannot open (rate outside 8000..48000, no SDL device for kind
    // Sdl, a WAV file that is missing or not a WAV file). The WAV source reads time from
    // clock (the main run loop's clock when none).
    [[nodiscard]] static std::unique_ptr<AudioInput> create(int sampleRate);
    [[nodiscard]] static std::unique_ptr<AudioInput> create(int sampleRate,
                                                            const AudioInputConfig& config,
                                                            std::shared_ptr<Clock> clock = nullptr);
    virtual ~AudioInput() = default;  // stops

    // Starts capturing (again after stop(): from where the source is now).
    virtual bool start() = 0;
    // Stops capturing; samples captured before stay readable.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // The samples captured since the last read (WAV source: up to the clock's now).
    virtual std::vector<int16_t> read() = 0;

    virtual int sampleRate() const = 0;
    virtual AudioSourceKind kind() const = 0;
};

}  // namespace platform
