/*
 * Opens the UDP, multicast and single-connection TCP endpoints of RTP sessions and turns what
 * arrives on them into packets for the observer. The Init methods follow one pattern under
 * m_mutex: refuse a second start, open the port or ports, then hand the result and the observer to
 * the base class. Received bytes come in through ReadFrame, where a true result asks for another
 * pass over the same pool and false ends it. The bare RTP classes take one packet per datagram;
 * the Ex classes walk 8-byte-headed frames and, outside multicast, let no data through before a
 * probe has arrived. The TCP server swaps its acceptor for a transport when the first client
 * connects.
 */
#include "liveaudio/rtp/RtpSessionUdp.h"

#include <arpa/inet.h>

#include <cstring>

#include "liveaudio/rtp/RtpFramework.h"

namespace {

// Limit on tries when the caller passes port 0; a port given by the caller is tried once.
constexpr int kPortAttempts = 300;
constexpr size_t kProbePayload = 1100;
// The length field of a probe frame: 12 bytes of RTP header plus the 1100 of payload. With the
// 8-byte frame header in front, a probe is 1120 bytes on the wire.
constexpr uint16_t kProbeLength = 1112;

// Compares the two fields that identify a peer, both still in network byte order. A comparison of
// the whole struct would also look at its padding.
bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Relies on the numbering of the types: the multicast ones, 11 to 14, are the highest. A unicast
// type numbered above them would be treated as multicast in the constructors and in ReadFrame.
bool IsMulticastType(uint8_t type) {
    return type >= RTP_ST_MCASTCLIENT;
}

}  // namespace

// ---- types 1, 2, 11, 12 ----

CRtpSessionUdpclient::CRtpSessionUdpclient(const RtpSessionInfo& info)
    : CRtpSessionUdpclient(info, RTP_ST_UDPCLIENT) {}

CRtpSessionUdpclient::CRtpSessionUdpclient(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionBase(info, sessionType) {
    // Filters passed in by the caller are overwritten for multicast types; unicast types keep
    // theirs.
    if (IsMulticastType(sessionType)) {
        m_info.peerMmIdFilter = 0;
        m_info.ownMmIdFilter = 0;
    }
}

// Serves the derived server and multicast classes too. The shutdown has to run in this body,
// because once it ends virtual calls no longer reach this class's ReadFrame.
CRtpSessionUdpclient::~CRtpSessionUdpclient() {
    FiniBase();
}

CRtpSessionUdpserver::CRtpSessionUdpserver(const RtpSessionInfo& info)
    : CRtpSessionUdpclient(info, RTP_ST_UDPSERVER) {}

// RTP uses an even port with the odd one above it, so an odd localPort is refused and both ports
// must be free: 5004 also claims 5005. With localPort 0, new candidates are drawn until a pair
// opens or the attempts run out.
bool CRtpSessionUdpclient::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                bool followSender, const char* localIp, uint16_t localPort) {
    if (observer == nullptr || reactor == nullptr || (localPort & 1) != 0) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) return false;
    int attempts = localPort == 0 ? kPortAttempts : 1;
    IProTransport* transport = nullptr;
    for (int i = 0; i < attempts && transport == nullptr; ++i) {
        uint16_t port = localPort != 0 ? localPort : AllocRtpUdpPort();
        // The companion goes first, so a taken port + 1 costs no transport. With a fixed port the
        // continue ends the loop and Init fails.
        int32_t companion = ProOpenUdpSockId(localIp, uint16_t(port + 1));
        if (companion == -1) continue;
        transport = ProCreateUdpTransport(this, reactor, localIp, port, nullptr, 0, 0, 0);
        if (transport == nullptr) {
            // Without this, each failed attempt would leave a socket open and its odd port
            // occupied.
            ProCloseSockId(companion);
        } else {
            m_companionSock = companion;
        }
    }
    if (transport == nullptr) return false;
    AttachTransport(transport, false);
    m_followSender = followSender;
    // Bare RTP has no handshake to wait for, hence no timeout, unlike types 5 and 6.
    TakeObserver(observer, reactor, false, 0);
    return true;
}

