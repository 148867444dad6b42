/*
 * Builds and tears down the framework's objects for callers. Creation has two steps, construction
 * and then Init (Start for the reactor), and a failure in the second gives the new object up and
 * returns null. Deletion runs the other way, with Stop or Fini before the object or the caller's
 * reference is given up. A reactor arrives as an interface pointer and is cast back to its
 * concrete task before use.
 */
#include "liveaudio/transport/ProNet.h"

#include "liveaudio/transport/ProTcpTransport.h"
#include "liveaudio/transport/ProTpReactorTask.h"
#include "liveaudio/transport/ProUdpTransport.h"

namespace {

// The cast gives null for a null reactor and for any other implementation of the interface; the
// create functions pass that null on to Init.
CProTpReactorTask* Task(IProReactor* reactor) {
    return dynamic_cast<CProTpReactorTask*>(reactor);
}

}  // namespace

IProReactor* ProCreateReactor(uint32_t countA, uint32_t countB, IProClock* clock) {
    auto* task = new CProTpReactorTask(clock);
    if (!task->Start(countA, countB)) {
        // The reactor task is deleted directly, unlike the objects below, which are given up
        // through Release.
        delete task;
        return nullptr;
    }
    return task;
}

void ProDeleteReactor(IProReactor* reactor) {
    CProTpReactorTask* task = Task(reactor);
    if (task == nullptr) {
        return;
    }
    // The task is stopped while it is still whole. No references are counted here, so every
    // pointer to the reactor dangles after the delete.
    task->Stop();
    delete task;
}

CProAcceptor* ProCreateAcceptor(IProAcceptorObserver* observer, IProReactor* reactor,
                                const char* localIp, uint16_t localPort, uint32_t recvBufSize,
                                uint32_t sendBufSize) {
    auto* acceptor = new CProAcceptor;
    if (!acceptor->Init(observer, Task(reactor), localIp, localPort, recvBufSize, sendBufSize)) {
        // Gives up the creator's reference instead of deleting, so a reference taken elsewhere
        // during Init stays valid.
        acceptor->Release();
        return nullptr;
    }
    return acceptor;
}

uint16_t ProGetAcceptorPort(CProAcceptor* acceptor) {
    // Port 0 stands for "no acceptor".
    return acceptor == nullptr ? 0 : acceptor->GetLocalPort();
}

void ProDeleteAcceptor(CProAcceptor* acceptor) {
    if (acceptor == nullptr) {
        return;
    }
    // Release ends only the caller's reference and the object may live on through others, so Fini
    // is called explicitly and not left to the destructor.
    acceptor->Fini();
    acceptor->Release();
}

CProConnector* ProCreateConnector(IProConnectorObserver* observer, IProReactor* reactor,
                                  const char* remoteIp, uint16_t remotePort, uint32_t recvBufSize,
                                  uint32_t sendBufSize, uint32_t timeoutSeconds,
                                  const char* localIp) {
    auto* connector = new CProConnector;
    if (!connector->Init(observer, Task(reactor), remoteIp, remotePort, recvBufSize, sendBufSize,
                         timeoutSeconds, localIp)) {
        connector->Release();
        return nullptr;
    }
    return connector;
}

void ProDeleteConnector(CProConnector* connector) {
    if (connector == nullptr) {
        return;
    }
    // Fini needs a live object, so it has to come before the release, which may delete the
    // connector.
    connector->Fini();
    connector->Release();
}

// Takes a socket that is already open, such as one reported by OnConnect or OnAccept, whereas the
// UDP and multicast functions take addresses.
IProTransport* ProCreateTcpTransport(IProTransportObserver* observer, IProReactor* reactor,
                                     int sockId, size_t recvPoolSize) {
    auto* transport = new CProTcpTransport;
    if (!transport->Init(observer, Task(reactor), sockId, recvPoolSize)) {
        // Init keeps the socket only on success: it is still the caller's.
        transport->Release();
        return nullptr;
    }
    return transport;
}

IProTransport* ProCreateUdpTransport(IProTransportObserver* observer, IProReactor* reactor,
                                     const char* localIp, uint16_t localPort, const char* remoteIp,
                                     uint16_t remotePort, uint32_t recvBufSize,
                                     uint32_t sendBufSize) {
    auto* transport = new CProUdpTransport;
    if (!transport->Init(observer, Task(reactor), localIp, localPort, remoteIp, remotePort,
                         recvBufSize, sendBufSize)) {
        transport->Release();
        return nullptr;
    }
    return transport;
}

IProTransport* ProCreateMcastTransport(IProTransportObserver* observer, IProReactor* reactor,
                                       const char* groupIp, uint16_t port, uint32_t recvBufSize,
                                       uint32_t sendBufSize, const char* localIp) {
    auto* transport = new CProMcastTransport;
    if (!transport->Init(observer, Task(reactor), groupIp, port, recvBufSize, sendBufSize,
                         localIp)) {
        transport->Release();
        return nullptr;
    }
    return transport;
}

void ProDeleteTransport(IProTransport* transport) {
    // Fini and Release go through the common base, so one function serves the TCP, UDP and
    // multicast transports.
    auto* base = dynamic_cast<CProTransportBase*>(transport);
    if (base == nullptr) {
        return;
    }
    base->Fini();  // the multicast one leaves its group first
    base->Release();
}
