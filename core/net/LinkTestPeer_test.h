// Test helpers for the links: a server peer on the test's run loop (accepts one
// client, records what it sends, writes what the test gives it) and a server
// packet writer of its own, independent of the client's codec.
#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopAsio.h"
#include "platform/foundation/Value.h"

namespace linktest {

inline platform::Bytes serverPacket(int type, const std::string& body, uint8_t command = 254) {
    platform::Bytes p = {0xCA, 0xFE, 0xBA, 0xBE, command};
    auto u32 = [&p](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) p.push_back(uint8_t(v >> s));
    };
    u32(1);
    u32(uint32_t(body.size()) + 9);
    p.push_back(1);
    p.push_back(0);
    p.push_back(0);
    u32(uint32_t(body.size()) + 8);
    p.push_back(uint8_t(type >> 8));
    p.push_back(uint8_t(type));
    p.push_back(0);
    p.push_back(0);
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

inline std::string shortStr(const std::string& s) {
    return std::string{char(s.size() >> 8), char(s.size() & 0xFF)} + s;
}
inline std::string longStr(const std::string& s) {
    const uint32_t n = uint32_t(s.size());
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + s;
}

// One packet the client wrote: a data packet's type and body, or a heartbeat (type -1).
struct ClientPacket {
    int type = 0;
    platform::Bytes body;
};

// The whole client packets at the start of `bytes`, in order (a packet cut short at the end is
// left out).
inline std::vector<ClientPacket> clientPackets(const platform::Bytes& bytes) {
    std::vector<ClientPacket> out;
    size_t at = 0;
    auto u32 = [&bytes](size_t i) {
        return uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
               uint32_t(bytes[i + 2]) << 8 | uint32_t(bytes[i + 3]);
    };
    while (bytes.size() - at >= 15) {
        if (bytes[at + 4] == 2) {
            out.push_back({-1, {}});
            at += 15;
            continue;
        }
        const size_t outer = u32(at + 9);
        if (outer < 8 || bytes.size() - at < 15 + outer) break;
        out.push_back({bytes[at + 19] << 8 | bytes[at + 20],
                       platform::Bytes(bytes.begin() + long(at + 23),
                                       bytes.begin() + long(at + 15 + outer))});
        at += 15 + outer;
    }
    return out;
}

class Peer {
  public:
    explicit Peer(platform::RunLoop& loop)
        : loop_(loop),
          acceptor_(platform::ioContext(loop), {asio::ip::make_address("127.0.0.1"), 0}) {
        accept();
    }
    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    bool connected() const { return socket_ && socket_->is_open(); }
    int accepted() const { return accepted_; }
    // Everything the client wrote since the last take().
    platform::Bytes take() {
        platform::Bytes out;
        out.swap(received_);
        return out;
    }
    size_t pending() const { return received_.size(); }
    void send(const platform::Bytes& bytes) { asio::write(*socket_, asio::buffer(bytes)); }
    void close() {
        asio::error_code ignored;
        if (socket_) socket_->close(ignored);
    }
    bool waitFor(size_t bytes) {
        return loop_.runUntil([&] { return received_.size() >= bytes; });
    }

  private:
    void accept() {
        auto socket = std::make_shared<asio::ip::tcp::socket>(platform::ioContext(loop_));
        acceptor_.async_accept(*socket, [this, socket](const asio::error_code& e) {
            if (e) return;
            socket_ = socket;
            ++accepted_;
            read(socket);
            accept();
        });
    }
    void read(std::shared_ptr<asio::ip::tcp::socket> socket) {
        socket->async_read_some(asio::buffer(buffer_),
                                [this, socket](const asio::error_code& e, size_t n) {
                                    if (e) return;
                                    received_.insert(received_.end(), buffer_, buffer_ + n);
                                    read(socket);
                                });
    }

    platform::RunLoop& loop_;
    asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<asio::ip::tcp::socket> socket_;
    uint8_t buffer_[65536];
    platform::Bytes received_;
    int accepted_ = 0;
};

}  // namespace linktest
