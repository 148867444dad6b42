/*
 * Wraps the system's socket calls for the transports and adds opening, closing and name lookup on
 * top. Failed calls return -1 and the cause is read through ProGetSocketError; transfers, accept,
 * connect and poll are repeated when a signal interrupts them. IPv4 addresses travel as 32-bit
 * values in network byte order, while ports are passed in host order. Sockets created here are not
 * inherited across exec.
 */
#include "liveaudio/transport/ProSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

// Two flags are needed because ProNetInit calls ProIgnoreSigpipe inside its own call_once; a
// nested call on one shared flag could not complete.
std::once_flag g_sigpipeOnce;
std::once_flag g_netInitOnce;

int OpenBound(int type, const char* localIp, uint16_t localPort) {
    // Port 0, with which bind would choose a free port, is refused.
    if (localPort == 0) {
        return -1;
    }
    // A null or empty localIp binds to all local interfaces; a name that cannot be resolved is an
    // error instead.
    uint32_t ip = INADDR_ANY;
    if (localIp != nullptr && localIp[0] != '\0') {
        ip = ProGetIpByName(localIp);
        if (ip == PRO_NO_ADDRESS) {
            return -1;
        }
    }
    const int sockId = ProSocket(AF_INET, type, 0);
    if (sockId == -1) {
        return -1;
    }
    sockaddr_in addr{};
    ProMakeAddr(addr, ip, localPort);
    if (ProBind(sockId, &addr, false) != 0) {
        // The caller gets only -1, so the descriptor has to be closed here or it would leak.
        ProCloseSockId(sockId);
        return -1;
    }
    return sockId;
}

}  // namespace

void ProIgnoreSigpipe() {
    // This applies to the whole process: writing to a connection closed by its peer then fails
    // with EPIPE instead of ending the program.
    std::call_once(g_sigpipeOnce, [] { signal(SIGPIPE, SIG_IGN); });
}

int ProGetSocketError() {
    const int error = errno;
    // A non-blocking connect under way reports EINPROGRESS; mapping it lets callers test one code
    // for "not finished yet". Call this right after the failure, before another call changes
    // errno.
    return error == EINPROGRESS ? EWOULDBLOCK : error;
}

int ProSocket(int family, int type, int protocol) {
    // Setting the flag at creation leaves no gap in which another thread could fork and exec with
    // the descriptor open.
    const int sockId = socket(family, type | SOCK_CLOEXEC, protocol);
    return sockId < 0 ? -1 : sockId;
}

int ProSocketPair(int sockIds[2]) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockIds) != 0) {
        // With both ends at -1, passing them to ProCloseSockId does nothing.
        sockIds[0] = -1;
        sockIds[1] = -1;
        return -1;
    }
    return 0;
}

