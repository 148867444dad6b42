/*
 * Carries packets between TCP clients and the service, with the socket work done in asio handlers.
 * An accepted socket becomes a LinkConnection in connections_; its read loop gathers bytes, cuts
 * them into packets and passes these through received() to the sink. Outgoing bytes go the other
 * way: send() picks connections under mutex_ and posts to io_, where write() queues them and a
 * chain of asynchronous writes drains the queue. Pending handlers keep their connection alive
 * through a shared_ptr, but connections hold a plain pointer to the server, which must outlive the
 * open ones.
 */
#include "service/LinkServer.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <deque>
#include <vector>

namespace service {

using asio::ip::tcp;

// One accepted client: reads and cuts packets, writes queued bytes in order.
class LinkConnection : public std::enable_shared_from_this<LinkConnection> {
  public:
    // over_ takes its executor from socket_, so socket_ must stay declared before it.
    LinkConnection(LinkServer* server, ConnectionId id, tcp::socket socket)
        : server_(server), id_(id), socket_(std::move(socket)), over_(socket_.get_executor()) {}

    // Not part of the constructor: read() calls shared_from_this(), which needs a shared_ptr that
    // already owns the object.
    void start() { read(); }

    void write(std::string bytes) {
        if (closed_) return;
        // A client that does not read while others send to it would hold the stand-in's
        // memory without end: one that stays over the bound is closed, and what waited for it
        // goes with it; far over it, at once.
        const std::size_t bound = server_->limits_.maxQueuedBytes;
        // The new bytes count too: with the default limits the hard bound is 4 * 4 MiB = 16 MiB,
        // and a single larger message closes even an idle connection.
        if (queued_ + bytes.size() > LinkServer::kHardBoundFactor * bound) {
            closeForNotReading(queued_ + bytes.size());
            return;
        }
        queued_ += bytes.size();
        writes_.push_back(std::move(bytes));
        // A size of 1 means no write was running. Otherwise the running one's handler takes the
        // next string, so two writes never overlap on the socket.
        if (writes_.size() == 1) writeFront();
        // Without the watching_ test, each further write would restart the timer and push the
        // deadline back.
        if (queued_ > bound && !watching_) watchOverBound();
    }

    std::size_t queued() const { return queued_; }

    // Closes once the queued writes have gone out.
    void closeAfterWrites() {
        if (writes_.empty()) {
            close();
        } else {
            // The handler in writeFront() acts on this when the queue runs empty.
            closing_ = true;
        }
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        over_.cancel();
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        writes_.clear();
        queued_ = 0;
        // This drops the map's reference, so the caller of close() must hold its own shared_ptr,
        // as the handlers, the posted calls and shutdown() do.
        server_->closed(id_);
    }

    // Empty until setIdentity(). Guarded by the server's mutex_, whereas the queue and flags below
    // belong to the I/O thread.
    std::string identity;

  private:
    // Over the bound now: closed when still over it after the time allowed.
    void watchOverBound() {
        watching_ = true;
        over_.expires_after(server_->limits_.overBoundFor);
        auto self = shared_from_this();
        over_.async_wait([self](asio::error_code ec) {
            self->watching_ = false;
            if (ec || self->closed_) return;
            // Only the size at this moment counts. At or under the bound the connection stays, and
            // a later write() over it starts a new watch.
            if (self->queued_ > self->server_->limits_.maxQueuedBytes)
                self->closeForNotReading(self->queued_);
        });
    }

    // `waiting` is passed in because at the hard bound it includes a message that was never
    // queued.
    void closeForNotReading(std::size_t waiting) {
        std::fprintf(stderr, "%s link: connection %llu does not read (%zu bytes wait); closed\n",
                     linkName(server_->link_), static_cast<unsigned long long>(id_), waiting);
        close();
    }

    void read() {
        auto self = shared_from_this();
        socket_.async_read_some(asio::buffer(chunk_), [self](asio::error_code ec, std::size_t n) {
            if (ec) {
                self->close();
                return;
            }
            self->input_.insert(self->input_.end(), self->chunk_.begin(),
                                self->chunk_.begin() + static_cast<std::ptrdiff_t>(n));
            self->cut();
            // Reading resumes only after cut(), so chunk_ is never filled while still in use.
            if (!self->closed_) self->read();
        });
    }

