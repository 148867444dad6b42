// VoicePlayer: the audio player of the voice service (RecordAndPlayViewController).
// Plays the whole of one decoded voice file (the CAF layout of AmrFileCodec.h: linear
// 16-bit mono PCM) once through the platform's audio output queue, and reports the end
// of playback on the main run loop. Main thread (the queue's own thread only counts
// finished buffers and posts the end to the loop).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Value.h"

class VoicePlayer : public std::enable_shared_from_this<VoicePlayer> {
  public:
    // Called on the main loop when the last sample has been played (not after stop()).
    using FinishCallback = std::function<void(VoicePlayer& player)>;

    // Null when the data is not a decoded voice file: too short, no "caff" header, a
    // "desc" chunk that is not 16-bit mono linear PCM at 8000..48000 Hz, or no "data"
    // chunk.
    [[nodiscard]] static std::shared_ptr<VoicePlayer> create(const platform::Bytes& data);
    ~VoicePlayer();
    VoicePlayer(const VoicePlayer&) = delete;
    VoicePlayer& operator=(const VoicePlayer&) = delete;

    void setFinishCallback(FinishCallback fn) { finish_ = std::move(fn); }
    // Gain 0..1; higher values play at full volume.
    void setVolume(double volume);
    double volume() const { return volume_; }

    // Opens the output queue and queues every sample; false when no output opens.
    [[nodiscard]] bool prepareToPlay();
    // Starts playing (prepares first when needed).
    [[nodiscard]] bool play();
    // Stops at once; no finish callback follows.
    void stop();
    bool isPlaying() const { return playing_; }

    int sampleRate() const { return rate_; }
    const std::vector<int16_t>& samples() const { return samples_; }

    struct Shared;

  private:
    VoicePlayer(int rate, std::vector<int16_t> samples);
    void finished(uint64_t generation);

    int rate_;
    std::vector<int16_t> samples_;
    double volume_ = 1.0;
    bool playing_ = false;
    uint64_t generation_ = 0;
    FinishCallback finish_;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<platform::AudioOutputQueue> queue_;
};
