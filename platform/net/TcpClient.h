// TcpClient: a TCP connection on a run loop (the phone platform's socket client).
// Connect, read, write and disconnect run on the loop's Asio io_context, so every
// delegate callback arrives on the loop's thread, between its other events. Used by
// the service links (core/net/Link). Loop thread only. A client that
// outlives its loop reports nothing more and may still be closed and destroyed.
//
// Bytes on a connection are counted from its start: bytesQueued() is every byte given to
// writeData(), bytesAcknowledged() the first of them that the peer's host has acknowledged
// (its TCP received them; whether its program read them the connection cannot tell). The
// acknowledged count is what the system's unacknowledged send queue no longer holds; it is
// read when asked, and a last time as the connection closes (also on a reset), and then kept
// until the next connect.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace platform {

class TcpClient;

// What a connection reports. All callbacks run on the loop's thread.
class TcpClientDelegate {
  public:
    virtual ~TcpClientDelegate() = default;
    // The connect started by connectToHost() completed.
    virtual void onSocketDidConnect(TcpClient&, const std::string& /*host*/, uint16_t /*port*/) {}
    // Bytes that one read brought (valid during the call only).
    virtual void onSocketDidRead(TcpClient&, std::span<const uint8_t> /*bytes*/) {}
    // The write with this tag was handed to the system completely.
    virtual void onSocketDidWrite(TcpClient&, long /*tag*/) {}
    // The connection is closing because of an error or because the peer closed it
    // (connect failed, reset, end of stream). Followed by onSocketDidDisconnect().
    virtual void onSocketWillDisconnect(TcpClient&, const Status& /*error*/) {}
    // The connection is closed. Not called after disconnect(), whose caller knows.
    virtual void onSocketDidDisconnect(TcpClient&) {}
};

class TcpClient : public std::enable_shared_from_this<TcpClient> {
  public:
    enum class State { Closed, Connecting, Connected };

    static std::shared_ptr<TcpClient> create(std::weak_ptr<TcpClientDelegate> delegate,
                                             RunLoop& loop = RunLoop::main());
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void setDelegate(std::weak_ptr<TcpClientDelegate> delegate) { delegate_ = std::move(delegate); }

    // Starts connecting (numeric address or host name). An error when the client is
    // not closed, the host is empty or the port is 0; then nothing is reported later.
    [[nodiscard]] Status connectToHost(const std::string& host, uint16_t port);
    // Asks for the next read (no time-out); at most one read is outstanding, so
    // asking again while one waits changes nothing. Ignored unless connected.
    void readData();
    // Queues bytes for writing, in order. An error (nothing written) unless connected.
    [[nodiscard]] Status writeData(Bytes bytes, long tag = 0);
    // Closes the connection now; pending reads and writes are dropped and no
    // further callback of this connection is delivered.
    void disconnect();

    // Writes queued and not yet taken completely by the system.
    size_t unwritten() const { return writes_.size(); }
    // Bytes given to writeData() on this connection (the last one, once closed).
    uint64_t bytesQueued() const { return queued_; }
    // Of those, the bytes the peer's host has acknowledged; asks the system while connected.
    uint64_t bytesAcknowledged();

    State state() const { return state_; }
    bool isConnected() const { return state_ == State::Connected; }
    const std::string& connectedHost() const { return host_; }
    uint16_t connectedPort() const { return port_; }

    struct Impl;

  private:
    TcpClient(std::weak_ptr<TcpClientDelegate> delegate, RunLoop& loop);
    void didConnect();
    void startRead();
    void startWrite();
    void closeWithError(const Status& error);
    // Reads the peer's acknowledgement from the system (connected only).
    void readAcknowledged();

    std::weak_ptr<TcpClientDelegate> delegate_;
    std::unique_ptr<Impl> impl_;
    State state_ = State::Closed;
    // Bumped on every connect and close: handlers of an older connection are ignored.
    uint64_t generation_ = 0;
    std::string host_;
    uint16_t port_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    struct PendingWrite {
        std::shared_ptr<Bytes> bytes;
        long tag;
        size_t done = 0;  // bytes of it the system has taken
    };
    std::deque<PendingWrite> writes_;
    uint64_t queued_ = 0;        // bytes given to writeData() on this connection
    uint64_t handed_ = 0;        // of those, bytes the system has taken
    uint64_t acknowledged_ = 0;  // of those, bytes the peer's host has acknowledged
};

}  // namespace platform
