// CAudioResample: a 16-bit mono resampler over libresample with three ratios
// fixed at creation (minimum / nominal, 1, maximum / nominal). The live client
// converts decoded audio to the play rate with one, the playout buffer steers
// its fill with one (98 %, 100 %, 102 %). The library keeps its filter state, so
// consecutive calls form one stream. No lock: its users lock around it.
#pragma once

#include <cstdint>

class CAudioResample {
  public:
    virtual ~CAudioResample();
    CAudioResample(const CAudioResample&) = delete;
    CAudioResample& operator=(const CAudioResample&) = delete;

    // mode <= 0: factor minimum / nominal; 1: factor 1; >= 2: maximum / nominal.
    // Sets *out to null and *outSamples to 0 first; gives nothing for null or
    // empty input or when the output could exceed 4096 samples. The output stays
    // valid until the next call.
    [[nodiscard]] bool Process(const int16_t* pcm, uint32_t samples, const int16_t** out,
                               uint32_t* outSamples, int mode);

    uint32_t GetMinRate() const { return m_minRate; }
    uint32_t GetNominalRate() const { return m_nominalRate; }
    uint32_t GetMaxRate() const { return m_maxRate; }

    static constexpr uint32_t kMaxOutSamples = 4096;

  private:
    friend CAudioResample* CreateAudioResample(uint32_t, uint32_t, uint32_t, int);
    friend void ReleaseAudioResample(CAudioResample*);
    CAudioResample(uint32_t minRate, uint32_t nominalRate, uint32_t maxRate);

    uint32_t m_minRate;
    uint32_t m_nominalRate;
    uint32_t m_maxRate;
    void* m_handle = nullptr;
    int16_t* m_out = nullptr;
    float* m_floatIn = nullptr;   // one chunk of input for the library
    float* m_floatOut = nullptr;  // the library's output before conversion
    int32_t m_refCount = 1;
};

// Null unless all three rates are non-zero and minimum <= nominal <= maximum,
// or when the library cannot open. quality 0: low quality, else high quality.
[[nodiscard]] CAudioResample* CreateAudioResample(uint32_t minRate, uint32_t nominalRate,
                                                  uint32_t maxRate, int quality);
// Drops one reference; deletes at zero. Null does nothing.
void ReleaseAudioResample(CAudioResample* resample);