int ProBind(int sockId, const sockaddr_in* localAddr, bool reuse) {
    if (reuse) {
        const int on = 1;
        // The option affects the bind that follows, so it has to be set first.
        setsockopt(sockId, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    return bind(sockId, reinterpret_cast<const sockaddr*>(localAddr), sizeof(sockaddr_in));
}

int ProSetSockOpt(int sockId, int level, int option, const void* value, socklen_t valueLen) {
    return setsockopt(sockId, level, option, value, valueLen);
}

int ProListen(int sockId) {
    return listen(sockId, 128);
}

int ProAccept(int sockId, sockaddr_in* remoteAddr) {
    int rc;
    do {
        // accept4 overwrites the length, so each attempt starts with the full size again.
        socklen_t len = sizeof(sockaddr_in);
        rc = accept4(sockId, reinterpret_cast<sockaddr*>(remoteAddr), &len, SOCK_CLOEXEC);
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? -1 : rc;
}

int ProConnect(int sockId, const sockaddr_in* remoteAddr) {
    int rc;
    do {
        rc = connect(sockId, reinterpret_cast<const sockaddr*>(remoteAddr), sizeof(sockaddr_in));
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t ProSend(int sockId, const void* buf, size_t size) {
    ssize_t rc;
    do {
        // On a stream socket fewer than size bytes may be taken, so callers must use the returned
        // count. The flag suppresses SIGPIPE for this call even if ProIgnoreSigpipe has not run.
        rc = send(sockId, buf, size, MSG_NOSIGNAL);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t ProRecv(int sockId, void* buf, size_t size) {
    ssize_t rc;
    do {
        // On a stream socket, 0 for a non-empty buffer means that the peer has finished sending.
        rc = recv(sockId, buf, size, 0);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t ProSendTo(int sockId, const void* buf, size_t size, const sockaddr_in* remoteAddr) {
    ssize_t rc;
    do {
        rc = sendto(sockId, buf, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(remoteAddr),
                    sizeof(sockaddr_in));
    } while (rc < 0 && errno == EINTR);
    return rc;
}

ssize_t ProRecvFrom(int sockId, void* buf, size_t size, sockaddr_in* remoteAddr) {
    ssize_t rc;
    do {
        socklen_t len = sizeof(sockaddr_in);
        rc = recvfrom(sockId, buf, size, 0, reinterpret_cast<sockaddr*>(remoteAddr), &len);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

int ProPoll(pollfd* fds, nfds_t count, int timeoutMs) {
    int rc;
    do {
        rc = poll(fds, count, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

int ProSetNonBlocking(int sockId, unsigned long request, bool on) {
    if (request != FIONBIO) {
        return -1;
    }
    int value = on ? 1 : 0;
    const int rc1 = ioctl(sockId, FIONBIO, &value);
    int rc2 = -1;
    // The current flags are read first so that changing O_NONBLOCK keeps the others.
    const int flags = fcntl(sockId, F_GETFL, 0);
    if (flags != -1) {
        rc2 = fcntl(sockId, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
    }
    // The mode is set in two ways, and one success is enough.
    return (rc1 == -1 && rc2 == -1) ? -1 : 0;
}

int ProGetSockName(int sockId, sockaddr_in* addr) {
    socklen_t len = sizeof(sockaddr_in);
    return getsockname(sockId, reinterpret_cast<sockaddr*>(addr), &len);
}

int ProGetPeerName(int sockId, sockaddr_in* addr) {
    socklen_t len = sizeof(sockaddr_in);
    return getpeername(sockId, reinterpret_cast<sockaddr*>(addr), &len);
}

int ProShutdown(int sockId) {
    return sockId == -1 ? 0 : shutdown(sockId, SHUT_RDWR);
}

int ProClose(int sockId) {
    return sockId == -1 ? 0 : close(sockId);
}

uint32_t ProHton32(uint32_t v) {
    return htonl(v);
}
uint32_t ProNtoh32(uint32_t v) {
    return ntohl(v);
}
uint16_t ProHton16(uint16_t v) {
    return htons(v);
}
uint16_t ProNtoh16(uint16_t v) {
    return ntohs(v);
}

void ProNetInit() {
    std::call_once(g_netInitOnce, [] {
        ProIgnoreSigpipe();
        srand(static_cast<unsigned>(time(nullptr)));
    });
}

int ProOpenTcpSockId(const char* localIp, uint16_t localPort) {
    return OpenBound(SOCK_STREAM, localIp, localPort);
}

int ProOpenUdpSockId(const char* localIp, uint16_t localPort) {
    return OpenBound(SOCK_DGRAM, localIp, localPort);
}

void ProCloseSockId(int sockId) {
    if (sockId == -1) {
        return;
    }
    // With l_onoff 1 and l_linger 0, closing a TCP socket discards unsent data instead of
    // delivering it in the background. The option must be set before the close.
    linger option{};
    option.l_onoff = 1;
    option.l_linger = 0;
    setsockopt(sockId, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
    // Shutdown acts on the connection itself, even where another descriptor still refers to the
    // same socket.
    ProShutdown(sockId);
    ProClose(sockId);
}

uint32_t ProGetIpByName(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return PRO_NO_ADDRESS;
    }
    if (strcasecmp(text, "localhost") == 0) {
        // Answered as a literal, in any letter case, without asking the resolver.
        text = "127.0.0.1";
    }
    in_addr quad{};
    // inet_pton stores the address in network order, so it is returned without conversion.
    if (inet_pton(AF_INET, text, &quad) == 1 && quad.s_addr != PRO_NO_ADDRESS) {
        return quad.s_addr;
    }
    // Not a usable dotted quad: ask the resolver for an IPv4 address of the name.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &found) != 0 || found == nullptr) {
        return PRO_NO_ADDRESS;
    }
    uint32_t ip = PRO_NO_ADDRESS;
    for (const addrinfo* it = found; it != nullptr; it = it->ai_next) {
        if (it->ai_family == AF_INET && it->ai_addrlen >= sizeof(sockaddr_in)) {
            // The first IPv4 result wins and is copied out, since freeaddrinfo below frees the
            // list.
            ip = reinterpret_cast<const sockaddr_in*>(it->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    return ip;
}

char* ProIpToText(uint32_t ip, char* text) {
    const auto* b = reinterpret_cast<const unsigned char*>(&ip);
    snprintf(text, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

void ProMakeAddr(sockaddr_in& addr, uint32_t ip, uint16_t port) {
    memset(&addr, 0, sizeof(addr));
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Unlike the port, ip is stored as given and must already be in network order, as
    // ProGetIpByName returns it.
    addr.sin_addr.s_addr = ip;
}
