// Test observers for the transport tests: they record what the framework
// reports and let the test wait for it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProTestEvent.h"
#include "liveaudio/transport/ProThreadMutex.h"

class TestConnectObserver : public IProConnectorObserver, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnConnect(CProConnector*, int sockId, const char* remoteIp, uint16_t remotePort) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sockets.push_back(sockId);
            ip = remoteIp;
            port = remotePort;
        }
        event.Post();
    }
    std::mutex mutex;
    std::vector<int> sockets;
    std::string ip;
    uint16_t port = 0;
    ProTestEvent event;
};

class TestAcceptObserver : public IProAcceptorObserver, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnAccept(CProAcceptor*, int sockId, const char* remoteIp, uint16_t) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            sockets.push_back(sockId);
            ip = remoteIp;
        }
        event.Post();
    }
    std::mutex mutex;
    std::vector<int> sockets;
    std::string ip;
    ProTestEvent event;
};

// Drains the receive ring on every OnRecv into `received`.
class TestTransportObserver : public IProTransportObserver, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnRecv(IProTransport* transport, const sockaddr_in* from, size_t fromLen) override {
        IProRecvPool* pool = transport->GetRecvPool();
        std::string bytes(pool->PeekDataSize(), '\0');
        pool->PeekData(bytes.data(), bytes.size());
        pool->Flush(bytes.size());
        {
            std::lock_guard<std::mutex> lock(mutex);
            received += bytes;
            lastFrom = *from;
            lastFromLen = fromLen;
            ++recvCalls;
            if (closes != 0) {
                recvAfterClose = true;
            }
        }
        if (onRecv) {
            onRecv(transport);
        }
        recvEvent.Post();
    }
    void OnSend(IProTransport* transport) override {
        if (onSend) {
            onSend(transport);
        }
        sendEvent.Post();
    }
    void OnClose(IProTransport*, int errorCode) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++closes;
            closeCode = errorCode;
        }
        closeEvent.Post();
    }
    void OnHeartbeat(IProTransport*) override { heartbeatEvent.Post(); }

    size_t ReceivedSize() {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }

    std::mutex mutex;
    std::string received;
    sockaddr_in lastFrom{};
    size_t lastFromLen = 0;
    int recvCalls = 0;
    int closes = 0;
    int closeCode = -12345;
    bool recvAfterClose = false;
    std::function<void(IProTransport*)> onRecv;  // set before traffic starts
    std::function<void(IProTransport*)> onSend;
    ProTestEvent recvEvent, sendEvent, closeEvent, heartbeatEvent;
};

// A timer observer that reports each firing. A gated one keeps the timer thread
// inside its callback until Open(): timers of the same reactor wait behind it.
class TestTimerMarker : public IProOnTimer, public CProRefCount {
  public:
    explicit TestTimerMarker(bool gated = false) : m_gated(gated) {}
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnTimer(uint32_t) override {
        event.Post();
        if (m_gated) {
            m_gate.Wait(nullptr);
        }
    }
    void Open() { m_gate.Signal(); }
    ProTestEvent event;

  private:
    const bool m_gated;
    CProThreadMutexCondition m_gate;
};

// Waits until the reactor's normal timer thread has fired everything due now: a
// span-0 timer set now fires after every timer due before it, in the same pass or
// an earlier one, and each timer's callback has returned before the next starts.
inline bool SettleTimers(IProReactor* reactor) {
    auto* marker = new TestTimerMarker;
    const bool ok = reactor->SetupTimer(marker, 0, false) != 0 && marker->event.WaitFor(1);
    marker->Release();
    return ok;
}
