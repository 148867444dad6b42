/*
 * Carries a session from attachment to shutdown: TakeObserver and AttachTransport fill the state,
 * transport and timer callbacks turn events into observer calls, and FiniBase takes it all apart.
 * Callbacks take the callback mutex, then the state mutex, return if the session is detached, add
 * a reference to the observer, and drop the state mutex before calling out. That extra reference
 * keeps the observer alive should FiniBase release the session's own during the call. m_open goes
 * false with the first close report, which limits OnCloseSession to one call and silences later
 * deliveries.
 */
#include "liveaudio/rtp/RtpSessionBase.h"

#include <arpa/inet.h>

#include <cstring>

#include "liveaudio/rtp/RtpFramework.h"

namespace {

// 16 bytes hold the longest dotted address, 15 characters and the NUL. Null text gives null back,
// without a conversion.
const char* AddressText(const sockaddr_in& addr, char* text) {
    if (text == nullptr) return nullptr;
    if (inet_ntop(AF_INET, &addr.sin_addr, text, 16) == nullptr) std::strcpy(text, "0.0.0.0");
    return text;
}

}  // namespace

CRtpSessionBase::CRtpSessionBase(const RtpSessionInfo& info, uint8_t sessionType) : m_info(info) {
    m_info.sessionType = sessionType;
    // The caller may have filled all 64 bytes, so the last is forced to NUL to keep timeText a
    // bounded string.
    m_info.timeText[sizeof(m_info.timeText) - 1] = '\0';
    m_localAddr.sin_family = AF_INET;
    m_remoteAddr.sin_family = AF_INET;
    m_configuredRemoteAddr.sin_family = AF_INET;
}

CRtpSessionBase::~CRtpSessionBase() = default;

void CRtpSessionBase::GetInfo(RtpSessionInfo* info) const {
    if (info == nullptr) return;
    CProThreadMutexGuard guard(m_mutex);
    *info = m_info;
}

int32_t CRtpSessionBase::GetSockId() const {
    CProThreadMutexGuard guard(m_mutex);
    return m_transport != nullptr ? int32_t(m_transport->GetSockId()) : -1;
}

const char* CRtpSessionBase::GetLocalIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return AddressText(m_localAddr, text);
}

uint16_t CRtpSessionBase::GetLocalPort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ntohs(m_localAddr.sin_port);
}

// State mutex held. Types 1 and 2 have two candidates: with configured port 4000 and m_remoteAddr
// at port 4002, 4002 wins while m_followSender is set; an all-zero m_remoteAddr leaves the
// configured address in force. Other types know only m_remoteAddr.
const sockaddr_in& CRtpSessionBase::PeerAddress() const {
    uint8_t type = m_info.sessionType;
    if (type == RTP_ST_UDPCLIENT || type == RTP_ST_UDPSERVER) {
        bool differs = m_remoteAddr.sin_addr.s_addr != m_configuredRemoteAddr.sin_addr.s_addr ||
                       m_remoteAddr.sin_port != m_configuredRemoteAddr.sin_port;
        bool remoteSet = m_remoteAddr.sin_addr.s_addr != 0 || m_remoteAddr.sin_port != 0;
        if (m_followSender && remoteSet && differs) return m_remoteAddr;
        return m_configuredRemoteAddr;
    }
    return m_remoteAddr;
}

const char* CRtpSessionBase::GetRemoteIp(char* text) const {
    CProThreadMutexGuard guard(m_mutex);
    return AddressText(PeerAddress(), text);
}

uint16_t CRtpSessionBase::GetRemotePort() const {
    CProThreadMutexGuard guard(m_mutex);
    return ntohs(PeerAddress().sin_port);
}

// Counts the header bytes sent ahead of the payload: 12 for the RTP header, 14 with the last two
// bytes of the frame header as length, 20 with the whole 8-byte frame header. 0 marks an unknown
// type, which SendPacket refuses.
size_t CRtpSessionBase::SendOffset() const {
    switch (m_info.sessionType) {
        case RTP_ST_UDPCLIENT_EX:
        case RTP_ST_UDPSERVER_EX:
        case RTP_ST_TCPCLIENT_EX:
        case RTP_ST_TCPSERVER_EX:
        case RTP_ST_SSLCLIENT_EX:
        case RTP_ST_SSLSERVER_EX:
        case RTP_ST_MCASTCLIENT_EX:
        case RTP_ST_MCASTSERVER_EX:
            return 20;
        case RTP_ST_UDPCLIENT:
        case RTP_ST_UDPSERVER:
        case RTP_ST_MCASTCLIENT:
        case RTP_ST_MCASTSERVER:
            return 12;
        case RTP_ST_TCPCLIENT:
        case RTP_ST_TCPSERVER:
            return 14;
        default:
            return 0;
    }
}

