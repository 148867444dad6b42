// Transport interfaces of the live-audio framework: a byte pipe over one
// socket (TCP, UDP or multicast) that reports to one observer. Upcalls of one
// transport never overlap (callback mutex); they come from its I/O reactor
// thread and the normal timer thread. Downcalls (SendData, RequestOnSend,
// getters, Fini through ProDeleteTransport) may come from any thread,
// including from inside the upcalls.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

inline constexpr int PRO_TRANS_TCP = 1;
inline constexpr int PRO_TRANS_UDP = 2;
inline constexpr int PRO_TRANS_MCAST = 3;

// The receive ring as the observer sees it: read in place only from inside
// IProTransportObserver::OnRecv.
class IProRecvPool {
  public:
    virtual size_t PeekDataSize() const = 0;
    // Copies exactly size bytes from the front without consuming them, or
    // nothing when fewer are held.
    virtual void PeekData(void* buf, size_t size) const = 0;
    // Consumes size bytes from the front, or nothing when fewer are held.
    virtual void Flush(size_t size) = 0;
    virtual ~IProRecvPool() = default;
};

class IProTransport;

class IProTransportObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // Bytes arrived in the receive ring; remoteAddr is the peer (TCP) or the
    // datagram's sender (UDP), remoteAddrLen 16.
    virtual void OnRecv(IProTransport* transport, const sockaddr_in* remoteAddr,
                        size_t remoteAddrLen) = 0;
    // The last block went out (TCP), or the writable event after a datagram
    // (UDP), or a requested send event.
    virtual void OnSend(IProTransport* transport) = 0;
    // Once per transport; no callback follows. errorCode is the socket error
    // (for example ECONNREFUSED, ECONNRESET), 0 when the peer closed in order.
    virtual void OnClose(IProTransport* transport, int errorCode) = 0;
    virtual void OnHeartbeat(IProTransport* transport) = 0;

  protected:
    virtual ~IProTransportObserver() = default;
};

class IProTransport {
  public:
    virtual int GetType() const = 0;  // PRO_TRANS_TCP, _UDP or _MCAST
    virtual int GetSockId() const = 0;
    // Fill text (16 bytes or more) with the dotted quad and return it.
    virtual const char* GetLocalIp(char* text) const = 0;
    virtual uint16_t GetLocalPort() const = 0;
    virtual const char* GetRemoteIp(char* text) const = 0;
    virtual uint16_t GetRemotePort() const = 0;
    virtual IProRecvPool* GetRecvPool() = 0;
    // TCP: copies the block (destination ignored); refused while a block is
    // pending: wait for OnSend. UDP: sends the datagram now to remoteAddr (when
    // given with length 16) or to the default destination.
    [[nodiscard]] virtual bool SendData(const void* buf, size_t size,
                                        const sockaddr_in* remoteAddr = nullptr,
                                        size_t remoteAddrLen = 0) = 0;
    virtual void RequestOnSend() = 0;
    virtual void SuspendRecv() = 0;
    virtual void ResumeRecv() = 0;
    // TCP: the socket counts as readable only once bytes are waiting (1, the default: any),
    // or the peer has closed. A reader with enough buffered takes the stream in batches,
    // one wake-up of its reactor each; lowering it hands over what waits at once.
    virtual void SetRecvLowWater(size_t bytes) = 0;
    // A recurring OnHeartbeat every seconds (0 means 10); no effect while one runs.
    virtual void StartHeartbeat(uint32_t seconds) = 0;
    virtual void StopHeartbeat() = 0;

  protected:
    virtual ~IProTransport() = default;
};