// Null, empty or unresolvable addresses, port 0 and the multicast types are ignored without a
// report, and the earlier setting stays.
void CRtpSessionUdpclient::SetRemoteIpAndPort(const char* ip, uint16_t port) {
    if (ip == nullptr || ip[0] == '\0' || port == 0) return;
    if (m_info.sessionType != RTP_ST_UDPCLIENT && m_info.sessionType != RTP_ST_UDPSERVER) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // The lookup runs before m_mutex is taken, so a slow one does not hold up the other users of
    // the lock.
    uint32_t number = ProGetIpByName(ip);
    if (number == 0xFFFFFFFFu) return;
    addr.sin_addr.s_addr = number;
    CProThreadMutexGuard guard(m_mutex);
    // Stored apart from m_remoteAddr, which ReadFrame overwrites with the latest sender, so
    // incoming packets do not undo this setting.
    m_configuredRemoteAddr = addr;
}

bool CRtpSessionUdpclient::ReadFrame(StateLock& state, IProRecvPool* pool,
                                     const sockaddr_in* remoteAddr, size_t addrLen) {
    // One datagram a pass, and one pass.
    size_t size = pool->PeekDataSize();
    if (size == 0) return false;
    if (!m_info.inputEnabled) {
        // Disabled input still empties the pool, so old datagrams do not turn up once input is
        // enabled again.
        pool->Flush(size);
        return false;
    }
    if (size > kRtpMaxPayloadSize) {
        // No RTP packet of this link is that long: ignored like any other
        // malformed datagram.
        pool->Flush(size);
        return false;
    }
    Outcome outcome = Outcome::kNone;
    IRtpPacket* packet = TakeBarePacket(pool, size, outcome);
    // A datagram that yields no packet ends here quietly; only kError is passed on to Deliver.
    if (outcome != Outcome::kPacket) {
        if (outcome == Outcome::kError) (void)Deliver(state, outcome, nullptr, true);
        return false;
    }
    uint8_t type = m_info.sessionType;
    // Reached only after the datagram has parsed as RTP, so malformed ones never change the peer
    // address. Multicast sessions skip this, since their senders may be many. It comes before
    // Deliver, so the address already matches the packet being passed on.
    if ((type == RTP_ST_UDPCLIENT || type == RTP_ST_UDPSERVER) && remoteAddr != nullptr &&
        addrLen >= sizeof(sockaddr_in)) {
        m_remoteAddr = *remoteAddr;
    }
    (void)Deliver(state, Outcome::kPacket, packet, true);
    return false;
}

// ---- types 5, 6, 13, 14 ----

CRtpSessionUdpclientEx::CRtpSessionUdpclientEx(const RtpSessionInfo& info)
    : CRtpSessionUdpclientEx(info, RTP_ST_UDPCLIENT_EX) {}

CRtpSessionUdpclientEx::CRtpSessionUdpclientEx(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionBase(info, sessionType) {
    // Repeated from the bare RTP class, because the Ex classes do not derive from it.
    if (IsMulticastType(sessionType)) {
        m_info.peerMmIdFilter = 0;
        m_info.ownMmIdFilter = 0;
    }
}

CRtpSessionUdpclientEx::~CRtpSessionUdpclientEx() {
    FiniBase();
}

CRtpSessionUdpserverEx::CRtpSessionUdpserverEx(const RtpSessionInfo& info)
    : CRtpSessionUdpclientEx(info, RTP_ST_UDPSERVER_EX) {}

// The frame is sent from 20 bytes before the payload, which covers the 8-byte frame header and the
// 12-byte RTP header: 1120 bytes, whose length field ReadFrame expects to be 1112. m_transport
// must already be attached. If no packet can be created, nothing is sent.
void CRtpSessionUdpclientEx::SendProbe(const sockaddr_in* to) {
    static const uint8_t kZeros[kProbePayload] = {};
    IRtpPacket* probe = CreateRtpPacket(kZeros, sizeof(kZeros));
    if (probe == nullptr) return;
    probe->SetMmId(m_info.ownMmId);
    probe->SetMmType(m_info.mmType);
    (void)m_transport->SendData(probe->GetPayloadBuffer() - 20, kProbePayload + 20, to,
                                to != nullptr ? sizeof(*to) : 0);
    probe->Release();
}

// Needs a remote address but leaves the local port at 0, so neither the even-port rule nor a
// companion socket applies here.
bool CRtpSessionUdpclientEx::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                  const char* remoteIp, uint16_t remotePort, const char* localIp,
                                  uint32_t timeoutSeconds) {
    if (observer == nullptr || reactor == nullptr || remoteIp == nullptr || remoteIp[0] == '\0' ||
        remotePort == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) return false;
    IProTransport* transport =
        ProCreateUdpTransport(this, reactor, localIp, 0, remoteIp, remotePort, 0, 0);
    if (transport == nullptr) return false;
    AttachTransport(transport, true);
    TakeObserver(observer, reactor, true, timeoutSeconds);
    // Sent last, when transport and observer are in place for the answer. This is the one probe a
    // client sends; ReadFrame sends one only on the server side.
    SendProbe(nullptr);
    return true;
}

