/*
 * Looks up payload type, rate and time-stamp step by codec type, and puts the speech codecs behind
 * one encoder and one decoder interface. Pushed PCM gathers in an encoder's ring until PopFrame
 * can take a whole frame and pass it to the subclass's EncodeFrame; Decode instead takes a
 * complete payload per call and checks its size before DecodeFrame runs. The subclasses set the
 * payload type, the encoders also the rate and frame duration from which the frame size follows.
 * Callers get objects from the two factories and give them back through the Release functions.
 */
#include "liveaudio/client/AudioCodec.h"

#include "liveaudio/client/CodecWrappers.h"

namespace {
struct CodecTypeRow {
    uint8_t payloadType;
    uint32_t rate;
    // Step of the RTP clock, not the PCM sample count: G.722 has 160 here, though its 20 ms frame
    // at 16000 Hz holds 320 samples.
    uint32_t frameSamples;
};
// Indexed by the codec type itself, so the order of the rows is fixed and a new type also needs
// the upper bound in IsValidCodecType raised.
constexpr CodecTypeRow kCodecTypes[9] = {
    {255, 0, 0},        // 0: invalid
    {0, 8000, 160},     // 1 G.711 mu-law
    {8, 8000, 160},     // 2 G.711 A-law
    {4, 8000, 240},     // 3 G.723.1
    {18, 8000, 160},    // 4 G.729A
    {9, 16000, 160},    // 5 G.722
    {102, 16000, 320},  // 6 G.722.1 32 kbit/s
    {101, 16000, 320},  // 7 G.722.1 24 kbit/s
    {103, 16000, 320},  // 8 G.722.1 16 kbit/s
};

// Types outside 1 to 8 land on row 0, so the three lookups below need no check of their own: type
// 9 reads {255, 0, 0}.
const CodecTypeRow& Row(uint8_t codecType) {
    return kCodecTypes[IsValidCodecType(codecType) ? codecType : 0];
}
}  // namespace

bool IsValidCodecType(uint8_t codecType) {
    return codecType >= 1 && codecType <= 8;
}
uint8_t CodecTypeToPayloadType(uint8_t codecType) {
    return Row(codecType).payloadType;
}
uint32_t CodecTypeToSampleRate(uint8_t codecType) {
    return Row(codecType).rate;
}
uint32_t CodecTypeToFrameSamples(uint8_t codecType) {
    return Row(codecType).frameSamples;
}

bool IsValidPcmRate(uint32_t rate) {
    switch (rate) {
        case 8000:
        case 11025:
        case 16000:
        case 22050:
        case 24000:
        case 32000:
        case 44100:
        case 48000:
            return true;
        default:
            return false;
    }
}

// ---- base classes ----

CAudioEncoder::~CAudioEncoder() = default;

// Counts bytes, not samples: a push may end in the middle of a sample, and the next one completes
// it.
bool CAudioEncoder::PushPcm(const void* pcm, uint32_t bytes) {
    if (pcm == nullptr || bytes == 0) {
        return false;
    }
    return m_ring.Write(pcm, bytes);
}

// Both results are cleared before anything can fail, so after a false return the caller holds null
// and 0, not the previous frame.
bool CAudioEncoder::PopFrame(const void** frame, uint32_t* size) {
    if (frame == nullptr || size == nullptr) {
        return false;
    }
    *frame = nullptr;
    *size = 0;
    const uint32_t frameBytes = GetFrameBytes();
    // A subclass that leaves rate or duration at 0 gets no frames, and a frame larger than m_frame
    // is refused before the read.
    if (frameBytes == 0 || frameBytes > sizeof(m_frame) || m_ring.GetDataSize() < frameBytes) {
        return false;
    }
    // The PCM leaves the ring before it is encoded, so a frame that fails to encode is consumed
    // and the next call goes on with the PCM after it.
    if (!m_ring.Read(m_frame, frameBytes)) {
        return false;
    }
    uint32_t outBytes = 0;
    if (!EncodeFrame(m_frame, frameBytes, m_output, &outBytes) || outBytes == 0) {
        return false;
    }
    *frame = m_output;
    *size = outBytes;
    return true;
}

CAudioDecoder::~CAudioDecoder() = default;

