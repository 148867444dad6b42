// One TCP link server of the stand-in (the main link or the second link): accepts any
// number of clients on 127.0.0.1, cuts the packets they send and hands each one to a sink,
// and writes whatever it is asked to. Sockets live on the links' I/O thread, where the sink
// is called; send, close and setIdentity may be called from any thread: they pick the
// connections at once and queue the socket work on the I/O thread, never waiting for it.
// A connection whose bytes waiting to be written stay over a bound (a client that does not
// read) is closed, and what waited for it is let go (QueueLimits).
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "service/PacketReader.h"
#include "service/Recorder.h"
#include "service/Status.h"

namespace service {

class LinkConnection;

class LinkServer {
  public:
    using PacketSink = std::function<void(Link, ConnectionId, const InPacket&)>;
    // What happens to a connection: accepted and closed (on the I/O thread), or another
    // identity announced (on the thread of setIdentity).
    enum class ConnectionEvent { kOpened, kClosed, kReidentified };
    using ConnectionSink = std::function<void(Link, ConnectionId, ConnectionEvent)>;

    LinkServer(asio::io_context& io, Link link, Recorder& recorder,
               std::atomic<ConnectionId>& nextId, PacketSink sink, ConnectionSink events = {});
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    // Bytes waiting to be written to one connection: over maxQueuedBytes for overBoundFor, or
    // over kHardBoundFactor times it at any time, the connection is closed.
    struct QueueLimits {
        std::size_t maxQueuedBytes = 4u << 20;
        std::chrono::milliseconds overBoundFor{2000};
    };
    static constexpr std::size_t kHardBoundFactor = 4;
    // Sets the limits; call before listen().
    void setQueueLimits(QueueLimits limits) { limits_ = limits; }
    // Bytes waiting to be written, over every open connection.
    [[nodiscard]] std::size_t queuedBytes();

    // Binds host:port (0: a free port) and starts accepting. Call before the I/O thread runs.
    [[nodiscard]] Status listen(const std::string& host, int port);
    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] Link link() const { return link_; }

    // `to` = kAllConnections addresses every open connection. Return the number of
    // connections the bytes were queued for, or that were closed.
    std::size_t send(ConnectionId to, const std::string& bytes);
    std::size_t sendToIdentity(const std::string& identity, const std::string& bytes);
    // Closes after the bytes already queued for the connection have gone out.
    std::size_t close(ConnectionId to);
    void setIdentity(ConnectionId id, std::string identity);
    // I/O thread only: stops accepting and closes every connection at once.
    void shutdown();

  private:
    friend class LinkConnection;
    void accept();
    void received(ConnectionId id, const InPacket& packet);
    void closed(ConnectionId id);

    asio::io_context& io_;
    Link link_;
    Recorder& recorder_;
    std::atomic<ConnectionId>& nextId_;
    PacketSink sink_;
    ConnectionSink events_;
    asio::ip::tcp::acceptor acceptor_;
    int port_ = 0;
    QueueLimits limits_;
    std::mutex mutex_;  // guards connections_ and their identities
    std::map<ConnectionId, std::shared_ptr<LinkConnection>> connections_;
};

}  // namespace service
