/*
 * Queues incoming PCM in a byte ring and hands it out in reads whose size and speed the playout
 * policy picks from the fill level. Put only appends to the ring; Get asks the policy, takes the
 * bytes into a scratch buffer and runs them through the resampler, whose own output buffer is what
 * the caller receives. The three buffers exist together or, for a refused rate, not at all.
 */
#include "liveaudio/client/AudioRendererBuffer.h"

#include "liveaudio/client/AudioCodec.h"

CAudioRendererBuffer::CAudioRendererBuffer(uint32_t playRate) : m_playRate(playRate) {
    if (!IsValidPcmRate(playRate)) {
        return;
    }
    m_ring = new CSmartBuffer(playRate * 10000 / 1000);
    m_resample =
        CreateAudioResample(playRate * 98 / 100, playRate * 100 / 100, playRate * 102 / 100, 0);
    // Room for two normal reads: at 32000 Hz 2560 bytes against a read length of 1280. The size
    // NextRead returns must stay within it.
    m_readBuffer = new uint8_t[playRate * 40 / 1000 * 2];
    // 20 ms of 16-bit mono is rate x 40 / 1000 bytes; at 11025 Hz that is 441,
    // half a sample, so the read length is kept to whole samples.
    m_readLength = (playRate * 40 / 1000) & ~1u;
}

CAudioRendererBuffer::~CAudioRendererBuffer() {
    delete m_ring;
    ReleaseAudioResample(m_resample);
    delete[] m_readBuffer;
}

uint32_t CAudioRendererBuffer::GetDataSize() const {
    return m_ring != nullptr ? m_ring->GetDataSize() : 0;
}

uint32_t CAudioRendererBuffer::GetCapacity() const {
    return m_ring != nullptr ? m_ring->GetCapacity() : 0;
}

void CAudioRendererBuffer::Put(const void* pcm, uint32_t bytes) {
    if (pcm == nullptr || bytes < 2 || m_ring == nullptr || m_resample == nullptr ||
        m_readBuffer == nullptr) {
        return;
    }
    uint32_t n = bytes & ~1u;
    // The ring's free room is even too (capacity and every write are even).
    if (n > m_ring->GetFreeSize()) {
        // When full, the tail of the new PCM is cut and the queued audio stays.
        n = m_ring->GetFreeSize() & ~1u;
    }
    if (n != 0) {
        (void)m_ring->Write(pcm, n);
    }
}

void CAudioRendererBuffer::Get(const void** pcm, uint32_t* bytes) {
    if (pcm == nullptr || bytes == nullptr) {
        return;
    }
    *pcm = nullptr;
    *bytes = 0;
    if (m_ring == nullptr || m_resample == nullptr || m_readBuffer == nullptr) {
        return;
    }
    // Asked before GetMode below, so size and ratio come from the same decision. From 640 samples,
    // mode 0 yields about 627 and mode 2 about 653, so the same bytes last a shorter or longer
    // time.
    const uint32_t readSize =
        m_policy.NextRead(m_ring->GetDataSize(), m_ring->GetCapacity(), m_readLength);
    if (!m_ring->Read(m_readBuffer, readSize)) {
        return;
    }
    const int16_t* out = nullptr;
    uint32_t outSamples = 0;
    if (m_resample->Process(reinterpret_cast<const int16_t*>(m_readBuffer), readSize / 2, &out,
                            &outSamples, static_cast<int>(m_policy.GetMode()))) {
        *pcm = out;
        *bytes = outSamples * 2;
    }
}
