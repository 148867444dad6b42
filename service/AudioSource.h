// The fixed source of the stand-in's live-audio broadcast: a spoken Chinese sentence
// (espeak-ng, resampled to 16 kHz) followed by a tone sweep, as 16 kHz PCM and as the
// G.722.1 frames at 32 kbit/s that the audio server streams (one per 20 ms packet).
// Made once per process on first use; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace service {

struct AudioSource {
    std::vector<int16_t> pcm16k;               // 320 samples per frame, whole frames
    std::vector<std::vector<uint8_t>> frames;  // 80 bytes each
    uint32_t speechFrames = 0;                 // frames of the sentence; the sweep follows
};

const AudioSource& audioSource();

// Speech from espeak-ng at the library's own rate (set in rate), in the first of the
// voices that espeak-ng knows (else its default one); empty when espeak-ng cannot start.
// Made by platform::synthesizeSpeech, through which every user of espeak-ng in a process
// goes. Any thread.
std::vector<int16_t> synthesizeSpeech(const std::string& text,
                                      const std::vector<std::string>& voices, int& rate);

}  // namespace service