bool CAudioDecoder::Decode(const void* frame, uint32_t size, const void** pcm, uint32_t* bytes) {
    if (pcm == nullptr || bytes == nullptr) {
        return false;
    }
    *pcm = nullptr;
    *bytes = 0;
    // The product is taken in 64 bits because it could wrap in 32: 0x10000000 bytes times 16 would
    // become 0 and pass. With factor 25, 163 bytes (4075) are accepted and 164 (4100) refused.
    if (frame == nullptr || size == 0 || uint64_t{size} * OutputFactor() > m_capacity) {
        return false;
    }
    uint32_t outBytes = 0;
    // DecodeFrame is not told the capacity, and outBytes is checked after the samples are written.
    // The size check above is therefore what bounds the write, and OutputFactor must not be set
    // too low.
    if (!DecodeFrame(static_cast<const uint8_t*>(frame), size, m_output, &outBytes) ||
        outBytes == 0 || outBytes > m_capacity) {
        return false;
    }
    *pcm = m_output;
    *bytes = outBytes;
    return true;
}

// ---- one subclass per codec ----

namespace {

class CAudioEncoderG711 : public CAudioEncoder {
  public:
    explicit CAudioEncoderG711(bool muLaw) : m_codec(muLaw ? 1 : 0) {
        m_payloadType = muLaw ? 0 : 8;
        m_sampleRate = 8000;
        m_frameMs = 20;
    }

  protected:
    bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* n) override {
        return m_codec.Encode(pcm, bytes, out, n);
    }

  private:
    CG711Encoder m_codec;
};

class CAudioEncoderG722 : public CAudioEncoder {
  public:
    CAudioEncoderG722() : m_codec(64000) {
        m_payloadType = 9;
        m_sampleRate = 16000;
        m_frameMs = 20;
    }

  protected:
    bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* n) override {
        return m_codec.Encode(pcm, bytes, out, n);
    }

  private:
    CG722Encoder m_codec;
};

class CAudioEncoderG7221 : public CAudioEncoder {
  public:
    explicit CAudioEncoderG7221(int bitRate) {
        // Payload type and bit rate are chosen by the same rule, any other rate counting as 32000
        // with type 102, so the label matches the coded frames.
        m_payloadType = bitRate == 16000 ? 103 : (bitRate == 24000 ? 101 : 102);
        m_sampleRate = 16000;
        m_frameMs = 20;
        (void)m_codec.SetBitRate(bitRate == 16000 || bitRate == 24000 ? bitRate : 32000);
    }

  protected:
    bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* n) override {
        return m_codec.Encode(pcm, bytes, out, n);
    }

  private:
    CG7221Encoder m_codec;
};

class CAudioEncoderG7231 : public CAudioEncoder {
  public:
    // The factory's flag arrives here as vad; the other encoders take no such setting.
    explicit CAudioEncoderG7231(int vad) : m_codec(vad) {
        m_payloadType = 4;
        m_sampleRate = 8000;
        // 30 ms gives 8000 x 30 x 2 / 1000 = 480 PCM bytes per frame, against 320 for the other
        // 8000 Hz codecs.
        m_frameMs = 30;
    }

  protected:
    bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* n) override {
        return m_codec.Encode(pcm, bytes, out, n);
    }

  private:
    CG7231Encoder m_codec;
};

class CAudioEncoderG729a : public CAudioEncoder {
  public:
    CAudioEncoderG729a() {
        m_payloadType = 18;
        m_sampleRate = 8000;
        // Covers two 10 ms coder frames, so one PopFrame returns 20 bytes.
        m_frameMs = 20;
    }

  protected:
    bool EncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* n) override {
        return m_codec.Encode(pcm, bytes, out, n);
    }

  private:
    CG729aEncoder m_codec;
};

class CAudioDecoderG711 : public CAudioDecoder {
  public:
    explicit CAudioDecoderG711(bool muLaw) : m_codec(muLaw ? 1 : 0) {
        m_payloadType = muLaw ? 0 : 8;
    }

  protected:
    // One coded byte becomes one 16-bit sample.
    uint32_t OutputFactor() const override { return 2; }
    bool DecodeFrame(const uint8_t* f, uint32_t size, int16_t* out, uint32_t* n) override {
        return m_codec.Decode(f, size, out, n);
    }

