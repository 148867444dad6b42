// G.722.1 wrappers over the coder of G722_1Coder.h.
#include "liveaudio/client/CodecWrappers.h"
#include "liveaudio/client/G722_1Coder.h"

CG7221Encoder::CG7221Encoder() : m_state(new CG7221EncoderState()) {}
CG7221Encoder::~CG7221Encoder() {
    delete m_state;
}

// A refused rate leaves the current rate and history as they were.
bool CG7221Encoder::SetBitRate(int bitRate) {
    return m_state->SetBitRate(bitRate);
}

bool CG7221Encoder::Encode(const int16_t* pcm, uint32_t bytes, uint8_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    // 640 bytes are the 320 samples the coder reads without a length of its own, so a shorter
    // input must stop here.
    if (pcm == nullptr || out == nullptr || outBytes == nullptr || bytes != 640) {
        return false;
    }
    m_state->EncodeFrame(pcm, out);
    *outBytes = m_state->GetBytesPerFrame();
    return true;
}

CG7221Decoder::CG7221Decoder() : m_state(new CG7221DecoderState()) {}
CG7221Decoder::~CG7221Decoder() {
    delete m_state;
}

bool CG7221Decoder::SetBitRate(int bitRate) {
    return m_state->SetBitRate(bitRate);
}

bool CG7221Decoder::Decode(const uint8_t* frame, uint32_t size, int16_t* out, uint32_t* outBytes) {
    if (outBytes != nullptr) {
        *outBytes = 0;
    }
    if (frame == nullptr || out == nullptr || outBytes == nullptr) {
        return false;
    }
    // A frame of the current size goes straight to the coder. Other rates need SetBitRate first:
    // at 32000, a 62-byte frame is refused.
    if (size != m_state->GetBytesPerFrame()) {
        // 40, 60 and 80 bytes are the frames of 16000, 24000 and 32000 bit/s.
        const int rate = size == 40 ? 16000 : (size == 60 ? 24000 : (size == 80 ? 32000 : 0));
        // Switching the rate also clears the decoder's history, so the first frame after it starts
        // afresh.
        if (rate == 0 || !m_state->SetBitRate(rate)) {
            return false;
        }
    }
    m_state->DecodeFrame(frame, out);
    *outBytes = 640;
    return true;
}
