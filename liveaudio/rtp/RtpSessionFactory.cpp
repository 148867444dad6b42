/*
 * Builds each RTP session type by the same steps: refuse a null info, construct the concrete class
 * from the record, run its Init, and let Finish turn the result into a session or null. Argument
 * checks other than the null info, and the key size of the secure server, are left to Init. The
 * two types that start on an accepted socket also have to close it when they give up before Init
 * is reached. DeleteRtpSession is the counterpart for all of them: it finishes the session and
 * then drops the reference that the factory handed out.
 */
#include "liveaudio/rtp/RtpSessionFactory.h"

#include "liveaudio/rtp/RtpSessionSslclientEx.h"
#include "liveaudio/rtp/RtpSessionTcpclient.h"
#include "liveaudio/rtp/RtpSessionTcpserverEx.h"
#include "liveaudio/rtp/RtpSessionUdp.h"

namespace {

// Hands out the session's one reference, or releases a failed one.
template <typename T>
IRtpSession* Finish(T* session, bool ok) {
    // The sessions come from plain new, which throws instead of returning null, so the pointer
    // needs no null test here. On failure the reference being dropped is the one the caller would
    // have received.
    if (ok) return session;
    session->Release();
    return nullptr;
}

}  // namespace

IRtpSession* CreateRtpSessionUdpclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, bool followSender,
                                       const char* localIp, uint16_t localPort) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionUdpclient(*info);
    // Neither UDP factory takes a remote address or a time-out; followSender goes through to Init
    // unchanged.
    return Finish(s, s->Init(observer, reactor, followSender, localIp, localPort));
}

IRtpSession* CreateRtpSessionUdpserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, bool followSender,
                                       const char* localIp, uint16_t localPort) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionUdpserver(*info);
    return Finish(s, s->Init(observer, reactor, followSender, localIp, localPort));
}

IRtpSession* CreateRtpSessionTcpclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, const char* remoteIp,
                                       uint16_t remotePort, const char* localIp,
                                       uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionTcpclient(*info);
    // Init takes remote address, port and then the local address. Both addresses are const char*,
    // so swapping them would still compile.
    return Finish(s, s->Init(observer, reactor, remoteIp, remotePort, localIp, timeoutSeconds));
}

IRtpSession* CreateRtpSessionTcpserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, const char* localIp,
                                       uint16_t localPort, uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionTcpserver(*info);
    // A server has no remote address to give; the local port takes its place in the argument list.
    return Finish(s, s->Init(observer, reactor, localIp, localPort, timeoutSeconds));
}

IRtpSession* CreateRtpSessionUdpclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionUdpclientEx(*info);
    // Same argument order as the TCP client, though this is a UDP type: remote end, local address,
    // time-out.
    return Finish(s, s->Init(observer, reactor, remoteIp, remotePort, localIp, timeoutSeconds));
}

IRtpSession* CreateRtpSessionUdpserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* localIp,
                                         uint16_t localPort, uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionUdpserverEx(*info);
    return Finish(s, s->Init(observer, reactor, localIp, localPort, timeoutSeconds));
}

IRtpSession* CreateRtpSessionTcpclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         const char* password, uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    // The password goes to the constructor and not to Init, so it is already in the session when
    // Init starts the connection.
    auto* s = new CRtpSessionTcpclientEx(*info, password);
    return Finish(s, s->Init(observer, reactor, remoteIp, remotePort, localIp, timeoutSeconds));
}

IRtpSession* CreateRtpSessionTcpserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, int32_t sockId,
                                         uint32_t firstFrameTimeoutSeconds) {
    if (info == nullptr) {
        // The caller has given the socket away by calling, so it must be closed even though no
        // session was ever made to own it.
        ProCloseSockId(sockId);
        return nullptr;
    }
    auto* s = new CRtpSessionTcpserverEx(*info);
    // Init takes the socket over, so no close follows here when it fails; a second close could hit
    // a descriptor number already in use again.
    return Finish(s, s->Init(observer, reactor, sockId, firstFrameTimeoutSeconds));
}

IRtpSession* CreateRtpSessionSslclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         const char* password, uint32_t timeoutSeconds) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionSslclientEx(*info, password);
    // The && keeps Init from running, and so from starting a connection, when there is no
    // key-agreement state to answer the handshake with.
    bool ok = s->HasKeyAgreement() &&
              s->Init(observer, reactor, remoteIp, remotePort, localIp, timeoutSeconds);
    return Finish(s, ok);
}

IRtpSession* CreateRtpSessionSslserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, int32_t sockId,
                                         bool cipherMode, uint8_t keySize,
                                         uint32_t firstFrameTimeoutSeconds) {
    // Checked before anything is built. A key size of 24, for example, closes the socket and
    // returns null, while 0 passes and is left to the session class.
    if (info == nullptr || (keySize != 0 && keySize != 16 && keySize != 32 && keySize != 64)) {
        ProCloseSockId(sockId);
        return nullptr;
    }
    auto* s = new CRtpSessionSslserverEx(*info, cipherMode, keySize);
    // Init has not run at this point, so the session does not own the socket yet and releasing the
    // session would not close it.
    if (!s->HasKeyAgreement()) {
        ProCloseSockId(sockId);
        return Finish(s, false);
    }
    return Finish(s, s->Init(observer, reactor, sockId, firstFrameTimeoutSeconds));
}

IRtpSession* CreateRtpSessionMcastclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* groupIp,
                                         uint16_t port, const char* localIp) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionMcastclient(*info);
    // For the multicast types the group address and port stand where the TCP clients have the
    // remote end, and there is no time-out.
    return Finish(s, s->Init(observer, reactor, groupIp, port, localIp));
}

IRtpSession* CreateRtpSessionMcastserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* groupIp,
                                         uint16_t port, const char* localIp) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionMcastserver(*info);
    return Finish(s, s->Init(observer, reactor, groupIp, port, localIp));
}

IRtpSession* CreateRtpSessionMcastclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                           const RtpSessionInfo* info, const char* groupIp,
                                           uint16_t port, const char* localIp) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionMcastclientEx(*info);
    return Finish(s, s->Init(observer, reactor, groupIp, port, localIp));
}

IRtpSession* CreateRtpSessionMcastserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                           const RtpSessionInfo* info, const char* groupIp,
                                           uint16_t port, const char* localIp) {
    if (info == nullptr) return nullptr;
    auto* s = new CRtpSessionMcastserverEx(*info);
    return Finish(s, s->Init(observer, reactor, groupIp, port, localIp));
}

void DeleteRtpSession(IRtpSession* session) {
    if (session == nullptr) return;
    RtpSessionInfo info;
    session->GetInfo(&info);
    // Relies on RTP_ST_UDPCLIENT being the lowest and RTP_ST_MCASTSERVER_EX the highest session
    // type. A type added outside that range would be ignored here and never released.
    if (info.sessionType < RTP_ST_UDPCLIENT || info.sessionType > RTP_ST_MCASTSERVER_EX) return;
    // Fini is reached through the common base class, so another implementation of IRtpSession
    // gives null and is left untouched.
    auto* base = dynamic_cast<CRtpSessionBase*>(session);
    if (base == nullptr) return;
    // Fini must come first: Release ends the session only when no one else holds a reference, and
    // after it the pointer may no longer be used.
    base->Fini();
    base->Release();
}
