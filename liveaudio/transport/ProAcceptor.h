// Acceptor: listens on a local address and hands every accepted socket to its
// observer, on the accept/connect reactor thread (one accept per readable
// event). Made by ProCreateAcceptor, ended by ProDeleteAcceptor.
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "liveaudio/transport/ProEventHandler.h"

class CProTpReactorTask;
class CProAcceptor;

class IProAcceptorObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // The accepted socket now belongs to the observer.
    virtual void OnAccept(CProAcceptor* acceptor, int sockId, const char* remoteIp,
                          uint16_t remotePort) = 0;

  protected:
    virtual ~IProAcceptorObserver() = default;
};

class CProAcceptor : public CProEventHandler {
  public:
    CProAcceptor() = default;

    // localIp null or empty -> any; port 0 lets the system choose;
    // recvBufSize 0 -> 57344, sendBufSize 0 -> 8192. False on null arguments,
    // an acceptor already set up, or any socket failure.
    [[nodiscard]] bool Init(IProAcceptorObserver* observer, CProTpReactorTask* reactor,
                            const char* localIp, uint16_t localPort, uint32_t recvBufSize,
                            uint32_t sendBufSize);
    void Fini();
    virtual uint16_t GetLocalPort() const;

    void OnInput(int sockId) override;

  protected:
    ~CProAcceptor() override;

  private:
    int m_sockId = -1;
    sockaddr_in m_localAddr{};
    IProAcceptorObserver* m_observer = nullptr;
    CProTpReactorTask* m_reactor = nullptr;
    mutable CProThreadMutex m_mutex;
};
