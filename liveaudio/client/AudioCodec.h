// Audio codec layer of the live-audio client: the codec-type table (types 1 to
// 8), and one encoder and one decoder interface over the speech codecs, made by
// payload-type number. The live client decodes every received frame with a
// CAudioDecoder and (send path) encodes captured PCM with a CAudioEncoder.
// No locking: each object is used under the live client's mutex.
//
// codec type | codec              | payload type | rate  | time-stamp step per frame
// 1          | G.711 mu-law       | 0            | 8000  | 160
// 2          | G.711 A-law        | 8            | 8000  | 160
// 3          | G.723.1            | 4            | 8000  | 240
// 4          | G.729 Annex A      | 18           | 8000  | 160
// 5          | G.722 (64 kbit/s)  | 9            | 16000 | 160 (counts at 8000 Hz)
// 6          | G.722.1 32 kbit/s  | 102          | 16000 | 320
// 7          | G.722.1 24 kbit/s  | 101          | 16000 | 320
// 8          | G.722.1 16 kbit/s  | 103          | 16000 | 320
#pragma once

#include <cstdint>

#include "liveaudio/client/SmartBuffer.h"

[[nodiscard]] bool IsValidCodecType(uint8_t codecType);
// 255 for an invalid codec type.
[[nodiscard]] uint8_t CodecTypeToPayloadType(uint8_t codecType);
// 0 for an invalid codec type.
[[nodiscard]] uint32_t CodecTypeToSampleRate(uint8_t codecType);
// RTP time-stamp step per encoder frame; 0 for an invalid codec type.
[[nodiscard]] uint32_t CodecTypeToFrameSamples(uint8_t codecType);
// 8000, 11025, 16000, 22050, 24000, 32000, 44100 and 48000 Hz.
[[nodiscard]] bool IsValidPcmRate(uint32_t rate);

class CAudioEncoder {
  public:
    // Appends 16-bit mono PCM to the input ring, all or nothing.
    [[nodiscard]] virtual bool PushPcm(const void* pcm, uint32_t bytes);
    // Encodes one frame when the ring holds a whole one; the frame stays valid
    // until the next call. Call until it fails.
    [[nodiscard]] virtual bool PopFrame(const void** frame, uint32_t* size);
    virtual ~CAudioEncoder();
    CAudioEncoder(const CAudioEncoder&) = delete;
    CAudioEncoder& operator=(const CAudioEncoder&) = delete;

    uint8_t GetPayloadType() const { return m_payloadType; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetFrameMs() const { return m_frameMs; }
    // PCM bytes of one frame: rate x frame duration x 2 / 1000.
    uint32_t GetFrameBytes() const { return m_sampleRate * m_frameMs * 2 / 1000; }

    static constexpr uint32_t kOutputBytes = 2048;
    static constexpr uint32_t kRingBytes = 4096;

  protected:
    CAudioEncoder() = default;
    // One frame of PCM -> one encoded frame into out (capacity kOutputBytes).
    [[nodiscard]] virtual bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out,
                                           uint32_t* outBytes) = 0;

    uint8_t m_payloadType = 255;
    uint32_t m_sampleRate = 0;
    uint32_t m_frameMs = 0;

  private:
    friend void ReleaseAudioEncoder(CAudioEncoder*);
    uint8_t m_output[kOutputBytes];
    CSmartBuffer m_ring{kRingBytes};
    int16_t m_frame[kRingBytes / 2];
    int32_t m_refCount = 1;
};

class CAudioDecoder {
  public:
    // Decodes one frame (the whole payload of a packet) into the output buffer,
    // which stays valid until the next call. Refuses input whose worst-case
    // output exceeds 4096 bytes.
    [[nodiscard]] virtual bool Decode(const void* frame, uint32_t size, const void** pcm,
                                      uint32_t* bytes);
    virtual ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    uint8_t GetPayloadType() const { return m_payloadType; }

    static constexpr uint32_t kOutputBytes = 4096;

  protected:
    CAudioDecoder() = default;
    // Worst-case PCM bytes per input byte (2 G.711, 6 G.722, 16 G.722.1 and
    // G.729A, 25 G.723.1).
    virtual uint32_t OutputFactor() const = 0;
    [[nodiscard]] virtual bool DecodeFrame(const uint8_t* frame, uint32_t size, int16_t* out,
                                           uint32_t* outBytes) = 0;

    uint8_t m_payloadType = 255;

  private:
    friend void ReleaseAudioDecoder(CAudioDecoder*);
    uint32_t m_capacity = kOutputBytes;
    int16_t m_output[kOutputBytes / 2];
    int32_t m_refCount = 1;
};

// 0 mu-law, 8 A-law, 4 G.723.1 (flag != 0: voice-activity detection), 9 G.722,
// 18 G.729A, 101/102/103 G.722.1 at 24000/32000/16000 bit/s; else null.
[[nodiscard]] CAudioEncoder* CreateAudioEncoder(uint8_t payloadType, int flag);
[[nodiscard]] CAudioDecoder* CreateAudioDecoder(uint8_t payloadType);
// Drop one reference; delete at zero. Null does nothing.
void ReleaseAudioEncoder(CAudioEncoder* encoder);
void ReleaseAudioDecoder(CAudioDecoder* decoder);
