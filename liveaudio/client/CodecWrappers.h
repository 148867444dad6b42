// The speech-codec wrappers under CAudioEncoder / CAudioDecoder: one coder state
// each, one call per frame, the packing of that codec. G.711 and G.722 run on
// spandsp, G.723.1 on libavcodec, G.729A on bcg729, G.722.1 on the coder of
// G722_1Coder.h. Used under the live client's mutex only.
#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct g711_state_s;
struct g722_encode_state_s;
struct g722_decode_state_s;
struct bcg729EncoderChannelContextStruct_struct;
struct bcg729DecoderChannelContextStruct_struct;
class CG7221EncoderState;
class CG7221DecoderState;

// Every wrapper: Encode(16-bit PCM, byte count, output, out byte count) and
// Decode(frame bytes, size, output PCM, out byte count). The output must have
// room for the codec's largest result for that input.

class CG711Encoder {
  public:
    explicit CG711Encoder(int muLaw);
    virtual ~CG711Encoder();
    CG711Encoder(const CG711Encoder&) = delete;
    CG711Encoder& operator=(const CG711Encoder&) = delete;
    // n bytes of PCM -> n / 2 bytes (a trailing odd byte is ignored).
    [[nodiscard]] bool Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes);

  private:
    g711_state_s* m_state;
};

class CG711Decoder {
  public:
    explicit CG711Decoder(int muLaw);
    virtual ~CG711Decoder();
    CG711Decoder(const CG711Decoder&) = delete;
    CG711Decoder& operator=(const CG711Decoder&) = delete;
    // n bytes -> 2n bytes of PCM.
    [[nodiscard]] bool Decode(const uint8_t* frame, uint32_t size, int16_t* out,
                              uint32_t* outBytes);

  private:
    g711_state_s* m_state;
};

class CG722Encoder {
  public:
    // 48000, 56000 or (any other value) 64000 bit/s; packed bitstream.
    explicit CG722Encoder(int bitRate);
    virtual ~CG722Encoder();
    CG722Encoder(const CG722Encoder&) = delete;
    CG722Encoder& operator=(const CG722Encoder&) = delete;
    // The byte count must be a multiple of 4 (64000), 32 (56000) or 16 (48000).
    [[nodiscard]] bool Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes);

  private:
    g722_encode_state_s* m_state;
    int m_bitRate;
};

class CG722Decoder {
  public:
    explicit CG722Decoder(int bitRate);
    virtual ~CG722Decoder();
    CG722Decoder(const CG722Decoder&) = delete;
    CG722Decoder& operator=(const CG722Decoder&) = delete;
    [[nodiscard]] bool Decode(const uint8_t* frame, uint32_t size, int16_t* out,
                              uint32_t* outBytes);

  private:
    g722_decode_state_s* m_state;
};

class CG7221Encoder {
  public:
    CG7221Encoder();
    virtual ~CG7221Encoder();
    CG7221Encoder(const CG7221Encoder&) = delete;
    CG7221Encoder& operator=(const CG7221Encoder&) = delete;
    // 16000 to 48000 bit/s in steps of 800; clears the coder's history.
    [[nodiscard]] bool SetBitRate(int bitRate);
    // Exactly 320 samples (640 bytes) -> bit rate / 400 bytes.
    [[nodiscard]] bool Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes);

  private:
    CG7221EncoderState* m_state;
};

class CG7221Decoder {
  public:
    CG7221Decoder();
    virtual ~CG7221Decoder();
    CG7221Decoder(const CG7221Decoder&) = delete;
    CG7221Decoder& operator=(const CG7221Decoder&) = delete;
    [[nodiscard]] bool SetBitRate(int bitRate);
    // One frame of the current size; a frame of 40, 60 or 80 bytes switches the
    // decoder to 16000, 24000 or 32000 bit/s. Gives 320 samples with the two
    // lowest bits cleared.
    [[nodiscard]] bool Decode(const uint8_t* frame, uint32_t size, int16_t* out,
                              uint32_t* outBytes);

  private:
    CG7221DecoderState* m_state;
};

class CG7231Encoder {
  public:
    // 6.3 kbit/s, high-pass filter on; vad != 0 asks for voice-activity detection.
    explicit CG7231Encoder(int vad);
    virtual ~CG7231Encoder();
    CG7231Encoder(const CG7231Encoder&) = delete;
    CG7231Encoder& operator=(const CG7231Encoder&) = delete;
    // One 30 ms frame (240 samples, 480 bytes) -> one coder frame.
    [[nodiscard]] bool Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes);

  private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

class CG7231Decoder {
  public:
    CG7231Decoder();
    virtual ~CG7231Decoder();
    CG7231Decoder(const CG7231Decoder&) = delete;
    CG7231Decoder& operator=(const CG7231Decoder&) = delete;
    // One frame (24, 20, 4 or 1 bytes by its type bits) -> 240 samples.
    [[nodiscard]] bool Decode(const uint8_t* frame, uint32_t size, int16_t* out,
                              uint32_t* outBytes);

  private:
    AVCodecContext* m_context = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

class CG729aEncoder {
  public:
    CG729aEncoder();
    virtual ~CG729aEncoder();
    CG729aEncoder(const CG729aEncoder&) = delete;
    CG729aEncoder& operator=(const CG729aEncoder&) = delete;
    // Every whole 80 samples -> 10 bytes; leftover bytes ignored.
    [[nodiscard]] bool Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes);

  private:
    bcg729EncoderChannelContextStruct_struct* m_state;
};

class CG729aDecoder {
  public:
    CG729aDecoder();
    virtual ~CG729aDecoder();
    CG729aDecoder(const CG729aDecoder&) = delete;
    CG729aDecoder& operator=(const CG729aDecoder&) = delete;
    // Every whole 10 bytes -> 80 samples; leftover bytes ignored.
    [[nodiscard]] bool Decode(const uint8_t* frame, uint32_t size, int16_t* out,
                              uint32_t* outBytes);

  private:
    bcg729DecoderChannelContextStruct_struct* m_state;
};
