// The server side of the live-audio handshake in front of the server session
// types 8 and 10: listens on a TCP port, sends each new client a challenge with
// a random nonce, reads exactly its frame A (never a byte of what follows),
// checks the password proof and the HMAC, asks the owner for the client's
// session observer, and makes the type 8 (or, secure, type 10) session on the
// socket, whose info carries the client's room id (IRtpSession::GetInfo) and
// whose peer mmId filter is the client's mmId. A client that has not answered
// within the answer time-out is dropped; the session closes with 60 when the
// client's frame B does not follow within the first-frame time-out.
//
// Runs one thread of its own (poll over the listening socket and the clients
// still in the handshake); the observer is called on that thread. Create and
// delete from any thread but that one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "liveaudio/rtp/RtpSession.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProThreadBase.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CRtpServerListener;

class IRtpServerListenerObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // A client proved the password. Return the observer for its session (the
    // session takes its own reference; return it with no extra reference), or
    // null to turn the client away.
    virtual IRtpSessionObserver* OnListenerClient(CRtpServerListener* listener,
                                                  const RtpSessionInfo& clientInfo,
                                                  const char* remoteIp, uint16_t remotePort) = 0;
    // The session made for that client; from now on it is the callee's (end
    // it with DeleteRtpSession). Its callbacks may already have begun.
    virtual void OnListenerSession(CRtpServerListener* listener, IRtpSession* session,
                                   const RtpSessionInfo& clientInfo) = 0;

  protected:
    virtual ~IRtpServerListenerObserver() = default;
};

struct RtpServerListenerConfig {
    const char* localIp = nullptr;           // null or empty: any
    uint16_t port = 0;                       // 0: the system chooses
    const char* password = nullptr;          // null: the build setting
    bool secure = false;                     // type 10 sessions instead of type 8
    bool cipherMode = true;                  // type 10: XOR (true) or block mode
    uint8_t keySize = 16;                    // type 10: 16, 32 or 64
    uint32_t ownMmId = 0;                    // mmId of the server's frames
    uint32_t answerTimeoutSeconds = 10;      // challenge to frame A; 0 means 10
    uint32_t firstFrameTimeoutSeconds = 30;  // accept frame to frame B; 0 means 60
};

class CRtpServerListener : public CProThreadBase {
  public:
    // Null when the socket cannot listen or the thread cannot start.
    static CRtpServerListener* Create(IRtpServerListenerObserver* observer, IProReactor* reactor,
                                      const RtpServerListenerConfig& config);
    ~CRtpServerListener() override;

    uint16_t GetPort() const { return m_port; }
    // Stops the thread and closes the clients still in the handshake; no
    // observer call follows. Sessions already handed out are not touched.
    void Stop();

  protected:
    void Svc() override;

  private:
    struct Pending {
        int sock;
        uint32_t nonce;
        uint64_t deadline;
        size_t got;
        uint8_t frame[224];
        std::string ip;
        uint16_t port;
    };

    CRtpServerListener(IRtpServerListenerObserver* observer, IProReactor* reactor,
                       const RtpServerListenerConfig& config);
    void AcceptOne();
    // False when the client is finished with (handed over or dropped).
    bool ReadAnswer(Pending& client);
    void HandOver(Pending& client);

    IRtpServerListenerObserver* m_observer;
    IProReactor* m_reactor;
    std::string m_password;
    bool m_secure;
    bool m_cipherMode;
    uint8_t m_keySize;
    uint32_t m_ownMmId;
    uint32_t m_answerTimeoutMs;
    uint32_t m_firstFrameTimeoutSeconds;
    int m_listenSock = -1;
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::vector<Pending> m_pending;  // listener thread only
    CProThreadMutex m_mutex;
    bool m_stopping = false;
    bool m_running = false;
};

CRtpServerListener* CreateRtpServerListener(IRtpServerListenerObserver* observer,
                                            IProReactor* reactor,
                                            const RtpServerListenerConfig& config);
// Null ignored; stops and destroys the listener.
void DeleteRtpServerListener(CRtpServerListener* listener);
