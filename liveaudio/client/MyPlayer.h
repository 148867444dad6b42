// CMyPlayer: plays 16-bit mono PCM through the platform's audio output queue with
// three 4096-byte buffers. Pushed: a pusher hands in every chunk (PushData), and a push
// blocks while all three buffers are queued, which paces the pusher to the device.
// Pulled (a source is set): each buffer the device has played is refilled from the
// source at once, on the output queue's own thread, with as many chunks as fit, so no
// other thread wakes while the source keeps up and the device takes a whole buffer at a
// time; Feed fills the free buffers when the source has PCM again after it ran dry. The
// live-audio link starts one per opening and has it pull from its client.
// Threads: Start/Stop on the main thread, PushData/Feed on the client's pump thread,
// buffer returns (and pulls) on the output queue's own thread.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "liveaudio/transport/ProThreadMutex.h"
#include "platform/audio/AudioOutput.h"

// Where a pulling player takes its PCM from.
class IMyPlayerSource {
  public:
    // Copies the next chunk (at most capacity bytes, whole samples) into pcm; returns its
    // bytes, 0 when none is ready or the next would not fit. Called with the player's lock
    // held, again while a buffer has room.
    virtual uint32_t ReadPcm(void* pcm, uint32_t capacity) = 0;

  protected:
    virtual ~IMyPlayerSource() = default;
};

class CMyPlayer {
  public:
    static constexpr uint32_t AQ_BUFFER_SIZE = 4096;
    static constexpr int kBufferCount = 3;

    CMyPlayer();
    virtual ~CMyPlayer();
    CMyPlayer(const CMyPlayer&) = delete;
    CMyPlayer& operator=(const CMyPlayer&) = delete;

    // rendererFrequency: 8000, 11025, 16000, 22050, 24000, 32000, 44100 or 48000.
    // False when no output queue could be made (or the player is playing already).
    bool Start(uint32_t rendererFrequency);
    void Stop();
    // Copies the PCM into a free buffer and queues it; waits while none is free.
    // Returns at once (dropping the PCM) when the player is stopped or never started.
    void PushData(const void* pcm16Data, uint32_t dataSize);
    // Makes the player pull from source (not owned; null: pushed again). Set it before
    // Start; it must outlive the playing (Stop returns when no pull is running).
    void SetSource(IMyPlayerSource* source);
    // Fills the free buffers from the source, in order, until it has nothing; queues them.
    // Does nothing without a source or while stopped.
    void Feed();

    // The output queue's buffer-return callback.
    static void AudioQueueOutputCallback_c(void* inUserData, platform::AudioOutputQueue* inAQ,
                                           platform::AudioBuffer* inBuffer);
    void AudioQueueOutputCallback_cpp(platform::AudioOutputQueue* inAQ,
                                      platform::AudioBuffer* inBuffer);

    // The queue while playing (tests drive a manual sink through it); null when stopped.
    platform::AudioOutputQueue* GetQueueForTest();
    // Buffers not queued on the device (0: every buffer is queued and a push waits).
    size_t GetFreeBufferCountForTest();

  private:
    // Fills a buffer with the source's chunks, one after another while they come and fit;
    // its bytes (0: the source had none). Lock held.
    uint32_t FillFromSource(platform::AudioBuffer* buffer);

    // The queue lives here; m_queue points at it while playing. A stopped queue is
    // disposed with its buffers, so a later Start never sees them.
    std::unique_ptr<platform::AudioOutputQueue> m_owned;
    platform::AudioOutputQueue* m_queue = nullptr;
    std::list<platform::AudioBuffer*> m_freeList;
    IMyPlayerSource* m_source = nullptr;
    CProThreadMutexCondition m_condition;
    CProThreadMutex m_mutex;
};
