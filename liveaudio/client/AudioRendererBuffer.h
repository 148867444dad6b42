// CAudioRendererBuffer: the adaptive playout buffer of the live client. Decoded
// PCM is put in as it arrives (a reactor thread); the pump thread takes 20 ms
// reads out. Instead of pre-buffering or dropping it steers its own fill by
// resampling what it hands out faster or slower than real time, as its playout
// policy (CPlayoutPolicy) says from the fill. Holds 5 s.
// No lock: the live client calls it under its mutex.
#pragma once

#include <cstdint>

#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/PlayoutPolicy.h"
#include "liveaudio/client/SmartBuffer.h"
#include "liveaudio/transport/ProCopyDisabled.h"

class CAudioRendererBuffer : public CProCopyDisabled {
  public:
    // A rate that IsValidPcmRate refuses makes an object that does nothing.
    explicit CAudioRendererBuffer(uint32_t playRate);
    ~CAudioRendererBuffer() override;

    // Writes as much of the PCM (rounded down to whole samples) as fits; drops the rest.
    void Put(const void* pcm, uint32_t bytes);
    // Sets *pcm to null and *bytes to 0, then hands out one resampled read when
    // the ring holds enough. The output stays valid until the next Get.
    void Get(const void** pcm, uint32_t* bytes);

    // The mode of the last read: 0 shrink (98 %), 1 normal, 2 stretch (102 %).
    int GetMode() const { return static_cast<int>(m_policy.GetMode()); }
    PlayoutMode GetPlayoutMode() const { return m_policy.GetMode(); }
    uint32_t GetPlayRate() const { return m_playRate; }
    // Bytes held and capacity of the ring (0 for an object that does nothing).
    uint32_t GetDataSize() const;
    uint32_t GetCapacity() const;
    // Bytes of one normal read (20 ms at the play rate, whole samples).
    uint32_t GetReadLength() const { return m_readLength; }

  private:
    uint32_t m_playRate;
    CSmartBuffer* m_ring = nullptr;
    CAudioResample* m_resample = nullptr;
    uint8_t* m_readBuffer = nullptr;
    CPlayoutPolicy m_policy;
    uint32_t m_readLength = 0;
};