bool CRtpSessionBase::CanSend(const IRtpPacket* packet) const {
    if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr) return false;
    if (!m_ready.load() || !m_info.outputEnabled) return false;
    if (m_info.ownMmIdFilter != 0 && m_info.ownMmIdFilter != packet->GetMmId()) return false;
    return packet->GetMmType() == m_info.mmType;
}

// Without a transport the value is dropped, not remembered, so it has to be set after the
// attachment.
void CRtpSessionBase::SetInputLowWater(uint32_t bytes) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_transport != nullptr) m_transport->SetRecvLowWater(bytes);
}

// Sends in place from the packet's own buffer, stepping back over its headers. A 160-byte payload
// goes out as 180 bytes on type 8, and as 174 on type 4 with a length prefix of 172. The state
// mutex stays held through SendData, so FiniBase cannot detach the transport halfway.
bool CRtpSessionBase::SendPacket(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    size_t offset = SendOffset();
    if (offset == 0) return false;
    CProThreadMutexGuard guard(m_mutex);
    if (!CanSend(packet)) return false;
    // With offset 14 the frame header's length field (payload + 12, the RTP
    // packet's size) is the length prefix.
    const uint8_t* start = packet->GetPayloadBuffer() - offset;
    const sockaddr_in& peer = PeerAddress();
    return m_transport->SendData(start, packet->GetPayloadSize() + offset, &peer, sizeof(peer));
}

void CRtpSessionBase::RequestOnSend() {
    CProThreadMutexGuard guard(m_mutex);
    if (m_observer != nullptr && m_reactor != nullptr && m_transport != nullptr) {
        m_transport->RequestOnSend();
    }
}

void CRtpSessionBase::CancelTimers() {
    if (m_reactor != nullptr) {
        if (m_timeoutTimerId != 0) m_reactor->CancelTimer(m_timeoutTimerId);
        if (m_immediateTimerId != 0) m_reactor->CancelTimer(m_immediateTimerId);
    }
    // Zeroed ids also disarm a timer that has already fired and is waiting for the mutex: OnTimer
    // then matches neither id.
    m_timeoutTimerId = 0;
    m_immediateTimerId = 0;
}

// The session owns the transport from here on; FiniBase deletes it. Without withPeer, m_remoteAddr
// keeps its earlier value.
void CRtpSessionBase::AttachTransport(IProTransport* transport, bool withPeer) {
    m_transport = transport;
    char ip[64] = {};
    m_localAddr.sin_family = AF_INET;
    inet_pton(AF_INET, transport->GetLocalIp(ip), &m_localAddr.sin_addr);
    m_localAddr.sin_port = htons(transport->GetLocalPort());
    if (withPeer) {
        m_remoteAddr.sin_family = AF_INET;
        inet_pton(AF_INET, transport->GetRemoteIp(ip), &m_remoteAddr.sin_addr);
        m_remoteAddr.sin_port = htons(transport->GetRemotePort());
    }
    transport->StartHeartbeat(GetRtpHeartbeatSeconds());
}

void CRtpSessionBase::TakeObserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                   bool timeoutTimer, uint32_t timeoutSeconds) {
    observer->AddRef();
    m_observer = observer;
    m_reactor = reactor;
    m_clock = reactor->GetClock();
    // Starts the input watchdog of OnHeartbeat from now; left at 0, the first beat could already
    // count as a time-out.
    m_lastInputTime = m_clock.load()->GetTickCount();
    if (timeoutTimer) {
        // Widened before multiplying: 5,000,000 s is 5,000,000,000 ms, more than 32 bits hold.
        uint64_t span = uint64_t(timeoutSeconds == 0 ? 60 : timeoutSeconds) * 1000;
        m_timeoutTimerId = reactor->SetupTimer(this, span, false);
    } else {
        // A zero delay moves OnOkSession to OnTimer, out of this call and its held state mutex.
        m_immediateTimerId = reactor->SetupTimer(this, 0, false);
    }
}

// Uses up the caller's packet reference on every path, even when the link is already closed and
// the observer hears nothing. Any outcome but kNone ends the wait for the peer, so the timers go
// first.
bool CRtpSessionBase::Deliver(StateLock& state, Outcome outcome, IRtpPacket* packet,
                              bool readyNow) {
    if (outcome != Outcome::kNone) CancelTimers();
    IRtpSessionObserver* observer = m_observer;
    if (observer != nullptr) observer->AddRef();
    state.reset();
    if (m_open && observer != nullptr) {
        if (outcome == Outcome::kError) {
            m_open = false;
            observer->OnCloseSession(this, kRtpCloseError);
        } else if (readyNow) {
            if (!m_ready.load()) {
                m_ready = true;
                observer->OnOkSession(this);
            }
            if (packet != nullptr) observer->OnRecvSession(this, packet);
        }
    }
    if (packet != nullptr) packet->Release();
    if (observer != nullptr) observer->Release();
    // Also reached when an earlier event closed the link; repeating Fini does no harm because
    // FiniBase returns once the observer is gone.
    if (!m_open) {
        Fini();
        return false;
    }
    return true;
}

