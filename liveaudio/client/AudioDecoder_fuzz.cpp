// Fuzzes every speech decoder of the live-audio client with hostile payloads, made
// by payload type as the live client makes them: G.711 mu-law and A-law, G.723.1,
// G.722, G.729 Annex A and G.722.1 at 24, 32 and 16 kbit/s.
//
// Input: byte 0 picks the decoder (modulo 8); then frames, each a length byte L and
// L + 1 bytes of payload (the last one cut short by the input's end), decoded in
// order on the one decoder, as the packets of one stream are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "liveaudio/client/AudioCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr uint8_t kTypes[8] = {0, 8, 4, 9, 18, 101, 102, 103};
    if (size == 0) return 0;
    CAudioDecoder* decoder = CreateAudioDecoder(kTypes[data[0] % 8]);
    if (decoder == nullptr) __builtin_trap();
    size_t at = 1;
    while (at < size) {
        size_t n = size_t(data[at]) + 1;
        ++at;
        if (n > size - at) n = size - at;
        // An exact-size copy, so any read past the payload is caught.
        const std::vector<uint8_t> frame(data + at, data + at + n);
        at += n;
        const void* pcm = nullptr;
        uint32_t bytes = 0;
        if (decoder->Decode(frame.data(), uint32_t(frame.size()), &pcm, &bytes)) {
            if (pcm == nullptr || bytes == 0 || bytes > CAudioDecoder::kOutputBytes)
                __builtin_trap();
            const auto* s = static_cast<const uint8_t*>(pcm);
            uint32_t sum = 0;
            for (uint32_t i = 0; i < bytes; ++i) sum += s[i];  // all of it was written
            (void)sum;
        }
    }
    ReleaseAudioDecoder(decoder);
    return 0;
}