// Keeps the even-port rule but opens no companion, so an occupied port + 1 does not matter. A
// failed automatic port is replaced by a new candidate on the next turn.
bool CRtpSessionUdpserverEx::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                  const char* localIp, uint16_t localPort,
                                  uint32_t timeoutSeconds) {
    if (observer == nullptr || reactor == nullptr || (localPort & 1) != 0) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) return false;
    int attempts = localPort == 0 ? kPortAttempts : 1;
    IProTransport* transport = nullptr;
    for (int i = 0; i < attempts && transport == nullptr; ++i) {
        uint16_t port = localPort != 0 ? localPort : AllocRtpUdpPort();
        transport = ProCreateUdpTransport(this, reactor, localIp, port, nullptr, 0, 0, 0);
    }
    if (transport == nullptr) return false;
    AttachTransport(transport, false);
    TakeObserver(observer, reactor, true, timeoutSeconds);
    return true;
}

// Each pass takes one frame from the front of the pool. A datagram with frames of length 16 and 20
// holds 52 bytes: the first pass removes 24, and the next, if Deliver allows one, finds the
// remaining 28.
bool CRtpSessionUdpclientEx::ReadFrame(StateLock& state, IProRecvPool* pool,
                                       const sockaddr_in* remoteAddr, size_t addrLen) {
    // Frames of one datagram; anything malformed drops the rest of it.
    const uint8_t type = m_info.sessionType;
    const bool multicast = IsMulticastType(type);
    size_t held = pool->PeekDataSize();
    if (held == 0) return false;
    size_t length = 0;
    // A frame must lie wholly inside its datagram: length 100 needs 108 bytes held. A frame cut
    // short is not completed from a later datagram.
    if (!PeekFrameHeader(pool, held, length) || held < length + 8) {
        pool->Flush(held);
        return false;
    }
    // An empty frame is skipped, whoever sent it and whether or not the handshake is done. Only
    // its header is removed, so a frame behind it is still read.
    if (length == 0) {
        pool->Flush(8);
        return true;
    }
    bool fromPeer = remoteAddr != nullptr && addrLen >= sizeof(sockaddr_in) &&
                    SameAddress(*remoteAddr, m_remoteAddr);
    // A client knows its server from the start and checks each sender. A server has no peer until
    // the probe arrives, so it checks only afterwards.
    if (!multicast && (type == RTP_ST_UDPCLIENT_EX || m_handshakeDone) && !fromPeer) {
        pool->Flush(held);
        return false;
    }
    if (!multicast && !m_handshakeDone) {
        if (length != kProbeLength) {
            pool->Flush(held);
            return false;
        }
        // The earlier length check guarantees that all 1120 bytes are held. They are copied out
        // because the validation needs them in one piece.
        uint8_t probe[kProbeLength + 8];
        pool->PeekData(probe, sizeof(probe));
        if (!IsValidRtpFrame(probe, sizeof(probe))) {
            pool->Flush(held);
            return false;
        }
        pool->Flush(sizeof(probe));
        m_handshakeDone = true;
        // The server learns its peer from the probe and answers with its own. A client does not
        // answer, having sent its probe in Init; for it, this probe is the answer.
        if (type == RTP_ST_UDPSERVER_EX && remoteAddr != nullptr) {
            m_remoteAddr = *remoteAddr;
            SendProbe(&m_remoteAddr);
        }
        return Deliver(state, Outcome::kHandshakeDone, nullptr, true);
    }
    // Placed after the handshake, so a session with input disabled can still complete it.
    if (!m_info.inputEnabled) {
        pool->Flush(held);
        return false;
    }
    auto* packet = static_cast<CRtpPacket*>(CreateRtpPacketBySize(length + 8));
    // Running out of memory is the one case here that is reported as an error; bad frames are only
    // dropped.
    if (packet == nullptr) {
        pool->Flush(held);
        (void)Deliver(state, Outcome::kError, nullptr, true);
        return false;
    }
    uint8_t* frame = packet->GetAreaBuffer();
    pool->PeekData(frame, length + 8);
    if (!AcceptsDataFrame(packet, frame, length + 8)) {
        packet->Release();
        pool->Flush(held);
        return false;
    }
    // Removes this frame alone, unlike the failure paths, which empty the pool. It happens before
    // Deliver, so the next pass starts at the next frame.
    pool->Flush(length + 8);
    return Deliver(state, Outcome::kPacket, packet, true);
}

