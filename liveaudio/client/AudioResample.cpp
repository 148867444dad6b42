/*
 * Changes the rate of 16-bit samples by widening them to float, passing them through libresample
 * in chunks and narrowing the result into a buffer the object owns and reuses. The factory checks
 * the rates and opens the library with the lowest and highest factor; Process then picks one of
 * three factors within that range. Filter state lives in the library handle, so blocks of one
 * stream must go through one object in order.
 */
#include "liveaudio/client/AudioResample.h"

#include <libresample.h>

namespace {
constexpr uint32_t kChunk = 1024;  // input samples handed to the library per step

int16_t ToPcm16(float v) {
    // Limits come before the cast, since converting a float outside the 16-bit range is undefined.
    // They sit half a step inside it: 32766.6 becomes 32767, where truncation alone would give
    // 32766.
    if (v < -32767.5f) {
        return -32768;
    }
    if (v > 32766.5f) {
        return 32767;
    }
    return static_cast<int16_t>(v);  // truncates toward zero
}
}  // namespace

CAudioResample::CAudioResample(uint32_t minRate, uint32_t nominalRate, uint32_t maxRate)
    : m_minRate(minRate), m_nominalRate(nominalRate), m_maxRate(maxRate) {}

CAudioResample::~CAudioResample() {
    if (m_handle != nullptr) {
        resample_close(m_handle);
    }
    delete[] m_out;
    delete[] m_floatIn;
    delete[] m_floatOut;
}

CAudioResample* CreateAudioResample(uint32_t minRate, uint32_t nominalRate, uint32_t maxRate,
                                    int quality) {
    if (minRate == 0 || nominalRate == 0 || maxRate == 0 || minRate > nominalRate ||
        nominalRate > maxRate) {
        return nullptr;
    }
    auto* r = new CAudioResample(minRate, nominalRate, maxRate);
    r->m_handle = resample_open(quality != 0 ? 1 : 0, double(minRate) / double(nominalRate),
                                double(maxRate) / double(nominalRate));
    // The buffers are still null here, which the destructor accepts.
    if (r->m_handle == nullptr) {
        delete r;
        return nullptr;
    }
    r->m_out = new int16_t[CAudioResample::kMaxOutSamples];
    r->m_floatIn = new float[kChunk];
    r->m_floatOut = new float[CAudioResample::kMaxOutSamples];
    return r;
}

void ReleaseAudioResample(CAudioResample* resample) {
    if (resample != nullptr && --resample->m_refCount == 0) {
        delete resample;
    }
}

bool CAudioResample::Process(const int16_t* pcm, uint32_t samples, const int16_t** out,
                             uint32_t* outSamples, int mode) {
    if (out == nullptr || outSamples == nullptr) {
        return false;
    }
    *out = nullptr;
    *outSamples = 0;
    uint64_t c = m_nominalRate;
    const uint64_t d = m_nominalRate;
    if (mode <= 0) {
        c = m_minRate;
    } else if (mode >= 2) {
        c = m_maxRate;
    }
    // Compared in 64-bit integers, so the products cannot wrap. With rates 31360, 32000 and 32640,
    // mode 2 accepts 4015 samples (131049600 against 131072000) and refuses 4016.
    if (pcm == nullptr || samples == 0 || uint64_t{samples} * c > d * kMaxOutSamples) {
        return false;
    }
    const double factor = double(c) / double(d);
    uint32_t produced = 0;
    uint32_t done = 0;
    while (done < samples && produced < kMaxOutSamples) {
        const uint32_t n = samples - done < kChunk ? samples - done : kChunk;
        for (uint32_t i = 0; i < n; ++i) {
            m_floatIn[i] = static_cast<float>(pcm[done + i]);
        }
        uint32_t used = 0;
        // One call may take only part of the chunk, so input and output positions advance
        // separately. The 0 after the input length says more input follows; a last-block flag
        // would make the library flush its tail between calls.
        while (used < n && produced < kMaxOutSamples) {
            int inUsed = 0;
            const int got =
                resample_process(m_handle, factor, m_floatIn + used, int(n - used), 0, &inUsed,
                                 m_floatOut + produced, int(kMaxOutSamples - produced));
            // A call that neither takes nor gives anything would otherwise repeat forever.
            if (got < 0 || (got == 0 && inUsed == 0)) {
                break;
            }
            produced += uint32_t(got);
            used += uint32_t(inUsed);
        }
        if (used < n) {
            break;  // the library took no more: the output is full
        }
        done += n;
    }
    for (uint32_t i = 0; i < produced; ++i) {
        m_out[i] = ToPcm16(m_floatOut[i]);
    }
    // Also reached when the library took the input but has no output yet; those samples remain in
    // its filter state and shape later calls.
    if (produced == 0) {
        return false;
    }
    *out = m_out;
    *outSamples = produced;
    return true;
}
