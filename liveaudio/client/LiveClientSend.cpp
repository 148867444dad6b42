// The send path of the live client: captured PCM -> capture ring (at the codec rate)
// -> 1 ms send pump, shaped to the codec's bit rate -> mix, gains, encoder -> RTP
// packets through the session wrapper. Everything under the client mutex.
#include <algorithm>

#include "liveaudio/client/CLiveClient.h"
#include "liveaudio/client/PcmUtil.h"

namespace {

// Holds PCM already at the codec rate, 2 bytes a sample: at 16000 Hz, 16384 bytes are 512 ms. The
// fill thresholds in SendPump are set against this size, so change them together.
constexpr uint32_t kCaptureRingBytes = 16384;
constexpr uint32_t kMixRingBytes = 131072;
// Half of the mix ring. PushMixPcm refuses a push outright when less than this is free.
constexpr uint32_t kMixMinFreeBytes = 65536;
constexpr uint32_t kChunkBytes = 480;
// Keeps a short tail from going to the resampler by itself: 1000 bytes go as 480 and then 520, not
// 480, 480 and 40. Input of 480 bytes or more is therefore never cut into chunks under 480.
constexpr uint32_t kWholeRestBelow = 960;

// The resampler's mode by direction: 48000 to 16000 gives 0, equal rates 1, 16000 to 48000 gives
// 2.
int ResampleMode(uint32_t fromRate, uint32_t toRate) {
    return toRate < fromRate ? 0 : toRate > fromRate ? 2 : 1;
}

// Resamples PCM chunk by chunk into the ring; stops at the first chunk that gives no
// output or does not fit.
void FeedRing(CAudioResample* resample, CSmartBuffer* ring, const void* pcm, uint32_t bytes,
              int mode) {
    const auto* p = static_cast<const uint8_t*>(pcm);
    // Whole 16-bit samples only; an odd last byte is dropped.
    uint32_t rest = bytes & ~1u;
    while (rest >= 2) {
        const uint32_t chunk = rest < kWholeRestBelow ? rest : kChunkBytes;
        const int16_t* out = nullptr;
        uint32_t outSamples = 0;
        if (!resample->Process(reinterpret_cast<const int16_t*>(p), chunk / 2, &out, &outSamples,
                               mode) ||
            out == nullptr || outSamples == 0)
            return;
        if (!ring->Write(out, outSamples * 2)) return;
        p += chunk;
        rest -= chunk;
    }
}

}  // namespace

// For example, 12.5 is stored as 10 and -1 as 0, which mutes.
float CLiveClient::ClampGain(float gain) {
    return std::clamp(gain, 0.0f, 10.0f);
}

// Builds a complete new set first and swaps it in only if every part was made, so a failure leaves
// the previous encoder working. Success replaces the rings too, and PCM still waiting in them is
// discarded. Sequence and timestamp are not reset, so the outgoing stream continues across a codec
// change.
bool CLiveClient::SetEncoder(uint8_t codecType, uint32_t captureRate) {
    if (!IsValidCodecType(codecType) || !IsValidPcmRate(captureRate)) return false;
    const uint32_t codecRate = CodecTypeToSampleRate(codecType);
    CAudioEncoder* encoder = nullptr;
    CAudioResample* captureResample = nullptr;
    CSmartBuffer* captureRing = nullptr;
    CAudioResample* mixResample = nullptr;
    CSmartBuffer* mixRing = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!IsInitialised()) return false;
        encoder = CreateAudioEncoder(CodecTypeToPayloadType(codecType), 1);
        captureResample = CreateAudioResample(std::min(captureRate, codecRate), captureRate,
                                              std::max(captureRate, codecRate), 0);
        captureRing = new CSmartBuffer(kCaptureRingBytes);
        bool ok = encoder != nullptr && captureResample != nullptr;
        // An open mix input resamples to the codec rate, so it has to be rebuilt for the new one.
        if (ok && m_mixRate != 0) {
            mixResample = CreateAudioResample(std::min(m_mixRate, codecRate), m_mixRate,
                                              std::max(m_mixRate, codecRate), 0);
            mixRing = new CSmartBuffer(kMixRingBytes);
            ok = mixResample != nullptr;
        }
        if (ok) {
            std::swap(encoder, m_encoder);
            std::swap(captureResample, m_captureResample);
            std::swap(captureRing, m_captureRing);
            if (m_mixRate != 0) {
                std::swap(mixResample, m_mixResample);
                std::swap(mixRing, m_mixRing);
            }
            m_captureRate = captureRate;
            m_encoderRate = codecRate;
            m_encoderType = codecType;
            m_timeStampStep = CodecTypeToFrameSamples(codecType);
            // 16 bits per sample at the codec rate: the shaper meters PCM going into the encoder,
            // not encoded bytes. At 8000 Hz this is 128000 bit/s.
            m_shaper.SetMaxBitRate(float(codecRate) * 1600.0f / 100.0f);
        }
        // From here on the locals hold what is to be freed: the old set, or the new
        // one that failed.
        ReleaseAudioEncoder(encoder);
        ReleaseAudioResample(captureResample);
        delete captureRing;
        ReleaseAudioResample(mixResample);
        delete mixRing;
        return ok;
    }
}

