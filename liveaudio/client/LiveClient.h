// The live-audio client's public face: ILiveClient (what its owner calls),
// ILiveClientObserver (what it calls back, always on its own pump thread) and the
// library entry functions. One client joins one room's audio broadcast over an RTP
// session wrapper, decodes and buffers it, and hands out 20 ms of PCM at a time: its
// pump pushes each read to OnAudio, or, with pull playout, the owner's audio output
// reads it (ReadPlayout) as the device plays. It re-creates a lost session on its own.
// Create, open, close and delete on one thread (the main thread in the app).
#pragma once

#include <cstdint>

class IProClock;

// OnClose's code when the host name given to Open does not resolve.
constexpr int32_t kLiveErrorHostNotFound = -2;

class ILiveClient {
  public:
    virtual uint32_t GetMmId() const = 0;
    // host: dotted address or host name (resolved off the caller's thread); ssl 1 uses
    // the secure session. Fails for an empty host, port 0, an open client, or when no
    // session can be made. A host name that does not resolve fails later: the client
    // closes again, OnClose gets kLiveErrorHostNotFound, and nothing is retried.
    [[nodiscard]] virtual bool Open(const char* host, uint16_t port, uint32_t roomId,
                                    const char* passwordSuffix, int ssl, const char* localIp) = 0;
    virtual void Close() = 0;
    [[nodiscard]] virtual bool SetEncoder(uint8_t codecType, uint32_t captureRate) = 0;
    // Refused while the client is open (set it before Open).
    [[nodiscard]] virtual bool SetDecoder(uint8_t codecType, uint32_t playRate) = 0;
    [[nodiscard]] virtual bool PushCapturePcm(const void* pcm, uint32_t bytes) = 0;
    virtual bool SetCaptureGain(float gain) = 0;
    virtual float GetCaptureGain() const = 0;
    virtual bool SetPlaybackGain(float gain) = 0;
    virtual float GetPlaybackGain() const = 0;
    // Pull playout (off by default): the pump hands no audio to OnAudio; the owner's audio
    // output takes each read with ReadPlayout when the device wants it, so only the
    // device's thread wakes as it plays. After a ReadPlayout that found nothing, the next
    // audio to arrive is announced once with OnAudioReady. Any thread.
    virtual void SetPlayoutPull(bool pull) = 0;
    // Copies the next read of the playout buffer (20 ms at the play rate; 40 ms while it
    // drains a full buffer) into pcm and returns its bytes; 0 when none is ready or the
    // client is not set to pull. A capacity under 40 ms at the play rate reads nothing.
    // Any thread.
    virtual uint32_t ReadPlayout(void* pcm, uint32_t capacity) = 0;

  protected:
    virtual ~ILiveClient() = default;
};

class ILiveClientObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void OnOk(ILiveClient* client) = 0;
    // pcm stays valid only during the call.
    virtual void OnAudio(ILiveClient* client, const void* pcm, uint32_t bytes,
                         uint32_t sampleRate) = 0;
    virtual void OnClose(ILiveClient* client, int32_t errorCode) = 0;
    virtual void OnExit(ILiveClient* client) = 0;
    // Pull playout: audio is ready for ReadPlayout after a read found none.
    virtual void OnAudioReady(ILiveClient* client) = 0;

  protected:
    virtual ~ILiveClientObserver() = default;
};

// Callbacks of an audio terminal link; no terminal is ever attached to a client.
class IAudioTermObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void OnRecvTermPacket(const void* packet, uint32_t size) = 0;
    virtual void OnTermOk() = 0;
    virtual void OnTermClose(int32_t errorCode) = 0;

  protected:
    virtual ~IAudioTermObserver() = default;
};

// Once per process (later calls do nothing); from one thread.
void InitLiveClientLibrary();
// Null for a null observer or when the reactor or the pump cannot start. The
// client's timers, reconnects and pacing run on the clock (null: the real
// clock), which must outlive the client.
[[nodiscard]] ILiveClient* CreateLiveClient(const char* tag, ILiveClientObserver* observer,
                                            uint32_t userId, IProClock* clock = nullptr);
// Stops the pump (OnExit arrives first) and drops the creator's reference. Null ignored.
void DeleteLiveClient(ILiveClient* client);
