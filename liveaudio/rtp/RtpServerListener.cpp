/*
 * Accepts TCP clients of the live-audio link and takes each through the handshake on one thread of
 * its own. Create opens the listening socket and a wake pipe and starts the thread; Svc polls
 * these together with the clients still in the handshake. AcceptOne sends a client its challenge,
 * ReadAnswer gathers frame A over as many rounds as it takes, and HandOver checks it and turns the
 * socket into a session for the observer. The list of waiting clients belongs to that thread
 * alone, while the mutex guards the stop flags shared with Stop.
 */
#include "liveaudio/rtp/RtpServerListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "BuildSettings.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpHandshake.h"
#include "liveaudio/rtp/RtpSessionFactory.h"
#include "liveaudio/transport/ProTime.h"

namespace {

void CloseSock(int sock) {
    if (sock != -1) ProCloseSockId(sock);
}

bool SetNonBlocking(int sock) {
    int flags = fcntl(sock, F_GETFL, 0);
    return flags != -1 && fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

CRtpServerListener* CreateRtpServerListener(IRtpServerListenerObserver* observer,
                                            IProReactor* reactor,
                                            const RtpServerListenerConfig& config) {
    return CRtpServerListener::Create(observer, reactor, config);
}

void DeleteRtpServerListener(CRtpServerListener* listener) {
    delete listener;
}

// Takes a reference on the observer that the destructor gives back; Create has already ruled out a
// null one. An answer timeout of 0 means 10 seconds, kept as 10000 ms.
CRtpServerListener::CRtpServerListener(IRtpServerListenerObserver* observer, IProReactor* reactor,
                                       const RtpServerListenerConfig& config)
    : m_observer(observer),
      m_reactor(reactor),
      m_password(config.password != nullptr ? config.password : FL_LIVEAUDIO_PASSWORD),
      m_secure(config.secure),
      m_cipherMode(config.cipherMode),
      m_keySize(config.keySize),
      m_ownMmId(config.ownMmId),
      m_answerTimeoutMs((config.answerTimeoutSeconds == 0 ? 10 : config.answerTimeoutSeconds) *
                        1000),
      m_firstFrameTimeoutSeconds(config.firstFrameTimeoutSeconds) {
    m_observer->AddRef();
}

CRtpServerListener* CRtpServerListener::Create(IRtpServerListenerObserver* observer,
                                               IProReactor* reactor,
                                               const RtpServerListenerConfig& config) {
    if (observer == nullptr || reactor == nullptr) return nullptr;
    // A key size of 0 passes as well, and without a secure link the size is not looked at.
    if (config.secure && config.keySize != 0 && config.keySize != 16 && config.keySize != 32 &&
        config.keySize != 64) {
        return nullptr;
    }
    InitRtpFramework();
    auto* l = new CRtpServerListener(observer, reactor, config);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(config.port);
    const char* ip =
        config.localIp != nullptr && config.localIp[0] != '\0' ? config.localIp : "0.0.0.0";
    bool ok = inet_pton(AF_INET, ip, &addr.sin_addr) == 1;
    if (ok) {
        l->m_listenSock = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        socklen_t len = sizeof(addr);
        // The chain stops at the first failure, and deleting the listener then closes what was
        // opened. The listening socket must not block because AcceptOne accepts until nothing is
        // left, nor the pipe's read end because Svc drains it the same way. getsockname yields the
        // real port when the configured one is 0.
        ok = l->m_listenSock != -1 &&
             setsockopt(l->m_listenSock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
             bind(l->m_listenSock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
             listen(l->m_listenSock, 128) == 0 && SetNonBlocking(l->m_listenSock) &&
             getsockname(l->m_listenSock, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
             pipe(l->m_wake) == 0 && SetNonBlocking(l->m_wake[0]) && SetNonBlocking(l->m_wake[1]);
    }
    if (ok) {
        l->m_port = ntohs(addr.sin_port);
        l->m_running = l->Spawn(false);
        ok = l->m_running;
    }
    if (!ok) {
        delete l;
        return nullptr;
    }
    return l;
}

CRtpServerListener::~CRtpServerListener() {
    Stop();
    if (m_listenSock != -1) close(m_listenSock);
    for (int fd : m_wake) {
        if (fd != -1) close(fd);
    }
    m_observer->Release();
}

// A call on a listener that is not running, or that is already being stopped, returns at once.
void CRtpServerListener::Stop() {
    {
        CProThreadMutexGuard guard(m_mutex);
        if (!m_running || m_stopping) return;
        m_stopping = true;
    }
    // The flag is set before this byte is written, so the thread finds it when poll wakes. The
    // mutex is free during Wait because Svc takes it on each round and could not finish otherwise.
    char byte = 0;
    (void)!write(m_wake[1], &byte, 1);
    Wait();
    CProThreadMutexGuard guard(m_mutex);
    m_running = false;
}

void CRtpServerListener::Svc() {
    std::vector<pollfd> fds;
    for (;;) {
        {
            CProThreadMutexGuard guard(m_mutex);
            if (m_stopping) break;
        }
        // The order matters: slot 0 is the wake pipe, slot 1 the listening socket, and waiting
        // client i sits in slot i + 2.
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listenSock, POLLIN, 0});
        for (const Pending& p : m_pending) fds.push_back({p.sock, POLLIN, 0});
        // Deadlines follow the reactor's clock (which tests may hold still), so
        // clients in the handshake are looked at every 20 ms.
        int timeout = m_pending.empty() ? -1 : 20;
        int n = poll(fds.data(), fds.size(), timeout);
        // An interrupted poll goes on with n at -1: the results are ignored, but deadlines are
        // still checked.
        if (n < 0 && errno != EINTR) break;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            char scratch[64];
            // Emptied completely, or the next poll would return at once for the same byte.
            while (read(m_wake[0], scratch, sizeof(scratch)) > 0) {
            }
        }
        uint64_t now = m_reactor->GetClock()->GetTickCount();
        std::vector<Pending> still;
        for (size_t i = 0; i < m_pending.size(); ++i) {
            Pending& p = m_pending[i];
            bool keep = true;
            // Errors and hang-ups count too, so that recv reports them and the client is dropped.
            if (n > 0 && fds[i + 2].revents != 0) keep = ReadAnswer(p);
            // Once ReadAnswer returns false the socket is closed or handed over, so the deadline
            // must not close it again.
            if (keep && now >= p.deadline) {
                CloseSock(p.sock);
                keep = false;
            }
            if (keep) still.push_back(p);
        }
        m_pending.swap(still);
        // Comes after the loop because new clients join m_pending without a slot in this round's
        // fds.
        if (n > 0 && (fds[1].revents & POLLIN)) AcceptOne();
    }
    // Only clients still in the handshake are left here; sockets already handed over have gone
    // from the list.
    for (Pending& p : m_pending) CloseSock(p.sock);
    m_pending.clear();
}

void CRtpServerListener::AcceptOne() {
    // At most 16 clients a round, so a burst of connections does not hold up those already
    // waiting; poll reports the rest again.
    for (int i = 0; i < 16; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof(peer);
        int sock = accept(m_listenSock, reinterpret_cast<sockaddr*>(&peer), &len);
        if (sock == -1) return;
        int one = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        Pending p{};
        p.sock = sock;
        // One deadline for the whole answer, which further bytes do not extend.
        p.deadline = m_reactor->GetClock()->GetTickCount() + m_answerTimeoutMs;
        // Room for the longest IPv4 text, 15 characters, and its terminator.
        char ip[16] = {};
        inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof(ip));
        p.ip = ip;
        p.port = ntohs(peer.sin_port);
        uint8_t challenge[28];
        if (!SetNonBlocking(sock) || !RtpRandomBytes(&p.nonce, sizeof(p.nonce))) {
            CloseSock(sock);
            continue;
        }
        RtpBuildChallenge(p.nonce, challenge);
        // A fresh socket's send buffer takes the 28 bytes whole.
        if (send(sock, challenge, sizeof(challenge), MSG_NOSIGNAL) != ssize_t(sizeof(challenge))) {
            CloseSock(sock);
            continue;
        }
        m_pending.push_back(p);
    }
}

// Returns true while the client should stay in the list. Reading stops at the end of frame A, so
// bytes of frame B that have already arrived stay in the socket for the session.
bool CRtpServerListener::ReadAnswer(Pending& p) {
    ssize_t n = recv(p.sock, p.frame + p.got, sizeof(p.frame) - p.got, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        CloseSock(p.sock);
        return false;
    }
    // Nothing to read just now; the client keeps what it has gathered so far.
    if (n < 0) return true;
    p.got += size_t(n);
    // The frame header must announce frame A; anything else ends the client.
    if (p.got >= 8 && RtpFrameLength(p.frame) != kRtpFrameALength) {
        CloseSock(p.sock);
        return false;
    }
    if (p.got < sizeof(p.frame)) return true;
    HandOver(p);
    return false;
}

// The socket is closed here for a failed check, a client type that does not match the listener's
// mode, or an observer that declines by returning null. From the factory call on, this class no
// longer closes it.
void CRtpServerListener::HandOver(Pending& p) {
    RtpSessionInfo client{};
    if (!RtpCheckFrameA(p.frame, sizeof(p.frame), m_password.c_str(), p.nonce, client) ||
        client.sessionType != (m_secure ? RTP_ST_SSLCLIENT_EX : RTP_ST_TCPCLIENT_EX)) {
        CloseSock(p.sock);
        return;
    }
    IRtpSessionObserver* observer =
        m_observer->OnListenerClient(this, client, p.ip.c_str(), p.port);
    if (observer == nullptr) {
        CloseSock(p.sock);
        return;
    }
    RtpSessionInfo info{};
    info.roomId = client.roomId;
    info.ownMmId = m_ownMmId;
    // The roles are mirrored: the client's own id becomes the peer here, and also the filter for
    // incoming packets.
    info.peerMmId = client.ownMmId;
    info.inputEnabled = true;
    info.peerMmIdFilter = client.ownMmId;
    info.outputEnabled = true;
    info.mmType = client.mmType;
    std::string time;
    ProGetLocalTimeString(time);
    // The zeroed record supplies the terminator, as at most size - 1 characters are copied.
    std::strncpy(info.timeText, time.c_str(), sizeof(info.timeText) - 1);
    IRtpSession* session =
        m_secure ? CreateRtpSessionSslserverEx(observer, m_reactor, &info, p.sock, m_cipherMode,
                                               m_keySize, m_firstFrameTimeoutSeconds)
                 : CreateRtpSessionTcpserverEx(observer, m_reactor, &info, p.sock,
                                               m_firstFrameTimeoutSeconds);
    // A failed factory has closed the socket itself.
    if (session == nullptr) return;
    m_observer->OnListenerSession(this, session, client);
}
