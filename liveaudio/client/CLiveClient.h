// CLiveClient: the live-audio client behind ILiveClient. Receive side: session wrapper
// -> payload-type check -> decoder -> resampler -> playout buffer, under the client
// mutex on reactor threads; the pump thread delivers the queued session events and
// hands out the PCM (with pull playout the owner's audio output reads it instead, and
// the pump only tells it when audio is back after it found none). The pump sleeps
// until one of these has work for it. Reconnect timer (1000 ms, normal timer thread);
// send pump (1 ms, multimedia timer thread; LiveClientSend.cpp). Made only through
// CreateLiveClient.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "liveaudio/client/AudioCodec.h"
#include "liveaudio/client/AudioRendererBuffer.h"
#include "liveaudio/client/AudioResample.h"
#include "liveaudio/client/LiveClient.h"
#include "liveaudio/client/SmartBuffer.h"
#include "liveaudio/rtp/ProShaper.h"
#include "liveaudio/rtp/RtpSessionWrapper.h"
#include "liveaudio/transport/ProFunctorCommand.h"
#include "liveaudio/transport/ProFunctorCommandTask.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProOnTimer.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CLiveClient : public ILiveClient,
                    public IAudioTermObserver,
                    public IRtpSessionObserver,
                    public IProOnTimer,
                    public CProRefCount {
  public:
    // clock: see CreateLiveClient (null: the real clock).
    CLiveClient(const char* tag, uint32_t userId, IProClock* clock = nullptr);

    [[nodiscard]] bool Init(ILiveClientObserver* observer);
    void Fini();

    // ILiveClient
    uint32_t GetMmId() const override { return m_userId; }
    bool Open(const char* host, uint16_t port, uint32_t roomId, const char* passwordSuffix, int ssl,
              const char* localIp) override;
    void Close() override;
    bool SetEncoder(uint8_t codecType, uint32_t captureRate) override;
    bool SetDecoder(uint8_t codecType, uint32_t playRate) override;
    bool PushCapturePcm(const void* pcm, uint32_t bytes) override;
    bool SetCaptureGain(float gain) override;
    float GetCaptureGain() const override;
    bool SetPlaybackGain(float gain) override;
    float GetPlaybackGain() const override;
    void SetPlayoutPull(bool pull) override;
    uint32_t ReadPlayout(void* pcm, uint32_t capacity) override;

    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }

    // Send path: the second PCM input mixed into the captured one.
    [[nodiscard]] bool OpenMixInput(uint32_t mixRate);
    void CloseMixInput();
    [[nodiscard]] bool PushMixPcm(const void* pcm, uint32_t bytes);
    bool SetMixGain(float gain);
    float GetMixGain() const;

    // IAudioTermObserver (no terminal is attached; nothing happens)
    void OnRecvTermPacket(const void*, uint32_t) override {}
    void OnTermOk() override {}
    void OnTermClose(int32_t) override {}

    // IRtpSessionObserver
    void OnOkSession(IRtpSession* session) override;
    void OnRecvSession(IRtpSession* session, IRtpPacket* packet) override;
    void OnSendSession(IRtpSession*, bool) override {}
    void OnCloseSession(IRtpSession* session, int32_t errorCode) override;

    // IProOnTimer: reconnect timer and send pump.
    void OnTimer(uint32_t timerId) override;

    // Tests: bytes waiting in the playout buffer and the mode of its last read (a
    // PlayoutMode as an int; -1 without one); the number of sessions made; whether
    // a session is there (connecting or open: none between a close and the next
    // attempt); the packets the open session has handed in (decoded or not).
    uint32_t GetBufferedBytesForTest() const;
    int GetPlayoutModeForTest() const;
    uint32_t GetSessionCountForTest() const;
    bool HasSessionForTest() const;
    uint32_t GetReceivedPacketsForTest() const;
    uint32_t GetReconnectTimerIdForTest() const;
    // The packets the link hands over at a time (pull playout), and the socket of the open
    // session (-1 without one).
    uint32_t GetInputBatchForTest() const;
    int32_t GetSessionSockIdForTest() const;

    // Pull playout: how many packets the link may hand over at a time, from the audio
    // buffered ahead of the device (ms) and the batch it has now. Batches of 5 (100 ms)
    // from 400 ms buffered on, of 10 from 800 ms; the batch comes down again below half
    // of those, so the reader never waits for a batch with less than its length buffered.
    static uint32_t NextInputBatch(uint32_t current, uint32_t bufferedMs);

  private:
    ~CLiveClient() override;

    bool IsInitialised() const {
        return m_observer != nullptr && m_reactor != nullptr && m_task != nullptr;
    }
    void BuildInfo(RtpSessionInfo& info) const;
    // A new wrapper for the remembered connection; mutex held.
    CRtpSessionWrapper* CreateWrapperLocked();
    void PumpLoop(long* args);
    void DeliverEvent(long* args);
    void QueueEvent(long kind, long code);
    void SendPump();
    // Pull playout: follows the buffered audio with the batch the session hands over.
    void UpdateInputBatchLocked();
    static float ClampGain(float gain);

    using Command = CProFunctorCommand_cpp<CLiveClient, void (CLiveClient::*)(long*), 2>;

    mutable CProThreadMutex m_mutex;
    std::string m_tag;
    uint32_t m_userId;

    ILiveClientObserver* m_observer = nullptr;
    IProClock* m_clock;
    IProReactor* m_reactor = nullptr;
    CProFunctorCommandTask* m_task = nullptr;
    CRtpSessionWrapper* m_session = nullptr;
    std::list<IProFunctorCommand*> m_commands;
    // Wakes the pump: a command was queued, audio arrived (pull playout: after a read
    // found none), a replaced buffer waits to be freed, or the client is finishing.
    CProThreadMutexCondition m_pumpWake;
    uint32_t m_sessionCount = 0;
    uint32_t m_receivedPackets = 0;

    // Receive side.
    CAudioDecoder* m_decoder = nullptr;
    CAudioResample* m_playResample = nullptr;
    CAudioRendererBuffer* m_renderer = nullptr;
    uint8_t m_decoderType = 0;
    uint32_t m_decoderRate = 0;
    uint32_t m_playRate = 0;
    // Pull playout: whether it is on, whether the last read found nothing, and whether
    // the pump owes the observer an OnAudioReady.
    bool m_playoutPull = false;
    bool m_playoutStarved = true;
    bool m_playoutReady = false;
    // Packets the session's socket hands over at a time (1: each as it comes), and the
    // fewest bytes a received packet took on the link.
    uint32_t m_inputBatch = 1;
    uint32_t m_packetWireBytes = 0;
    // Replaced receive objects, released by the pump thread at its next pass (the
    // pump may still be handing out the old buffer's output).
    std::list<CAudioRendererBuffer*> m_retiredRenderers;

    // Send side.
    CAudioEncoder* m_encoder = nullptr;
    uint8_t m_encoderType = 0;
    uint32_t m_encoderRate = 0;
    CAudioResample* m_captureResample = nullptr;
    CSmartBuffer* m_captureRing = nullptr;
    uint32_t m_captureRate = 0;
    CAudioResample* m_mixResample = nullptr;
    CSmartBuffer* m_mixRing = nullptr;
    uint32_t m_mixRate = 0;
    uint16_t m_sequence = 0;
    uint32_t m_timeStamp = 0;
    uint32_t m_timeStampStep = 0;
    uint32_t m_ssrc = 0;
    CProShaper m_shaper;
    float m_captureGain = 1.0f;
    float m_mixGain = 1.0f;
    float m_playbackGain = 1.0f;
    uint32_t m_mmTimerId = 0;

    // Connection memory.
    std::string m_hostName;  // set while a host name waits to be resolved
    std::string m_serverIp;  // dotted
    uint16_t m_port = 0;
    uint32_t m_roomId = 0;
    std::string m_suffix;
    int m_ssl = 0;
    std::string m_localIp;
    uint32_t m_reconnectTimerId = 0;
    uint64_t m_lastAttempt = 0;
    uint32_t m_openGeneration = 0;
};