    // One read may bring several packets or part of one. If input_ holds 100 bytes with packets of
    // 40 and 50, both are handed on and the last 10 move to the front to await the rest.
    void cut() {
        std::size_t offset = 0;
        while (!closed_ && offset < input_.size()) {
            CutResult r = cutPacket(input_.data() + offset, input_.data() + input_.size());
            if (r.status == CutStatus::kNeedMore) break;
            offset += r.consumed;
            // A packet found too large is still handed on before the connection closes.
            server_->received(id_, r.packet);
            if (r.status == CutStatus::kTooLarge) {
                close();
                return;
            }
        }
        if (closed_) return;
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    void writeFront() {
        auto self = shared_from_this();
        asio::async_write(socket_, asio::buffer(writes_.front()),
                          [self](asio::error_code ec, std::size_t) {
                              // close() has emptied writes_, so front() must not be touched after
                              // it.
                              if (self->closed_) return;
                              if (ec) {
                                  self->close();
                                  return;
                              }
                              self->queued_ -= self->writes_.front().size();
                              self->writes_.pop_front();
                              if (!self->writes_.empty()) {
                                  self->writeFront();
                              } else if (self->closing_) {
                                  self->close();
                              }
                          });
    }

    LinkServer* server_;
    ConnectionId id_;
    tcp::socket socket_;
    std::array<std::uint8_t, 16384> chunk_{};
    std::vector<std::uint8_t> input_;
    // The front string is the buffer being written; push_back on a deque does not move it.
    std::deque<std::string> writes_;
    std::atomic<std::size_t> queued_{0};  // bytes in writes_ (read from any thread)
    asio::steady_timer over_;             // runs while over the bound
    bool watching_ = false;
    bool closed_ = false;
    bool closing_ = false;
};

// io, recorder and nextId are kept by reference and must outlive the server. Servers sharing one
// counter never give out the same id.
LinkServer::LinkServer(asio::io_context& io, Link link, Recorder& recorder,
                       std::atomic<ConnectionId>& nextId, PacketSink sink, ConnectionSink events)
    : io_(io),
      link_(link),
      recorder_(recorder),
      nextId_(nextId),
      sink_(std::move(sink)),
      events_(std::move(events)),
      acceptor_(io) {}

LinkServer::~LinkServer() = default;

Status LinkServer::listen(const std::string& host, int port) {
    asio::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    // Only numeric addresses are accepted; no name is looked up.
    if (ec) return Status::failure("bad host " + host);
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    // Must precede bind() to have effect. Each step is skipped after an error, so the message
    // reports the first one.
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        return Status::failure(std::string(linkName(link_)) + " link cannot listen on port " +
                               std::to_string(port) + ": " + ec.message());
    }
    port_ = acceptor_.local_endpoint().port();
    accept();
    return {};
}

void LinkServer::accept() {
    acceptor_.async_accept([this](asio::error_code ec, tcp::socket socket) {
        if (ec) {
            // A failed accept does not end the loop unless the acceptor was closed or the wait
            // cancelled.
            if (acceptor_.is_open() && ec != asio::error::operation_aborted) accept();
            return;
        }
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const ConnectionId id = nextId_.fetch_add(1);
        auto connection = std::make_shared<LinkConnection>(this, id, std::move(socket));
        {
            std::lock_guard lock(mutex_);
            connections_[id] = connection;
        }
        // Recorded once it can be addressed: a test that saw it may push to it at once.
        if (events_) events_(link_, id, ConnectionEvent::kOpened);
        recorder_.connectionOpened(id, link_);
        // Reading starts last, so the sink gets no packet from an id before its kOpened event.
        connection->start();
        accept();
    });
}

std::size_t LinkServer::send(ConnectionId to, const std::string& bytes) {
    auto shared = std::make_shared<const std::string>(bytes);
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& [id, c] : connections_) {
        if (to != kAllConnections && id != to) continue;
        // Posting under the lock queues the calls in the order the senders took it. The handlers
        // share one copy of the bytes until write() takes its own.
        asio::post(io_, [c = c, shared] { c->write(*shared); });
        ++n;
    }
    return n;
}

std::size_t LinkServer::sendToIdentity(const std::string& identity, const std::string& bytes) {
    auto shared = std::make_shared<const std::string>(bytes);
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& [id, c] : connections_) {
        // Several connections may carry the same identity; all of them get the bytes.
        if (c->identity != identity) continue;
        asio::post(io_, [c = c, shared] { c->write(*shared); });
        ++n;
    }
    return n;
}

std::size_t LinkServer::queuedBytes() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (auto& [id, c] : connections_) n += c->queued();
    return n;
}

std::size_t LinkServer::close(ConnectionId to) {
    std::vector<std::shared_ptr<LinkConnection>> victims;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (to == kAllConnections || it->first == to) {
                victims.push_back(it->second);
                // Erased at once, so no later send() can pick it; closed() then finds nothing to
                // erase.
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& c : victims) asio::post(io_, [c] { c->closeAfterWrites(); });
    return victims.size();
}

void LinkServer::setIdentity(ConnectionId id, std::string identity) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        // A first identity or a repeated one is no change; "100001" followed by "100003" is.
        changed = !it->second->identity.empty() && it->second->identity != identity;
        it->second->identity = identity;
    }
    recorder_.setIdentity(id, std::move(identity));
    // Called without the lock, so the sink may call send() or close(), which take mutex_
    // themselves.
    if (changed && events_) events_(link_, id, ConnectionEvent::kReidentified);
}

void LinkServer::shutdown() {
    asio::error_code ignored;
    acceptor_.close(ignored);
    std::map<ConnectionId, std::shared_ptr<LinkConnection>> all;
    {
        std::lock_guard lock(mutex_);
        // Swapped out because close() leads to closed(), which locks mutex_ and erases from
        // connections_; doing that inside a locked loop over it would deadlock.
        all.swap(connections_);
    }
    for (auto& [id, c] : all) c->close();
}

void LinkServer::received(ConnectionId id, const InPacket& packet) {
    if (sink_) sink_(link_, id, packet);
}

// Reached once per connection, since LinkConnection::close() returns early when repeated.
void LinkServer::closed(ConnectionId id) {
    {
        std::lock_guard lock(mutex_);
        connections_.erase(id);
    }
    recorder_.connectionClosed(id);
    if (events_) events_(link_, id, ConnectionEvent::kClosed);
}

}  // namespace service
