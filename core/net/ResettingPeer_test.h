// A test peer for the main link on the test's run loop that acts as a service's host in trouble:
// a small receive buffer (set before listen, so that about one message fits in it), reading the
// first connection only as far as the test says, then a reset (SO_LINGER 0) that drops what it
// has not read; just before, it learns those bytes (FIONREAD, MSG_PEEK). Every later connection
// is read whole, as a service that works would.
#pragma once

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <asio/ip/tcp.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopAsio.h"
#include "platform/foundation/Value.h"

namespace resettest {

using platform::Bytes;

class ResettingPeer {
  public:
    ResettingPeer(platform::RunLoop& loop, int receiveBuffer)
        : io_(platform::ioContext(loop)), acceptor_(io_) {
        acceptor_.open(asio::ip::tcp::v4());
        acceptor_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor_.listen();
        accept();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    size_t accepted() const { return connections_.size(); }
    // What the peer read of each connection, in the order accepted.
    std::vector<Bytes> read() const {
        std::vector<Bytes> out;
        for (const auto& c : connections_) out.push_back(c->read);
        return out;
    }
    // The first connection is read up to this many bytes (0: nothing) until reset().
    void readFirstUpTo(size_t bytes) { firstLimit_ = bytes; }
    // Bytes the current connection's host holds and the peer has not read.
    size_t unread() const {
        int n = 0;
        if (connections_.empty() || !connections_.back()->socket.is_open() ||
            ::ioctl(connections_.back()->socket.native_handle(), FIONREAD, &n) != 0)
            return 0;
        return size_t(n);
    }
    // Resets the current connection, dropping what it has not read; those bytes.
    Bytes reset() {
        Connection& c = *connections_.back();
        Bytes dropped(unread());
        if (!dropped.empty()) {
            const ssize_t n =
                ::recv(c.socket.native_handle(), dropped.data(), dropped.size(), MSG_PEEK);
            dropped.resize(n > 0 ? size_t(n) : 0);
        }
        asio::error_code ignored;
        c.socket.set_option(asio::socket_base::linger(true, 0), ignored);
        c.socket.close(ignored);
        return dropped;
    }

  private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        Bytes read;
        size_t limit = SIZE_MAX;
        uint8_t buffer[65536];
    };
    void accept() {
        auto c = std::make_shared<Connection>(io_);
        acceptor_.async_accept(c->socket, [this, c](const asio::error_code& e) {
            if (e) return;
            if (connections_.empty()) c->limit = firstLimit_;
            connections_.push_back(c);
            readMore(c);
            accept();
        });
    }
    void readMore(const std::shared_ptr<Connection>& c) {
        const size_t room = std::min(sizeof c->buffer, c->limit - c->read.size());
        if (room == 0 || !c->socket.is_open()) return;
        c->socket.async_read_some(asio::buffer(c->buffer, room),
                                  [this, c](const asio::error_code& e, size_t n) {
                                      if (e) return;
                                      c->read.insert(c->read.end(), c->buffer, c->buffer + n);
                                      readMore(c);
                                  });
    }

    asio::io_context& io_;
    asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Connection>> connections_;
    size_t firstLimit_ = SIZE_MAX;
};

}  // namespace resettest
