// G.711, G.722 (spandsp), G.723.1 (libavcodec) and G.729A (bcg729) wrappers.
#include "liveaudio/client/CodecWrappers.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}
#include <spandsp.h>

#include <cstring>

// ---- G.711 ----

CG711Encoder::CG711Encoder(int muLaw)
    : m_state(g711_init(nullptr, muLaw != 0 ? G711_ULAW : G711_ALAW)) {}
// The state comes from g711_init with no caller memory, so spandsp allocated it and g711_free must
// release it; the deleted copy operations keep two objects from freeing the same state.
CG711Encoder::~CG711Encoder() {
    g711_free(m_state);
}

// The out count is cleared before the argument checks, so a refused call reports zero bytes and
// not an old length. Each 16-bit sample becomes one byte: 320 bytes of PCM give 160, and 321 give
// the same 160.
bool CG711Encoder::Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_state == nullptr || pcm == nullptr || out == nullptr || outBytes == nullptr ||
        bytes < 2) {
        return false;
    }
    *outBytes = uint32_t(g711_encode(m_state, out, pcm, int(bytes / 2)));
    return *outBytes > 0;
}

CG711Decoder::CG711Decoder(int muLaw)
    : m_state(g711_init(nullptr, muLaw != 0 ? G711_ULAW : G711_ALAW)) {}
CG711Decoder::~CG711Decoder() {
    g711_free(m_state);
}

// The law was fixed when the state was made and has to match the sender's. Each code byte expands
// to one sample, so 160 bytes in need room for 320 bytes in out; the method cannot check that
// room.
bool CG711Decoder::Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_state == nullptr || frame == nullptr || out == nullptr || outBytes == nullptr ||
        size == 0) {
        return false;
    }
    *outBytes = 2 * uint32_t(g711_decode(m_state, out, frame, int(size)));
    return *outBytes > 0;
}

// ---- G.722 ----

namespace {
// A rate other than 48000 or 56000 becomes 64000 instead of an error. Encoder and decoder both go
// through here, so the same argument gives both sides the same packing.
int G722Rate(int bitRate) {
    return bitRate == 48000 || bitRate == 56000 ? bitRate : 64000;
}
}  // namespace

// m_state is declared before m_bitRate and so is initialised first; that is why the rate is worked
// out from the argument twice and not read from m_bitRate.
CG722Encoder::CG722Encoder(int bitRate)
    : m_state(g722_encode_init(nullptr, G722Rate(bitRate), G722_PACKED)),
      m_bitRate(G722Rate(bitRate)) {}
CG722Encoder::~CG722Encoder() {
    g722_encode_free(m_state);
}

bool CG722Encoder::Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    // Whole output bytes only: 2 samples per byte at 64000, 16 samples per 7
    // bytes at 56000, 8 samples per 3 bytes at 48000.
    const uint32_t unit = m_bitRate == 56000 ? 32 : (m_bitRate == 48000 ? 16 : 4);
    // A partial unit would leave bits over in the packed stream, so the call is refused before the
    // coder state changes. With 640 bytes of PCM: 640 / 4 gives 160 bytes at 64000, 640 / 32 * 7
    // gives 140 at 56000, 640 / 16 * 3 gives 120 at 48000.
    if (m_state == nullptr || pcm == nullptr || out == nullptr || outBytes == nullptr ||
        bytes == 0 || bytes % unit != 0) {
        return false;
    }
    // spandsp takes the length in samples and returns the number of bytes written.
    const int n = g722_encode(m_state, out, pcm, int(bytes / 2));
    *outBytes = n > 0 ? uint32_t(n) : 0;
    return n > 0;
}

CG722Decoder::CG722Decoder(int bitRate)
    : m_state(g722_decode_init(nullptr, G722Rate(bitRate), G722_PACKED)) {}
CG722Decoder::~CG722Decoder() {
    g722_decode_free(m_state);
}

bool CG722Decoder::Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_state == nullptr || frame == nullptr || out == nullptr || outBytes == nullptr ||
        size == 0) {
        return false;
    }
    // The return value counts samples, hence the doubling below: at 64000, 160 bytes decode to 320
    // samples, reported as 640 bytes.
    const int n = g722_decode(m_state, out, frame, int(size));
    *outBytes = n > 0 ? 2 * uint32_t(n) : 0;
    return n > 0;
}