// ---- multicast ----

namespace {

// Port choice of the multicast types: companion socket on port + 1 for the
// bare-RTP types, then the transport on the port.
IProTransport* OpenMcast(IProTransportObserver* observer, IProReactor* reactor, const char* groupIp,
                         uint16_t port, const char* localIp, bool companion,
                         int32_t& companionSock) {
    int attempts = port == 0 ? kPortAttempts : 1;
    for (int i = 0; i < attempts; ++i) {
        uint16_t p = port != 0 ? port : AllocRtpUdpPort();
        int32_t c = -1;
        if (companion) {
            c = ProOpenUdpSockId(localIp, uint16_t(p + 1));
            // The odd port is taken: try another candidate, or give up if the port was fixed.
            if (c == -1) continue;
        }
        IProTransport* t = ProCreateMcastTransport(observer, reactor, groupIp, p, 0, 0, localIp);
        if (t != nullptr) {
            // Written on success only, so a failed call leaves the caller's member as it was.
            // Without a companion it becomes -1.
            companionSock = c;
            return t;
        }
        if (c != -1) ProCloseSockId(c);
    }
    return nullptr;
}

}  // namespace

CRtpSessionMcastclient::CRtpSessionMcastclient(const RtpSessionInfo& info)
    : CRtpSessionMcastclient(info, RTP_ST_MCASTCLIENT) {}
CRtpSessionMcastclient::CRtpSessionMcastclient(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionUdpclient(info, sessionType) {}
CRtpSessionMcastserver::CRtpSessionMcastserver(const RtpSessionInfo& info)
    : CRtpSessionMcastclient(info, RTP_ST_MCASTSERVER) {}

// The group address is required, while port 0 means an automatic choice.
bool CRtpSessionMcastclient::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                  const char* groupIp, uint16_t port, const char* localIp) {
    if (observer == nullptr || reactor == nullptr || (port & 1) != 0 || groupIp == nullptr ||
        groupIp[0] == '\0') {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) return false;
    // Bare RTP keeps the port pair here too: group port 5004 also holds 5005.
    IProTransport* t = OpenMcast(this, reactor, groupIp, port, localIp, true, m_companionSock);
    if (t == nullptr) return false;
    AttachTransport(t, true);
    TakeObserver(observer, reactor, false, 0);
    return true;
}

CRtpSessionMcastclientEx::CRtpSessionMcastclientEx(const RtpSessionInfo& info)
    : CRtpSessionMcastclientEx(info, RTP_ST_MCASTCLIENT_EX) {}
CRtpSessionMcastclientEx::CRtpSessionMcastclientEx(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionUdpclientEx(info, sessionType) {}
CRtpSessionMcastserverEx::CRtpSessionMcastserverEx(const RtpSessionInfo& info)
    : CRtpSessionMcastclientEx(info, RTP_ST_MCASTSERVER_EX) {}

bool CRtpSessionMcastclientEx::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                    const char* groupIp, uint16_t port, const char* localIp) {
    if (observer == nullptr || reactor == nullptr || (port & 1) != 0 || groupIp == nullptr ||
        groupIp[0] == '\0') {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) return false;
    // Ex types take no companion, so m_companionSock is set to -1.
    IProTransport* t = OpenMcast(this, reactor, groupIp, port, localIp, false, m_companionSock);
    if (t == nullptr) return false;
    AttachTransport(t, true);
    TakeObserver(observer, reactor, false, 0);
    return true;
}

