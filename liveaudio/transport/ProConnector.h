// Connector: one outgoing TCP connection that never blocks its caller. The
// connect starts on the normal timer thread (a span-0 timer), completes on the
// accept/connect reactor thread, and is bounded by a time-out counted from
// Init. Exactly one IProConnectorObserver::OnConnect is delivered (unless Fini
// comes first), with no connector lock held; the observer may delete the
// connector from inside it.
//
// A connecting socket reported writable counts as connected. A refused
// connection is therefore handed over as a socket whose first read fails:
// the TCP transport made on it reports OnClose with ECONNREFUSED.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "liveaudio/transport/ProEventHandler.h"

class CProTpReactorTask;
class CProConnector;

class IProConnectorObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // sockId is the connected socket (now the observer's) or -1 on failure.
    virtual void OnConnect(CProConnector* connector, int sockId, const char* remoteIp,
                           uint16_t remotePort) = 0;

  protected:
    virtual ~IProConnectorObserver() = default;
};

class CProConnector : public CProEventHandler {
  public:
    CProConnector() = default;

    // recvBufSize 0 -> 57344, sendBufSize 0 -> 8192, timeoutSeconds 0 -> 60,
    // localIp null or empty -> any. False for null observer or reactor, an
    // empty remote address, port 0, or a connector already set up.
    [[nodiscard]] bool Init(IProConnectorObserver* observer, CProTpReactorTask* reactor,
                            const char* remoteIp, uint16_t remotePort, uint32_t recvBufSize,
                            uint32_t sendBufSize, uint32_t timeoutSeconds, const char* localIp);
    // Cancels both timers and the registration; no callback follows.
    void Fini();

    void OnTimer(uint32_t timerId) override;
    void OnInput(int sockId) override;
    void OnOutput(int sockId) override;
    void OnException(int sockId) override;

  protected:
    ~CProConnector() override;

  private:
    void StartConnect();
    // Clears the state under the mutex; returns the observer to call (or null).
    IProConnectorObserver* FinishLocked();
    void Fail();

    int m_sockId = -1;
    sockaddr_in m_localAddr{};
    sockaddr_in m_remoteAddr{};
    uint32_t m_recvBufSize = 57344;
    uint32_t m_sendBufSize = 8192;
    uint32_t m_timeoutSeconds = 60;
    IProConnectorObserver* m_observer = nullptr;
    CProTpReactorTask* m_reactor = nullptr;
    uint32_t m_connectTimerId = 0;
    uint32_t m_timeoutTimerId = 0;
    bool m_registered = false;
    CProThreadMutex m_mutex;
};
