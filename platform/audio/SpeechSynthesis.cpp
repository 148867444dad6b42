/*
 * Runs espeak-ng synchronously and gathers the samples it hands to a callback into one vector. The
 * lock is held for the whole call, because the library's voice, rate and volume, and gSpeech, are
 * shared by the process.
 */
#include "platform/audio/SpeechSynthesis.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace platform {
namespace {

std::mutex gSpeechMutex;                  // serialises every use of espeak-ng
std::vector<int16_t>* gSpeech = nullptr;  // where the running synthesis collects

int collectSpeech(short* wav, int count, espeak_EVENT*) {
    // espeak-ng passes a null wav at the end of synthesis; returning 0 lets it continue.
    if (wav != nullptr && count > 0) gSpeech->insert(gSpeech->end(), wav, wav + count);
    return 0;
}

}  // namespace

std::vector<int16_t> synthesizeSpeech(const std::string& text, const SpeechVoice& voice,
                                      int& rate) {
    std::lock_guard lock(gSpeechMutex);
    // Never terminated: the library stays up for the process's later users.
    static const int initialised = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    // Argument 0 asks for the default rather than the current value, so a voice that sets no speed
    // does not inherit an earlier call's.
    static const int defaultRate = espeak_GetParameter(espeakRATE, 0);
    static const int defaultVolume = espeak_GetParameter(espeakVOLUME, 0);
    // The sample rate in Hz, or a negative error; as the result is static, a failed start lasts
    // for the process.
    rate = initialised;
    std::vector<int16_t> speech;
    if (rate <= 0) return speech;
    for (const std::string& name : voice.voices)
        if (espeak_SetVoiceByName(name.c_str()) == EE_OK) break;
    (void)espeak_SetParameter(espeakRATE,
                              voice.wordsPerMinute > 0 ? voice.wordsPerMinute : defaultRate, 0);
    (void)espeak_SetParameter(espeakVOLUME, voice.volume > 0 ? voice.volume : defaultVolume, 0);
    gSpeech = &speech;
    espeak_SetSynthCallback(collectSpeech);
    (void)espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                       nullptr, nullptr);
    (void)espeak_Synchronize();
    gSpeech = nullptr;
    return speech;
}

}  // namespace platform