// True means the PCM was accepted for processing, not that all of it fitted: FeedRing drops what
// the ring cannot take.
bool CLiveClient::PushCapturePcm(const void* pcm, uint32_t bytes) {
    if (pcm == nullptr || bytes < 2) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || m_encoder == nullptr || m_captureResample == nullptr ||
        m_captureRing == nullptr)
        return false;
    FeedRing(m_captureResample, m_captureRing, pcm, bytes,
             ResampleMode(m_captureRate, m_encoderRate));
    // The first push, capture or mix, starts the one timer that both inputs share; the id check
    // keeps a second from being set up.
    if (m_mmTimerId == 0) m_mmTimerId = m_reactor->SetupMmTimer(this, 1, true);
    return true;
}

// Needs SetEncoder first, because the codec rate is the resampler's target. One mix input at a
// time: a second open fails until CloseMixInput.
bool CLiveClient::OpenMixInput(uint32_t mixRate) {
    if (!IsValidPcmRate(mixRate)) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised() || m_encoder == nullptr || m_mixRate != 0) return false;
    CAudioResample* resample = CreateAudioResample(std::min(mixRate, m_encoderRate), mixRate,
                                                   std::max(mixRate, m_encoderRate), 0);
    if (resample == nullptr) return false;
    m_mixResample = resample;
    m_mixRing = new CSmartBuffer(kMixRingBytes);
    m_mixRate = mixRate;
    return true;
}

// Detaches the objects under the mutex and frees them after it. SendPump runs under the same
// mutex, so it cannot still be using them. Mix audio not yet sent is lost.
void CLiveClient::CloseMixInput() {
    CAudioResample* resample = nullptr;
    CSmartBuffer* ring = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        m_mixRate = 0;
        std::swap(resample, m_mixResample);
        std::swap(ring, m_mixRing);
    }
    ReleaseAudioResample(resample);
    delete ring;
}

bool CLiveClient::PushMixPcm(const void* pcm, uint32_t bytes) {
    if (pcm == nullptr || bytes < 2) return false;
    CProThreadMutexGuard guard(m_mutex);
    // Unlike capture, a mix push is refused whole when the ring is over half full, so the caller
    // can offer the same data again later.
    if (!IsInitialised() || m_encoder == nullptr || m_mixResample == nullptr ||
        m_mixRing == nullptr || m_mixRing->GetFreeSize() < kMixMinFreeBytes)
        return false;
    FeedRing(m_mixResample, m_mixRing, pcm, bytes, ResampleMode(m_mixRate, m_encoderRate));
    if (m_mmTimerId == 0) m_mmTimerId = m_reactor->SetupMmTimer(this, 1, true);
    return true;
}

bool CLiveClient::SetCaptureGain(float gain) {
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised()) return false;
    // Takes effect on the next chunk SendPump reads, including audio already in the ring.
    m_captureGain = ClampGain(gain);
    return true;
}