// ---- G.723.1 ----

namespace {
constexpr int kG7231Samples = 240;

// Allocates the three libavcodec objects and opens the codec for 8 kHz mono. On failure it returns
// with whatever it had allocated still in the pointers, so the caller must pass them to
// CloseG7231.
bool OpenG7231(AVCodecContext** context, AVFrame** frame, AVPacket** packet, bool encoder) {
    const AVCodec* codec = encoder ? avcodec_find_encoder(AV_CODEC_ID_G723_1)
                                   : avcodec_find_decoder(AV_CODEC_ID_G723_1);
    if (codec == nullptr) {
        return false;
    }
    *context = avcodec_alloc_context3(codec);
    *frame = av_frame_alloc();
    *packet = av_packet_alloc();
    if (*context == nullptr || *frame == nullptr || *packet == nullptr) {
        return false;
    }
    (*context)->sample_rate = 8000;
    (*context)->sample_fmt = AV_SAMPLE_FMT_S16;
    // Layout, rate and sample format have to be in the context before avcodec_open2, which checks
    // them for the encoder.
    av_channel_layout_default(&(*context)->ch_layout, 1);
    if (encoder) {
        (*context)->bit_rate = 6300;
    }
    return avcodec_open2(*context, codec, nullptr) == 0;
}

// Works on a partly built set too: the libavcodec free calls accept null pointers and set each one
// to null. A null context afterwards is how Encode and Decode recognise a codec that did not open.
void CloseG7231(AVCodecContext** context, AVFrame** frame, AVPacket** packet) {
    avcodec_free_context(context);
    av_frame_free(frame);
    av_packet_free(packet);
}
}  // namespace

CG7231Encoder::CG7231Encoder(int /*vad*/) {
    // libavcodec's G.723.1 encoder has no voice-activity detection: every frame
    // is a 24-byte speech frame whatever the flag. Its high-pass filter is always on.
    if (!OpenG7231(&m_context, &m_frame, &m_packet, true)) {
        CloseG7231(&m_context, &m_frame, &m_packet);
    }
}
CG7231Encoder::~CG7231Encoder() {
    CloseG7231(&m_context, &m_frame, &m_packet);
}

bool CG7231Encoder::Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_context == nullptr || pcm == nullptr || out == nullptr || outBytes == nullptr ||
        bytes != kG7231Samples * 2) {
        return false;
    }
    // The unref drops the previous buffer and resets the frame's fields, so the size, format, rate
    // and layout must be set again after it and before av_frame_get_buffer, which sizes the new
    // buffer from them.
    av_frame_unref(m_frame);
    m_frame->nb_samples = kG7231Samples;
    m_frame->format = AV_SAMPLE_FMT_S16;
    m_frame->sample_rate = 8000;
    if (av_channel_layout_copy(&m_frame->ch_layout, &m_context->ch_layout) < 0 ||
        av_frame_get_buffer(m_frame, 0) < 0) {
        return false;
    }
    std::memcpy(m_frame->data[0], pcm, bytes);
    if (avcodec_send_frame(m_context, m_frame) < 0) {
        return false;
    }
    bool ok = false;
    // Reads until the encoder has nothing more to give, so that it can accept the next frame. Only
    // the first packet is kept, and only if it fits the 24 bytes a caller has to provide.
    while (avcodec_receive_packet(m_context, m_packet) == 0) {
        if (!ok && m_packet->size > 0 && m_packet->size <= 24) {
            std::memcpy(out, m_packet->data, size_t(m_packet->size));
            *outBytes = uint32_t(m_packet->size);
            ok = true;
        }
        av_packet_unref(m_packet);
    }
    return ok;
}

CG7231Decoder::CG7231Decoder() {
    if (!OpenG7231(&m_context, &m_frame, &m_packet, false)) {
        CloseG7231(&m_context, &m_frame, &m_packet);
    }
}
CG7231Decoder::~CG7231Decoder() {
    CloseG7231(&m_context, &m_frame, &m_packet);
}

