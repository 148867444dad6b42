/*
 * Builds the challenge and the client's frame A payload, and checks a received frame A. Both
 * directions share one cipher, keyed on first use. The check undoes the building steps in reverse
 * order, then compares the MAC and the password proof before it fills in the session info.
 */
#include "liveaudio/rtp/RtpHandshake.h"

#include <cstring>

#include "BuildSettings.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpPacket.h"

const CRtpBlowfish& RtpHandshakeCipher() {
    static const CRtpBlowfish* cipher = [] {
        auto* c = new CRtpBlowfish;
        const char* key = FL_LIVEAUDIO_HANDSHAKE_KEY;
        size_t n = std::strlen(key);
        // SetKey refuses more than 64 bytes, so a longer key is cut for the cipher; the HMAC calls
        // still use its full text.
        if (n > CRtpBlowfish::kMaxKeySize) n = CRtpBlowfish::kMaxKeySize;
        // An empty key leaves the cipher unkeyed: nothing matches a peer then.
        (void)c->SetKey(key, n);
        return c;
    }();
    return *cipher;
}

void RtpBuildChallenge(uint32_t nonce, uint8_t out[28]) {
    std::memset(out, 0, 28);
    out[7] = kRtpChallengeLength;
    out[8] = 0x80;
    // The nonce goes out big-endian: 0x01020304 becomes 1, 2, 3, 4.
    out[24] = uint8_t(nonce >> 24);
    out[25] = uint8_t(nonce >> 16);
    out[26] = uint8_t(nonce >> 8);
    out[27] = uint8_t(nonce);
}

bool RtpBuildFrameAPayload(const RtpSessionInfo& info, uint8_t payload[kRtpFrameAPayload]) {
    std::memset(payload, 0, kRtpFrameAPayload);
    RtpSessionInfoToWire(info, payload + 4);
    uint8_t* random = payload + 120;
    if (!RtpRandomBytes(random, 64)) return false;
    const char* key = FL_LIVEAUDIO_HANDSHAKE_KEY;
    // The MAC covers the plain random bytes, so it must be computed before they are enciphered.
    RtpHmacSha1(key, std::strlen(key), random, 64, payload + 184);
    const CRtpBlowfish& cipher = RtpHandshakeCipher();
    // The random bytes are enciphered twice, alone and then with the whole payload. Offset 120 is
    // a multiple of 8, so both passes use the same block boundaries.
    cipher.Encipher(random, 64);
    cipher.Encipher(payload, kRtpFrameAPayload);
    return true;
}

bool RtpCheckFrameA(const uint8_t* frame, size_t size, const char* password, uint32_t nonce,
                    RtpSessionInfo& clientInfo) {
    if (size != kRtpFrameALength + 8u || !IsValidRtpFrame(frame, size)) return false;
    uint8_t payload[kRtpFrameAPayload];
    // Works on a copy, so the caller's frame stays unchanged.
    std::memcpy(payload, frame + 20, sizeof(payload));
    const CRtpBlowfish& cipher = RtpHandshakeCipher();
    // The outer layer comes off first, then the inner one over the random bytes.
    cipher.Decipher(payload, sizeof(payload));
    cipher.Decipher(payload + 120, 64);
    uint8_t mac[20];
    const char* key = FL_LIVEAUDIO_HANDSHAKE_KEY;
    RtpHmacSha1(key, std::strlen(key), payload + 120, 64, mac);
    uint8_t proof[20];
    RtpPasswordProof(password, nonce, proof);
    // Compare every byte whatever the outcome.
    uint8_t diff = 0;
    for (int i = 0; i < 20; ++i) diff |= uint8_t(mac[i] ^ payload[184 + i]);
    for (int i = 0; i < 20; ++i) diff |= uint8_t(proof[i] ^ payload[36 + i]);
    if (diff != 0) return false;
    // Reached only with a matching MAC and proof. A session type other than the two below still
    // returns false, with clientInfo already filled.
    RtpSessionInfoFromWire(payload + 4, clientInfo);
    return clientInfo.sessionType == RTP_ST_TCPCLIENT_EX ||
           clientInfo.sessionType == RTP_ST_SSLCLIENT_EX;
}
