// VoiceRecorder: the audio recorder of the voice service (RecordAndPlayViewController).
// Captures mono 16-bit PCM from the platform's audio input into a file - raw
// little-endian samples, no header - and meters the level of what it captured. Samples
// move from the input to the file whenever the meters are updated and when recording
// stops. Main thread.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/audio/AudioInput.h"

class VoiceRecorder {
  public:
    // Peak power when nothing was heard yet, in decibels.
    static constexpr double kSilence = -160.0;

    VoiceRecorder(std::string path, int sampleRate);
    ~VoiceRecorder();
    VoiceRecorder(const VoiceRecorder&) = delete;
    VoiceRecorder& operator=(const VoiceRecorder&) = delete;

    const std::string& path() const { return path_; }
    int sampleRate() const { return rate_; }
    void setMeteringEnabled(bool on) { metering_ = on; }
    bool isMeteringEnabled() const { return metering_; }

    // Creates (or empties) the file; false when it cannot be written.
    [[nodiscard]] bool prepareToRecord();
    // Opens the audio input (prepares first when needed) and starts capturing; false
    // when the file or the input cannot be opened.
    [[nodiscard]] bool record();
    // Moves the rest of the capture into the file, closes it and the input.
    void stop();
    bool isRecording() const { return recording_; }

    // Moves the captured samples into the file and, when metering, measures their peak.
    void updateMeters();
    // The peak of the samples of the last update that brought any, in decibels
    // (20·log10(peak / 32767), at least kSilence); channel 0 only.
    double peakPowerForChannel(int channel) const;
    // Samples written to the file since prepareToRecord.
    uint64_t recordedSamples() const { return written_; }

  private:
    void drain(bool measure);

    std::string path_;
    int rate_;
    bool metering_ = false;
    bool recording_ = false;
    FILE* file_ = nullptr;
    std::unique_ptr<platform::AudioInput> input_;
    double peak_ = kSilence;
    uint64_t written_ = 0;
};
