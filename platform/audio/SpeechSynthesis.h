// SpeechSynthesis: text to 16-bit mono PCM with espeak-ng. espeak-ng is one library state per
// process: it is initialised once (a second initialisation re-creates a lock that its own
// thread may hold) and every synthesis is serialised here, so every user of espeak-ng in a
// process goes through this function. Blocking; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SpeechVoice {
    std::vector<std::string> voices;  // the first that espeak-ng knows is used, else its default
    int wordsPerMinute = 0;           // 0: the library's default
    int volume = 0;                   // 0..200 (100 normal); 0: the library's default
};

// Speech at the library's own sample rate (set in rate); empty when espeak-ng cannot start.
std::vector<int16_t> synthesizeSpeech(const std::string& text, const SpeechVoice& voice, int& rate);

}  // namespace platform
