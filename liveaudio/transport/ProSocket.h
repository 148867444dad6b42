// Socket layer of the live-audio framework: thin wrappers over POSIX sockets
// with the framework's conventions (IPv4 only, 16-byte sockaddr_in records,
// sockets as int with -1 for none, calls retried on EINTR, EINPROGRESS folded
// into EWOULDBLOCK), plus the bare-socket entry points (open, close, address
// conversion). Stateless but for two once-flags; any thread.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// Address numbers are in network byte order; this value means "no address".
inline constexpr uint32_t PRO_NO_ADDRESS = 0xFFFFFFFFu;

// Once per process: SIGPIPE is ignored, so writes to a closed peer fail with EPIPE.
void ProIgnoreSigpipe();
// The thread's last error number, EINPROGRESS reported as EWOULDBLOCK.
int ProGetSocketError();

int ProSocket(int family, int type, int protocol);
// A connected pair of local stream sockets; both -1 on failure.
int ProSocketPair(int sockIds[2]);
// Sets SO_REUSEADDR first when reuse is set; binds with length 16.
int ProBind(int sockId, const sockaddr_in* localAddr, bool reuse);
int ProSetSockOpt(int sockId, int level, int option, const void* value, socklen_t valueLen);
int ProListen(int sockId);  // backlog 128
int ProAccept(int sockId, sockaddr_in* remoteAddr);
int ProConnect(int sockId, const sockaddr_in* remoteAddr);
ssize_t ProSend(int sockId, const void* buf, size_t size);
ssize_t ProRecv(int sockId, void* buf, size_t size);
ssize_t ProSendTo(int sockId, const void* buf, size_t size, const sockaddr_in* remoteAddr);
ssize_t ProRecvFrom(int sockId, void* buf, size_t size, sockaddr_in* remoteAddr);
// The reactor waits with poll (no limit on socket numbers); retried on EINTR.
int ProPoll(pollfd* fds, nfds_t count, int timeoutMs);
// Only FIONBIO is accepted; sets both FIONBIO and O_NONBLOCK; -1 only when both fail.
int ProSetNonBlocking(int sockId, unsigned long request, bool on);
int ProGetSockName(int sockId, sockaddr_in* addr);
int ProGetPeerName(int sockId, sockaddr_in* addr);
int ProShutdown(int sockId);  // both directions; -1 ignored
int ProClose(int sockId);     // -1 ignored

uint32_t ProHton32(uint32_t v);
uint32_t ProNtoh32(uint32_t v);
uint16_t ProHton16(uint16_t v);
uint16_t ProNtoh16(uint16_t v);

// Once per process: ignore SIGPIPE and seed the C pseudo-random generator.
void ProNetInit();

// A TCP (UDP) socket bound to the local address text (null or empty means any)
// and port, without address reuse; -1 for port 0 or on failure.
[[nodiscard]] int ProOpenTcpSockId(const char* localIp, uint16_t localPort);
[[nodiscard]] int ProOpenUdpSockId(const char* localIp, uint16_t localPort);
// Linger on with 0 s, shut down both directions, close; -1 ignored.
void ProCloseSockId(int sockId);

// Dotted quad, "localhost" (any case) or a host name looked up through the
// resolver (IPv4). Network byte order; PRO_NO_ADDRESS when none.
[[nodiscard]] uint32_t ProGetIpByName(const char* text);
// Writes "%u.%u.%u.%u" (first byte of the number first) into text (16 bytes
// or more) and returns it.
char* ProIpToText(uint32_t ip, char* text);

// Fills an IPv4 record from an address number (network order) and a port (host order).
void ProMakeAddr(sockaddr_in& addr, uint32_t ip, uint16_t port);
