// TCP client sessions: type 3 (CRtpSessionTcpclient, plain RTP behind a 2-byte
// length, ready at connect) and type 7 (CRtpSessionTcpclientEx, Ex frames after
// the challenge handshake: the link the app uses). Made by the factories; the
// connect completes on the accept/connect thread, frames arrive on a reactor
// I/O thread (see RtpSessionBase.h for the locking).
#pragma once

#include "liveaudio/rtp/RtpSessionBase.h"

class CRtpSessionTcpclient : public IProConnectorObserver, public CRtpSessionBase {
  public:
    explicit CRtpSessionTcpclient(const RtpSessionInfo& info);
    ~CRtpSessionTcpclient() override;

    // Starts the connect; the time-out (0 means 60 s) bounds connect and
    // handshake together.
    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* remoteIp, uint16_t remotePort, const char* localIp,
                            uint32_t timeoutSeconds);

    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnConnect(CProConnector* connector, int32_t sockId, const char* remoteIp,
                   uint16_t remotePort) override;
    void Fini() override;

  protected:
    CRtpSessionTcpclient(const RtpSessionInfo& info, uint8_t sessionType);

    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                   size_t addrLen) override;

  private:
    CProConnector* m_connector = nullptr;
};

class CRtpSessionTcpclientEx : public CRtpSessionTcpclient {
  public:
    CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password);
    ~CRtpSessionTcpclientEx() override;

    bool SendHandshake() override;
    bool IsHandshakeDone() const override { return false; }

  protected:
    CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password, uint8_t sessionType);

    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                   size_t addrLen) override;
    // The challenge (answered with frames A and B) or the accept frame.
    Outcome OnHandshakeFrame(uint8_t* frame, size_t length) override;
    // The accept frame (payload of 132 bytes in frame). True when it completes
    // the handshake; false closes the link. State mutex held.
    virtual bool OnAcceptFrame(uint8_t* frame);
    // Builds frame B's payload (type 7: zeros).
    virtual bool BuildFrameB(uint8_t payload[132]);
};
