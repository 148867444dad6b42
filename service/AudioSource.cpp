/*
 * Builds one fixed test signal per process and its encoded frames. Speech is synthesized, brought
 * to 16 kHz and padded to whole frames; a tone sweep is appended and the whole is encoded frame by
 * frame. Callers of audioSource() share the one result, which stays unchanged after make().
 */
#include "service/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "liveaudio/client/AudioCodec.h"
#include "liveaudio/client/AudioResample.h"
#include "platform/audio/SpeechSynthesis.h"

namespace service {
namespace {

constexpr int kRate = 16000;
constexpr uint32_t kFrameSamples = 320;
const char* const kSentence = "欢迎收听今天的直播，现在为大家分析一下市场行情。";

// Feeds the resampler blocks of up to 1024 samples and joins its output. Without a resampler the
// result is empty, and the source then consists of the sweep alone.
std::vector<int16_t> to16k(const std::vector<int16_t>& in, int rate) {
    if (rate == kRate || in.empty()) return in;
    const auto from = uint32_t(rate);
    CAudioResample* r = CreateAudioResample(std::min<uint32_t>(from, kRate), from,
                                            std::max<uint32_t>(from, kRate), 1);
    std::vector<int16_t> out;
    if (r == nullptr) return out;
    const int mode = kRate < rate ? 0 : 2;
    for (size_t pos = 0; pos < in.size(); pos += 1024) {
        const auto n = uint32_t(std::min<size_t>(1024, in.size() - pos));
        const int16_t* o = nullptr;
        uint32_t count = 0;
        if (r->Process(in.data() + pos, n, &o, &count, mode) && o != nullptr)
            out.insert(out.end(), o, o + count);
    }
    ReleaseAudioResample(r);
    return out;
}

AudioSource make() {
    AudioSource source;
    int rate = 0;
    std::vector<int16_t> speech = to16k(synthesizeSpeech(kSentence, {"cmn", "zh"}, rate), rate);
    source.pcm16k = speech;
    // Rounds up to whole frames and fills with zeros: 1000 samples give (1000 + 319) / 320 = 4
    // frames, so 1280 samples.
    source.pcm16k.resize((source.pcm16k.size() + kFrameSamples - 1) / kFrameSamples *
                         kFrameSamples);
    source.speechFrames = uint32_t(source.pcm16k.size() / kFrameSamples);
    // 2 s sweep from 200 Hz to 4000 Hz (exponential), amplitude 8000.
    const int sweep = 2 * kRate;
    double phase = 0;
    for (int i = 0; i < sweep; ++i) {
        const double f = 200.0 * std::pow(20.0, double(i) / sweep);
        // Summing the phase sample by sample keeps the wave free of jumps while f rises. The
        // sweep's 32000 samples are exactly 100 frames, so the total stays whole.
        phase += 2 * M_PI * f / kRate;
        source.pcm16k.push_back(int16_t(8000 * std::sin(phase)));
    }
    CAudioEncoder* encoder = CreateAudioEncoder(102, 1);
    for (size_t pos = 0; encoder != nullptr && pos + kFrameSamples <= source.pcm16k.size();
         pos += kFrameSamples) {
        const void* frame = nullptr;
        uint32_t size = 0;
        // The size is in bytes, 640 for 320 samples. A frame the encoder does not deliver is left
        // out.
        if (encoder->PushPcm(source.pcm16k.data() + pos, kFrameSamples * 2) &&
            encoder->PopFrame(&frame, &size)) {
            const auto* b = static_cast<const uint8_t*>(frame);
            source.frames.emplace_back(b, b + size);
        }
    }
    ReleaseAudioEncoder(encoder);
    return source;
}

}  // namespace

std::vector<int16_t> synthesizeSpeech(const std::string& text,
                                      const std::vector<std::string>& voices, int& rate) {
    return platform::synthesizeSpeech(text, platform::SpeechVoice{.voices = voices}, rate);
}

const AudioSource& audioSource() {
    static std::once_flag once;
    static AudioSource source;
    // Threads that come during the first call wait here until the source is complete.
    std::call_once(once, [] { source = make(); });
    return source;
}

}  // namespace service