// Decodes one frame per call. Bytes after it are ignored: 48 bytes starting with type 0 give only
// the first 24-byte frame, while 20 bytes with type 0 are refused as cut short.
bool CG7231Decoder::Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_context == nullptr || frame == nullptr || out == nullptr || outBytes == nullptr ||
        size == 0) {
        return false;
    }
    // Frame type in the two lowest bits of the first byte: 0 speech 6.3 kbit/s
    // (24 bytes), 1 speech 5.3 kbit/s (20), 2 silence descriptor (4), 3 untransmitted (1).
    static constexpr uint32_t kSizes[4] = {24, 20, 4, 1};
    const uint32_t frameBytes = kSizes[frame[0] & 3];
    if (size < frameBytes) {
        return false;
    }
    // The decoder may read a little past the frame: hand it a padded copy.
    uint8_t padded[24 + AV_INPUT_BUFFER_PADDING_SIZE] = {};
    std::memcpy(padded, frame, frameBytes);
    m_packet->data = padded;
    m_packet->size = int(frameBytes);
    const int sent = avcodec_send_packet(m_context, m_packet);
    // The packet object outlives this call but padded is on the stack, so the pointer is cleared
    // on success and failure alike.
    m_packet->data = nullptr;
    m_packet->size = 0;
    if (sent < 0) {
        return false;
    }
    bool ok = false;
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        // The copy below assumes exactly 240 samples. With one channel the planar and interleaved
        // formats lay out data[0] the same way, so both are accepted.
        if (!ok && m_frame->nb_samples == kG7231Samples &&
            (m_frame->format == AV_SAMPLE_FMT_S16 || m_frame->format == AV_SAMPLE_FMT_S16P)) {
            std::memcpy(out, m_frame->data[0], kG7231Samples * 2);
            *outBytes = kG7231Samples * 2;
            ok = true;
        }
        av_frame_unref(m_frame);
    }
    return ok;
}

// ---- G.729 Annex A ----

CG729aEncoder::CG729aEncoder() : m_state(initBcg729EncoderChannel(0)) {}
// bcg729 is only given a channel that was really created; a failed one stays null and makes Encode
// return false.
CG729aEncoder::~CG729aEncoder() {
    if (m_state != nullptr) {
        closeBcg729EncoderChannel(m_state);
    }
}

bool CG729aEncoder::Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_state == nullptr || pcm == nullptr || out == nullptr || outBytes == nullptr) {
        return false;
    }
    // Each 10 ms frame: the 11 parameters of 8, 10, 8, 1, 13, 4, 7, 5, 13, 4 and
    // 7 bits, packed most significant bit first into 10 bytes.
    uint32_t n = 0;
    // i counts PCM bytes, so i / 2 is the sample offset. For 320 bytes the passes at 0 and 160
    // write 10 bytes each, 20 in all. Voice-activity detection was turned off with the 0 in the
    // constructor, so no shorter silence frames arise.
    for (uint32_t i = 0; i + 160 <= bytes; i += 160) {
        uint8_t length = 0;
        bcg729Encoder(m_state, pcm + i / 2, out + n, &length);
        n += length;
    }
    *outBytes = n;
    return n > 0;
}

CG729aDecoder::CG729aDecoder() : m_state(initBcg729DecoderChannel()) {}
CG729aDecoder::~CG729aDecoder() {
    if (m_state != nullptr) {
        closeBcg729DecoderChannel(m_state);
    }
}

bool CG729aDecoder::Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (m_state == nullptr || frame == nullptr || out == nullptr || outBytes == nullptr) {
        return false;
    }
    uint32_t n = 0;
    // i counts code bytes and n PCM bytes: 20 bytes in give 320 out, with the second frame
    // starting at sample 80. Fewer than 10 bytes decode nothing and return false.
    for (uint32_t i = 0; i + 10 <= size; i += 10) {
        // The three zeros say that the frame was received, is not a silence descriptor and is not
        // an RFC 3389 payload.
        bcg729Decoder(m_state, frame + i, 10, 0, 0, 0, out + n / 2);
        n += 160;
    }
    *outBytes = n;
    return n > 0;
}
