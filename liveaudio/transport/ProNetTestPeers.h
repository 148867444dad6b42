// Test observers for the transport tests: they record what the framework
// reports and let the test wait for it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProTestEvent.h"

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