// ---- type 4 ----

CRtpSessionTcpserver::CRtpSessionTcpserver(const RtpSessionInfo& info)
    : CRtpSessionBase(info, RTP_ST_TCPSERVER) {}

// The class's own Fini is needed here, because FiniBase knows nothing of m_acceptor.
CRtpSessionTcpserver::~CRtpSessionTcpserver() {
    CRtpSessionTcpserver::Fini();
}

bool CRtpSessionTcpserver::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                const char* localIp, uint16_t localPort, uint32_t timeoutSeconds) {
    if (observer == nullptr || reactor == nullptr || (localPort & 1) != 0) return false;
    // A missing local address means all interfaces. It is spelled out because inet_pton below
    // needs a text.
    const char* ip = localIp != nullptr && localIp[0] != '\0' ? localIp : "0.0.0.0";
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr ||
        m_acceptor != nullptr) {
        return false;
    }
    int attempts = localPort == 0 ? kPortAttempts : 1;
    for (int i = 0; i < attempts && m_acceptor == nullptr; ++i) {
        uint16_t port = localPort != 0 ? localPort : AllocRtpTcpPort();
        int32_t companion = ProOpenTcpSockId(ip, uint16_t(port + 1));
        if (companion == -1) continue;
        m_acceptor = ProCreateAcceptor(this, reactor, ip, port, 0, 0);
        if (m_acceptor == nullptr) {
            ProCloseSockId(companion);
        } else {
            m_companionSock = companion;
        }
    }
    if (m_acceptor == nullptr) return false;
    // While listening there is no transport to take the address from. Filling it in here lets a
    // caller read the chosen port and give it to the client before anyone connects.
    m_localAddr.sin_family = AF_INET;
    m_localAddr.sin_port = htons(ProGetAcceptorPort(m_acceptor));
    inet_pton(AF_INET, ip, &m_localAddr.sin_addr);
    TakeObserver(observer, reactor, true, timeoutSeconds);
    return true;
}

// Lock order is m_callbackMutex, then m_mutex. The first stays held through the observer calls,
// the second is let go before them.
void CRtpSessionTcpserver::OnAccept(CProAcceptor* acceptor, int32_t sockId, const char*, uint16_t) {
    if (acceptor == nullptr || sockId == -1) return;
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    // A connection that comes after Fini, or after another was accepted, is closed at once.
    if (m_observer == nullptr || m_reactor == nullptr || m_acceptor == nullptr ||
        acceptor != m_acceptor) {
        ProCloseSockId(sockId);
        return;
    }
    bool error = false;
    IProTransport* transport = ProCreateTcpTransport(this, m_reactor, sockId, 0);
    // Clearing the member makes later accepts fail the check above and keeps Fini from deleting
    // the same acceptor; the parameter still holds the pointer for the deletion at the end.
    m_acceptor = nullptr;
    CancelTimers();
    if (transport == nullptr) {
        ProCloseSockId(sockId);
        error = true;
    } else {
        AttachTransport(transport, true);
    }
    IRtpSessionObserver* observer = m_observer;
    // Fini may drop the session's reference as soon as m_mutex is free, so the callback needs one
    // of its own.
    observer->AddRef();
    state.reset();
    // Cleared before the close is reported, so a closed session gets no further callback from
    // here.
    if (m_open) {
        if (error) {
            m_open = false;
            observer->OnCloseSession(this, kRtpCloseError);
        } else if (!m_ready.load()) {
            m_ready = true;
            observer->OnOkSession(this);
        }
    }
    observer->Release();
    ProDeleteAcceptor(acceptor);
}

// Whichever of Fini and OnAccept gets m_mutex first takes the pointer, so the acceptor is deleted
// once. The deletion itself runs outside the lock.
void CRtpSessionTcpserver::Fini() {
    CProAcceptor* acceptor = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer != nullptr && m_reactor != nullptr) {
            acceptor = m_acceptor;
            m_acceptor = nullptr;
        }
    }
    if (acceptor != nullptr) ProDeleteAcceptor(acceptor);
    FiniBase();
}