  private:
    CG711Decoder m_codec;
};

class CAudioDecoderG722 : public CAudioDecoder {
  public:
    CAudioDecoderG722() : m_codec(64000) { m_payloadType = 9; }

  protected:
    // At 64000 bit/s a byte yields two samples, 4 bytes, so 6 leaves a margin; it limits a payload
    // to 682 bytes.
    uint32_t OutputFactor() const override { return 6; }
    bool DecodeFrame(const uint8_t* f, uint32_t size, int16_t* out, uint32_t* n) override {
        return m_codec.Decode(f, size, out, n);
    }

  private:
    CG722Decoder m_codec;
};

class CAudioDecoderG7221 : public CAudioDecoder {
  public:
    explicit CAudioDecoderG7221(int bitRate) {
        m_payloadType = bitRate == 16000 ? 103 : (bitRate == 24000 ? 101 : 102);
        (void)m_codec.SetBitRate(bitRate);
    }

  protected:
    // Set by the lowest of the three rates: 40 bytes become 640 at 16000 bit/s, while at 32000 the
    // ratio is 8.
    uint32_t OutputFactor() const override { return 16; }
    bool DecodeFrame(const uint8_t* f, uint32_t size, int16_t* out, uint32_t* n) override {
        return m_codec.Decode(f, size, out, n);
    }

  private:
    CG7221Decoder m_codec;
};

class CAudioDecoderG7231 : public CAudioDecoder {
  public:
    CAudioDecoderG7231() { m_payloadType = 4; }

  protected:
    // A 24-byte frame gives 480 PCM bytes, 20 per byte, and a 20-byte frame of the lower rate
    // gives 24 per byte.
    uint32_t OutputFactor() const override { return 25; }
    bool DecodeFrame(const uint8_t* f, uint32_t size, int16_t* out, uint32_t* n) override {
        return m_codec.Decode(f, size, out, n);
    }

  private:
    CG7231Decoder m_codec;
};

class CAudioDecoderG729a : public CAudioDecoder {
  public:
    CAudioDecoderG729a() { m_payloadType = 18; }

  protected:
    // A 10-byte coder frame holds 80 samples, 160 bytes.
    uint32_t OutputFactor() const override { return 16; }
    bool DecodeFrame(const uint8_t* f, uint32_t size, int16_t* out, uint32_t* n) override {
        return m_codec.Decode(f, size, out, n);
    }

  private:
    CG729aDecoder m_codec;
};

}  // namespace

CAudioEncoder* CreateAudioEncoder(uint8_t payloadType, int flag) {
    switch (payloadType) {
        case 0:
            return new CAudioEncoderG711(true);
        case 8:
            return new CAudioEncoderG711(false);
        case 4:
            return new CAudioEncoderG7231(flag);
        case 9:
            return new CAudioEncoderG722();
        case 18:
            return new CAudioEncoderG729a();
        case 101:
            return new CAudioEncoderG7221(24000);
        case 102:
            return new CAudioEncoderG7221(32000);
        case 103:
            return new CAudioEncoderG7221(16000);
        default:
            return nullptr;
    }
}

CAudioDecoder* CreateAudioDecoder(uint8_t payloadType) {
    switch (payloadType) {
        case 0:
            return new CAudioDecoderG711(true);
        case 8:
            return new CAudioDecoderG711(false);
        case 4:
            return new CAudioDecoderG7231();
        case 9:
            return new CAudioDecoderG722();
        case 18:
            return new CAudioDecoderG729a();
        case 101:
            return new CAudioDecoderG7221(24000);
        case 102:
            return new CAudioDecoderG7221(32000);
        case 103:
            return new CAudioDecoderG7221(16000);
        default:
            return nullptr;
    }
}

// The count starts at 1 and no member raises it, so the first release deletes the object. The
// decrement is not atomic, so callers must not release from two threads at once.
void ReleaseAudioEncoder(CAudioEncoder* encoder) {
    if (encoder != nullptr && --encoder->m_refCount == 0) {
        delete encoder;
    }
}

void ReleaseAudioDecoder(CAudioDecoder* decoder) {
    if (decoder != nullptr && --decoder->m_refCount == 0) {
        delete decoder;
    }
}
