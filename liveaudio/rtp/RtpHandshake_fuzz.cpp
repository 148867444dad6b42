// Fuzzes the handshake frames of the live-audio TCP link and what follows them:
// frame A as the server's listener checks it (as received, and with a well-formed
// frame header so the checks behind it run), the info record it carries, the
// type-10 accept frame as the secure client reads it (cipher mode, key size, the
// server's public value, the agreed key), and a data payload deciphered with it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpBlowfish.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpHandshake.h"
#include "liveaudio/rtp/RtpPacket.h"
#include "liveaudio/rtp/RtpSession.h"

namespace {

// The input's bytes behind a frame header of that length (zeros when short).
std::vector<uint8_t> frameOf(const uint8_t* data, size_t size, uint16_t length) {
    std::vector<uint8_t> frame(length + 8u, 0);
    std::memcpy(frame.data() + 8, data, std::min(size, size_t(length)));
    frame[6] = uint8_t(length >> 8);
    frame[7] = uint8_t(length);
    frame[8] = 0x80;
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRtpKeyAgreement* agreement = CRtpKeyAgreement::Create();
    const uint32_t nonce = 123456789;

    // Exact-size copy, so any read past the bytes is caught.
    const std::vector<uint8_t> raw(data, data + size);
    RtpSessionInfo info{};
    (void)RtpCheckFrameA(raw.data(), raw.size(), "password", nonce, info);
    std::vector<uint8_t> a = frameOf(data, size, kRtpFrameALength);
    (void)RtpCheckFrameA(a.data(), a.size(), "password", nonce, info);
    if (size >= 4 + kRtpSessionInfoSize) {
        RtpSessionInfo wire{};
        RtpSessionInfoFromWire(data + 4, wire);
    }

    // The accept frame of a secure link.
    std::vector<uint8_t> accept = frameOf(data, size, kRtpAcceptLength);
    if (!IsValidRtpFrame(accept.data(), accept.size())) __builtin_trap();
    uint8_t* payload = accept.data() + 20;
    RtpHandshakeCipher().Decipher(payload, kRtpFrameBPayload);
    const uint8_t mode = payload[0] & 1;
    const uint8_t keySize = payload[1];
    if (agreement == nullptr || (keySize != 16 && keySize != 32 && keySize != 64)) return 0;
    uint8_t shared[CRtpKeyAgreement::kValueSize];
    size_t sharedSize = 0;
    if (!agreement->ComputeShared(payload + 4, shared, sharedSize)) return 0;
    if (sharedSize > sizeof(shared)) __builtin_trap();
    uint8_t material[64];
    RtpKeyMaterial(shared, sharedSize, material);
    CRtpBlowfish cipher;
    if (!cipher.SetKey(material, keySize)) return 0;
    // The rest of the input as an enciphered data payload.
    if (size > kRtpFrameBPayload) {
        std::vector<uint8_t> rest(data + kRtpFrameBPayload, data + size);
        RtpPayloadDecipher(cipher, rest.data(), rest.size(), mode);
    }
    return 0;
}
