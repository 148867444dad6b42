// A tiny client of the stand-in for its own tests: a blocking TCP socket with a read time-out,
// and a form post helper. Independent of the app's client code. The time-outs only bound a
// hang (a loaded machine may take seconds); a test that expects silence passes its own.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "service/JsonUtil.h"

namespace service::testing {

class TcpPeer {
  public:
    explicit TcpPeer(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~TcpPeer() { ::close(fd_); }
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    bool connected() const { return connected_; }
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Exactly n bytes, or nothing when the peer closes or 30 s pass first.
    std::optional<std::string> read(std::size_t n) {
        std::string out(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(fd_, out.data() + got, n - got, 0);
            if (r <= 0) return std::nullopt;
            got += static_cast<std::size_t>(r);
        }
        return out;
    }
    // One whole server data packet (24-byte header, then the body its inner length counts),
    // or nothing when the peer closes or 30 s pass first.
    std::optional<std::string> readPacket() {
        auto head = read(24);
        if (!head) return std::nullopt;
        const auto u = [&](int at) { return uint32_t(uint8_t((*head)[at])); };
        const uint32_t inner = u(16) << 24 | u(17) << 16 | u(18) << 8 | u(19);
        if (inner < 8) return std::nullopt;
        auto body = read(inner - 8);
        if (!body) return std::nullopt;
        return *head + *body;
    }
    // True when the peer closed the connection (a read gives end of stream).
    bool closedByPeer() {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// Client data packet: 15-byte outer header, 8-byte inner header, body.
inline std::string clientPacket(int type, const std::string& body, uint32_t session = 1) {
    auto be = [](std::string& s, uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    std::string p = "\xCA\xFE\xBA\xBE";
    p.push_back(1);
    be(p, session, 4);
    be(p, body.size() + 8, 4);
    p.push_back(1);
    p.push_back(0);
    be(p, body.size() + 8, 4);
    be(p, static_cast<uint16_t>(type), 2);
    be(p, 0, 2);
    return p + body;
}

inline std::string longStringBytes(const std::string& text) {
    std::string s;
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xff));
    return s + text;
}

inline const std::string kHeartbeat("\xCA\xFE\xBA\xBE\x02\x00\x00\x00\x01\x00\x00\x00\x00\x01\x00",
                                    15);

// Posts the request form; the parsed reply, or null when there is none or it is not JSON.
inline bool postRequest(int port, const std::string& code, const std::string& json, JsonDoc& reply,
                        int readTimeoutMs = 30000) {
    httplib::Client client("127.0.0.1", port);
    // A loaded test machine can take longer than the library's 300 ms to connect.
    client.set_connection_timeout(10, 0);
    client.set_write_timeout(10, 0);
    client.set_read_timeout(readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000);
    auto res = client.Post("/req.aspx", httplib::Params{{"CMDId", code}, {"JSon", json}});
    if (!res) {
        std::fprintf(stderr, "request %s: no reply (%s)\n", code.c_str(),
                     httplib::to_string(res.error()).c_str());
        return false;
    }
    return parseJson(res->body, reply);
}

}  // namespace service::testing
