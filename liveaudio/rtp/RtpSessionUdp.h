// RTP sessions over UDP and multicast: plain RTP per datagram (types 1, 2, 11,
// 12) and Ex frames with a probe handshake (types 5, 6) or none (13, 14); and
// the length-prefixed TCP server (type 4) that accepts one connection. The app
// does not use them; the session wrapper can make them. Datagram types never
// close because of what they receive. Threads and locking as RtpSessionBase.h.
#pragma once

#include "liveaudio/rtp/RtpSessionBase.h"

// Types 1 and 2 (and, through the multicast flag, 11 and 12): bare RTP.
class CRtpSessionUdpclient : public CRtpSessionBase {
  public:
    explicit CRtpSessionUdpclient(const RtpSessionInfo& info);
    ~CRtpSessionUdpclient() override;

    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor, bool followSender,
                            const char* localIp, uint16_t localPort);
    void SetRemoteIpAndPort(const char* ip, uint16_t port) override;
    void Fini() override { FiniBase(); }

  protected:
    CRtpSessionUdpclient(const RtpSessionInfo& info, uint8_t sessionType);
    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                   size_t addrLen) override;
};

class CRtpSessionUdpserver : public CRtpSessionUdpclient {
  public:
    explicit CRtpSessionUdpserver(const RtpSessionInfo& info);
};

// Types 5 and 6: Ex frames after a probe of 1100 zero bytes and its answer.
class CRtpSessionUdpclientEx : public CRtpSessionBase {
  public:
    explicit CRtpSessionUdpclientEx(const RtpSessionInfo& info);
    ~CRtpSessionUdpclientEx() override;

    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* remoteIp, uint16_t remotePort, const char* localIp,
                            uint32_t timeoutSeconds);
    bool IsHandshakeDone() const override { return false; }
    void Fini() override { FiniBase(); }

  protected:
    CRtpSessionUdpclientEx(const RtpSessionInfo& info, uint8_t sessionType);
    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                   size_t addrLen) override;
    // Sends the probe to the given address, or the default destination.
    void SendProbe(const sockaddr_in* to);
};

class CRtpSessionUdpserverEx : public CRtpSessionUdpclientEx {
  public:
    explicit CRtpSessionUdpserverEx(const RtpSessionInfo& info);
    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* localIp, uint16_t localPort, uint32_t timeoutSeconds);
};

// Types 11 and 12: bare RTP on a multicast group.
class CRtpSessionMcastclient : public CRtpSessionUdpclient {
  public:
    explicit CRtpSessionMcastclient(const RtpSessionInfo& info);
    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* groupIp, uint16_t port, const char* localIp);

  protected:
    CRtpSessionMcastclient(const RtpSessionInfo& info, uint8_t sessionType);
};

class CRtpSessionMcastserver : public CRtpSessionMcastclient {
  public:
    explicit CRtpSessionMcastserver(const RtpSessionInfo& info);
};

// Types 13 and 14: Ex frames on a multicast group, no handshake.
class CRtpSessionMcastclientEx : public CRtpSessionUdpclientEx {
  public:
    explicit CRtpSessionMcastclientEx(const RtpSessionInfo& info);
    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* groupIp, uint16_t port, const char* localIp);
    bool IsHandshakeDone() const override { return true; }

  protected:
    CRtpSessionMcastclientEx(const RtpSessionInfo& info, uint8_t sessionType);
};

class CRtpSessionMcastserverEx : public CRtpSessionMcastclientEx {
  public:
    explicit CRtpSessionMcastserverEx(const RtpSessionInfo& info);
};

// Type 4: listens, serves exactly one connection, length-prefixed RTP.
class CRtpSessionTcpserver : public IProAcceptorObserver, public CRtpSessionBase {
  public:
    explicit CRtpSessionTcpserver(const RtpSessionInfo& info);
    ~CRtpSessionTcpserver() override;

    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor,
                            const char* localIp, uint16_t localPort, uint32_t timeoutSeconds);

    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnAccept(CProAcceptor* acceptor, int32_t sockId, const char* remoteIp,
                  uint16_t remotePort) override;
    void Fini() override;

  protected:
    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in*, size_t) override {
        return ReadLengthPrefixed(state, pool);
    }

  private:
    CProAcceptor* m_acceptor = nullptr;
};
