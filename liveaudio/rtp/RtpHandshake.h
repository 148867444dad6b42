// Frames of the live-audio TCP handshake, shared by the client sessions, the
// server sessions and the server's listener.
//
// Challenge (server -> client), length field 20, payload:
//   offset size
//   0      4    not examined
//   4      4    nonce, big-endian
// Frame A (client -> server), length field 216, payload of 204 bytes, enciphered
// whole with the handshake cipher (the random bytes enciphered once before):
//   0 4 zero | 4 116 info record (RtpSessionInfoToWire; proof at 36) |
//   120 64 random bytes | 184 20 HMAC-SHA1(handshake key, random bytes)
// Frame B (client -> server), length field 144, payload of 132 bytes: zero for
// type 7; for type 9, enciphered: 0 mode | 1 key size | 2 2 zero | 4 128 public
// value. Accept (server -> client), length field 144: zero for type 8; for type
// 10 the same layout as type 9's frame B with the server's values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/rtp/RtpBlowfish.h"
#include "liveaudio/rtp/RtpSession.h"

constexpr uint16_t kRtpChallengeLength = 20;
constexpr uint16_t kRtpFrameALength = 216;
constexpr uint16_t kRtpAcceptLength = 144;
constexpr size_t kRtpFrameAPayload = 204;
constexpr size_t kRtpFrameBPayload = 132;
constexpr size_t kRtpAnswerSize = 376;  // frames A and B on the wire

// The Blowfish cipher keyed with the handshake key of the build settings.
const CRtpBlowfish& RtpHandshakeCipher();

// Writes the 28-byte challenge frame carrying the nonce.
void RtpBuildChallenge(uint32_t nonce, uint8_t out[28]);

// Builds frame A's enciphered 204-byte payload from the info (whose proof is
// already written). False when no random bytes could be had.
[[nodiscard]] bool RtpBuildFrameAPayload(const RtpSessionInfo& info,
                                         uint8_t payload[kRtpFrameAPayload]);

// Checks a received frame A (224 bytes, frame header first) against the
// password and the nonce: valid frame, HMAC of the random bytes, proof, a client
// session type of 7 or 9. Fills the client's info record on success.
[[nodiscard]] bool RtpCheckFrameA(const uint8_t* frame, size_t size, const char* password,
                                  uint32_t nonce, RtpSessionInfo& clientInfo);