void CRtpSessionBase::OnSend(IProTransport* transport) {
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    // A transport other than the current one is a late caller and is ignored.
    if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr ||
        transport != m_transport || !m_ready.load()) {
        return;
    }
    IRtpSessionObserver* observer = m_observer;
    observer->AddRef();
    state.reset();
    if (m_open) observer->OnSendSession(this, false);
    observer->Release();
}

// Reports only: unlike the time-out paths it does not call Fini, so transport and timers stay
// attached until Fini runs.
void CRtpSessionBase::OnClose(IProTransport* transport, int errorCode) {
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr ||
        transport != m_transport) {
        return;
    }
    IRtpSessionObserver* observer = m_observer;
    observer->AddRef();
    state.reset();
    if (m_open) {
        m_open = false;
        observer->OnCloseSession(this, errorCode);
    }
    observer->Release();
}

void CRtpSessionBase::OnHeartbeat(IProTransport* transport) {
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr ||
        transport != m_transport || !m_ready.load()) {
        return;
    }
    uint8_t type = m_info.sessionType;
    // The range tests rely on the enum's numeric order: 5 to 10 send the keep-alive, 7 to 10 also
    // have the input watchdog.
    if (type >= RTP_ST_UDPCLIENT_EX && type <= RTP_ST_SSLSERVER_EX) {
        static const uint8_t kKeepAlive[8] = {};
        (void)m_transport->SendData(kKeepAlive, sizeof(kKeepAlive), nullptr, 0);
    }
    if (type < RTP_ST_TCPCLIENT_EX || type > RTP_ST_SSLSERVER_EX) return;
    uint64_t now = m_clock.load()->GetTickCount();
    // Checked only on a beat, so the close comes with the first beat at or past the limit. With a
    // limit of 30 s and last input at 100,000 ms, that is 130,000 ms or later.
    if (now - m_lastInputTime < uint64_t(GetRtpRecvTimeoutSeconds()) * 1000) return;
    IRtpSessionObserver* observer = m_observer;
    observer->AddRef();
    state.reset();
    if (m_open) {
        m_open = false;
        observer->OnCloseSession(this, kRtpCloseTimeout);
    }
    observer->Release();
    Fini();
}

void CRtpSessionBase::OnTimer(uint32_t timerId) {
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    // Id 0 means no timer here, so it must not match a cleared field.
    if (m_observer == nullptr || m_reactor == nullptr || timerId == 0) return;
    if (timerId == m_timeoutTimerId) {
        CancelTimers();
        IRtpSessionObserver* observer = m_observer;
        observer->AddRef();
        state.reset();
        if (m_open) {
            m_open = false;
            observer->OnCloseSession(this, kRtpCloseTimeout);
        }
        observer->Release();
        Fini();
    } else if (timerId == m_immediateTimerId) {
        // Types still in their handshake only clear the id; their OnOkSession comes later through
        // Deliver.
        bool done = IsHandshakeDone();
        if (done) {
            CancelTimers();
        } else {
            m_immediateTimerId = 0;  // one-shot: it has fired
        }
        IRtpSessionObserver* observer = m_observer;
        observer->AddRef();
        state.reset();
        // Deliver may have announced the session already, on a packet that beat this timer;
        // m_ready prevents a second OnOkSession.
        if (m_open && !m_ready.load() && done) {
            m_ready = true;
            observer->OnOkSession(this);
        }
        observer->Release();
        if (!m_open) Fini();
    }
}

// Detaches the fields under the state mutex, then deletes the transport and releases the observer
// outside it, so neither runs foreign code under that lock. The cleared pointers make late
// callbacks return early and a second call do nothing.
void CRtpSessionBase::FiniBase() {
    IProTransport* transport = nullptr;
    IRtpSessionObserver* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr) return;
        CancelTimers();
        if (m_companionSock != -1) {
            ProCloseSockId(m_companionSock);
            m_companionSock = -1;
        }
        transport = m_transport;
        observer = m_observer;
        m_transport = nullptr;
        m_observer = nullptr;
        m_reactor = nullptr;
    }
    if (transport != nullptr) ProDeleteTransport(transport);
    observer->Release();
}
