/*
 * Writes samples from the audio input to a file as raw little-endian 16-bit PCM and measures their
 * peak. Samples reach the file only through drain(), so updateMeters() has to be called regularly
 * while recording; stop() fetches the rest.
 */
#include "core/voice/VoiceRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/foundation/Files.h"

VoiceRecorder::VoiceRecorder(std::string path, int sampleRate)
    : path_(std::move(path)), rate_(sampleRate) {}

VoiceRecorder::~VoiceRecorder() {
    stop();
    // Still open if the recorder was prepared but never started, since stop() then returns early.
    if (file_ != nullptr) std::fclose(file_);
}

bool VoiceRecorder::prepareToRecord() {
    if (recording_) return true;
    if (file_ != nullptr) std::fclose(file_);
    file_ = platform::Files::openForWriting(path_);
    written_ = 0;
    peak_ = kSilence;
    return file_ != nullptr;
}

bool VoiceRecorder::record() {
    if (recording_) return true;
    if (file_ == nullptr && !prepareToRecord()) return false;
    input_ = platform::AudioInput::create(rate_);
    if (!input_ || !input_->start()) {
        input_.reset();
        return false;
    }
    recording_ = true;
    return true;
}

void VoiceRecorder::stop() {
    if (!recording_) return;
    input_->stop();
    // Saves what arrived since the last update, without changing the peak last measured.
    drain(false);
    input_.reset();
    recording_ = false;
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void VoiceRecorder::updateMeters() {
    if (recording_) drain(metering_);
}

double VoiceRecorder::peakPowerForChannel(int channel) const {
    return channel == 0 ? peak_ : kSilence;
}

void VoiceRecorder::drain(bool measure) {
    std::vector<int16_t> samples = input_->read();
    if (samples.empty()) return;
    std::vector<uint8_t> bytes(samples.size() * 2);
    int peak = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        auto v = uint16_t(samples[i]);
        bytes[2 * i] = uint8_t(v);
        bytes[2 * i + 1] = uint8_t(v >> 8);
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    if (file_ != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::fflush(file_);
    }
    written_ += samples.size();
    if (measure) {
        // 32767 is 0 dB, and a peak of 12000 gives about -8.7 dB. The cap is for -32768, whose
        // absolute value is one higher.
        double db = peak == 0 ? kSilence : 20.0 * std::log10(std::min(peak, 32767) / 32767.0);
        peak_ = std::max(db, kSilence);
    }
}
