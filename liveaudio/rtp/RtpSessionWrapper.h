// CRtpSessionWrapper is what the live client holds instead of a bare session:
// it makes the session of the requested type and a send bucket for it, stands
// between the session and the owner's observer, and adds a ready flag, in-order
// delivery (a reorder window on datagram links), input and output statistics,
// send flow control through the bucket, and paced sending. Session callbacks
// arrive on reactor threads, the statistics tick on the normal timer thread,
// the pacing tick on the multimedia timer thread, owner calls on any thread.
// One wrapper mutex guards everything; the observer is called outside it.
#pragma once

#include <list>

#include "liveaudio/rtp/ProReorder.h"
#include "liveaudio/rtp/ProStatBitRate.h"
#include "liveaudio/rtp/ProStatLossRate.h"
#include "liveaudio/rtp/RtpBucket.h"
#include "liveaudio/rtp/RtpSession.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProThreadMutex.h"

// The session-creation record: observer and reactor, then one variant per
// group of session types. Texts are NUL-terminated (the wrapper forces the last
// byte to 0); an empty local address means any; a null bucket lets the wrapper
// make one.
struct RtpSessionCreateArgs {
    IRtpSessionObserver* observer;
    IProReactor* reactor;
    union {
        struct {  // types 1, 2
            bool followSender;
            char localIp[64];
            uint16_t localPort;
            IRtpBucket* bucket;
        } udpclient;
        struct {  // types 3, 5
            char remoteIp[64];
            uint16_t remotePort;
            char localIp[64];
            uint32_t timeoutInSeconds;
            IRtpBucket* bucket;
        } tcpclient;
        struct {  // types 4, 6
            char localIp[64];
            uint16_t localPort;
            uint32_t timeoutInSeconds;
            IRtpBucket* bucket;
        } tcpserver;
        struct {  // types 7, 9
            char remoteIp[64];
            uint16_t remotePort;
            char localIp[64];
            char password[256];
            uint32_t timeoutInSeconds;
            IRtpBucket* bucket;
        } tcpclientEx;
        struct {  // type 8
            int32_t sockId;
            IRtpBucket* bucket;
            uint32_t firstFrameTimeoutInSeconds;  // 0 means 60
        } tcpserverEx;
        struct {  // type 10
            int32_t sockId;
            bool cipherMode;
            uint8_t keySize;
            IRtpBucket* bucket;
            uint32_t firstFrameTimeoutInSeconds;  // 0 means 60
        } sslserverEx;
        struct {  // types 11 to 14
            char mcastIp[64];
            uint16_t mcastPort;
            char localIp[64];
            IRtpBucket* bucket;
        } mcast;
    };
};

class CRtpSessionWrapper : public IRtpSession,
                           public IRtpSessionObserver,
                           public IProOnTimer,
                           public CProRefCount {
  public:
    // Null without an info; the wrapper has one reference for the caller.
    static CRtpSessionWrapper* Create(uint8_t sessionType, const RtpSessionCreateArgs* args,
                                      const RtpSessionInfo* info);

    [[nodiscard]] bool Init(uint8_t sessionType, const RtpSessionCreateArgs* args);
    void Fini();

    // IRtpSession
    void GetInfo(RtpSessionInfo* info) const override;
    int32_t GetSockId() const override;
    const char* GetLocalIp(char* text) const override;
    uint16_t GetLocalPort() const override;
    const char* GetRemoteIp(char* text) const override;
    uint16_t GetRemotePort() const override;
    void SetRemoteIpAndPort(const char* ip, uint16_t port) override;
    bool IsReady() const override;
    bool SendPacket(IRtpPacket* packet) override;
    bool SendPacketByTimer(IRtpPacket* packet, uint32_t sendDurationMs) override;
    void RequestOnSend() override;
    float GetInputBitRate() const override;
    float GetOutputBitRate() const override;
    float GetInputFrameRate() const override;
    float GetOutputFrameRate() const override;
    float GetInputLossRate() const override;
    float GetOutputLossRate() const override;
    float GetInputLossCount() const override;
    float GetOutputLossCount() const override;
    void ResetInputStat() override;
    void ResetOutputStat() override;
    void EnableInput(bool enable) override;
    void EnableOutput(bool enable) override;
    void SetOutputRedlineBytes(uint32_t bytes) override;
    void SetOutputRedlineFrames(uint32_t frames) override;
    void SetInputLowWater(uint32_t bytes) override;

    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }

    // IRtpSessionObserver (from the session)
    void OnOkSession(IRtpSession* session) override;
    void OnRecvSession(IRtpSession* session, IRtpPacket* packet) override;
    void OnSendSession(IRtpSession* session, bool packetErased) override;
    void OnCloseSession(IRtpSession* session, int32_t errorCode) override;

    // Statistics tick and pacing tick.
    void OnTimer(uint32_t timerId) override;

  private:
    explicit CRtpSessionWrapper(const RtpSessionInfo& info);
    ~CRtpSessionWrapper() override;

    bool IsAttached() const;
    bool IsVideo() const { return m_info.mmType == 4 || m_info.mmType == 5; }
    // Sends the bucket's front packet once; true when one left. Mutex held.
    bool SendFrontOnce();
    // Pushes into the bucket, keeps the flow-control flags, sends once.
    bool PushAndSend(IRtpPacket* packet);
    void ClearInputStats();
    void ClearOutputStats();

    RtpSessionInfo m_info;
    IRtpSessionObserver* m_observer = nullptr;
    IProReactor* m_reactor = nullptr;
    IRtpSession* m_session = nullptr;
    IRtpBucket* m_bucket = nullptr;
    bool m_lastPushAccepted = true;
    bool m_pushResult = true;
    bool m_sendBlocked = false;
    bool m_inputEnabled = true;
    bool m_outputEnabled = true;
    uint32_t m_statTimerId = 0;
    bool m_ready = false;
    mutable CProThreadMutex m_mutex;
    uint32_t m_mmTimerId = 0;
    uint64_t m_pacedDuration = 1;
    uint64_t m_pacedStart = 0;
    std::list<IRtpPacket*> m_paced;
    CProReorder m_reorder;
    mutable CProStatBitRate m_inputBitRate;
    mutable CProStatBitRate m_outputBitRate;
    mutable CProStatBitRate m_inputFrameRate;
    mutable CProStatBitRate m_outputFrameRate;
    CProStatLossRate m_inputLoss;
    CProStatLossRate m_outputLoss;
};

// Once per process: InitRtpFramework (the random sources need no seeding).
void InitRtpLibrary();
CRtpSessionWrapper* CreateRtpSessionWrapper(uint8_t sessionType, const RtpSessionCreateArgs* args,
                                            const RtpSessionInfo* info);
// Null does nothing; otherwise Fini, then the creator's reference goes.
void DeleteRtpSessionWrapper(CRtpSessionWrapper* wrapper);