float CLiveClient::GetCaptureGain() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_captureGain;
}

bool CLiveClient::SetMixGain(float gain) {
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised()) return false;
    m_mixGain = ClampGain(gain);
    return true;
}

float CLiveClient::GetMixGain() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_mixGain;
}

bool CLiveClient::SetPlaybackGain(float gain) {
    CProThreadMutexGuard guard(m_mutex);
    if (!IsInitialised()) return false;
    m_playbackGain = ClampGain(gain);
    return true;
}

float CLiveClient::GetPlaybackGain() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_playbackGain;
}

// The 1 ms send pump; client mutex held.
void CLiveClient::SendPump() {
    if (m_encoder == nullptr) return;
    if (m_captureRing != nullptr) {
        const uint32_t fill = m_captureRing->GetDataSize();
        // Steers the capture ring towards its middle: 98 % of the nominal 16 bits per sample when
        // it is low, 100 % between, 102 % when it is high. This absorbs drift between the capture
        // device's clock and the send timer.
        const uint32_t percent = fill <= 6553 ? 1568 : fill <= 11467 ? 1600 : 1632;
        m_shaper.SetMaxBitRate(float(m_encoderRate) * float(percent) / 100.0f);
    }
    // Rounds down to whole samples: 100 bits allow 6 samples, 12 bytes.
    uint32_t budget = uint32_t(m_shaper.CalcGreenBits() / 16.0f) * 2;
    int16_t capture[kChunkBytes / 2];
    int16_t mix[kChunkBytes / 2];
    auto held = [](CSmartBuffer* ring) { return ring != nullptr ? ring->GetDataSize() : 0u; };
    while (budget > 0 && (held(m_captureRing) > 0 || held(m_mixRing) > 0)) {
        uint32_t n = std::min(budget, kChunkBytes);
        // An empty ring does not limit the chunk, while two filled ones are read in step. With a
        // budget of 480, 320 bytes of capture and 100 of mix, the first pass mixes 100 and the
        // second sends the other 220 of capture alone.
        if (held(m_captureRing) > 0) n = std::min(n, held(m_captureRing));
        if (held(m_mixRing) > 0) n = std::min(n, held(m_mixRing));
        n &= ~1u;
        // A single byte in a ring rounds to 0; without this exit the loop would never end.
        if (n == 0) break;
        const uint32_t samples = n / 2;
        if (held(m_captureRing) > 0) {
            (void)m_captureRing->Read(capture, n);
            GainPcm16(capture, samples, m_captureGain);
        } else {
            // Mix without capture still needs a base to be added to.
            std::fill(capture, capture + samples, int16_t(0));
        }
        if (held(m_mixRing) > 0) {
            (void)m_mixRing->Read(mix, n);
            GainPcm16(mix, samples, m_mixGain);
            MixPcm16(capture, mix, samples);
        }
        // Charged by the PCM taken from the rings, whether or not the encoder then yields a frame.
        m_shaper.FlushGreenBits(float(n) * 8.0f);
        budget -= std::min(budget, n);
        if (!m_encoder->PushPcm(capture, n)) continue;
        const void* frame = nullptr;
        uint32_t size = 0;
        // A chunk need not match a frame, so this drains however many frames are complete,
        // possibly none.
        while (m_encoder->PopFrame(&frame, &size)) {
            IRtpPacket* packet = CreateRtpPacket(frame, size);
            if (packet == nullptr) continue;
            // The packet carries the codec type itself, not the mapped payload type the encoder
            // was created with.
            packet->SetPayloadType(m_encoderType);
            packet->SetSequence(m_sequence++);
            packet->SetTimeStamp(m_timeStamp);
            // Advances by the samples in one frame, not by bytes: 160 for codec type 1.
            m_timeStamp += m_timeStampStep;
            packet->SetSsrc(m_ssrc);
            packet->SetMmId(m_userId);
            packet->SetMmType(3);
            // With no session the packet is dropped, but encoding and numbering go on, so the
            // rings keep draining.
            if (m_session != nullptr) (void)m_session->SendPacket(packet);
            packet->Release();
        }
    }
}
