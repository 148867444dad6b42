/*
 * Opens an outgoing TCP connection, turns the connected socket into a transport, and tells the
 * observer when the session is ready or has failed. Init stores a connector, OnConnect replaces it
 * with a transport, and received data then goes to the reader that the class picks. The Ex class
 * also answers a challenge with a password proof and waits for an accept frame. m_connector is
 * shared under m_mutex, and whichever of OnConnect and Fini clears it also deletes the connector.
 */
#include "liveaudio/rtp/RtpSessionTcpclient.h"

#include <cstdio>
#include <cstring>

#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpHandshake.h"

CRtpSessionTcpclient::CRtpSessionTcpclient(const RtpSessionInfo& info)
    : CRtpSessionTcpclient(info, RTP_ST_TCPCLIENT) {}

CRtpSessionTcpclient::CRtpSessionTcpclient(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionBase(info, sessionType) {}

CRtpSessionTcpclient::~CRtpSessionTcpclient() {
    CRtpSessionTcpclient::Fini();
}

bool CRtpSessionTcpclient::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                const char* remoteIp, uint16_t remotePort, const char* localIp,
                                uint32_t timeoutSeconds) {
    if (observer == nullptr || reactor == nullptr || remoteIp == nullptr || remoteIp[0] == '\0' ||
        remotePort == 0) {
        return false;
    }
    CProThreadMutexGuard guard(m_mutex);
    // A session that already has a connect or a transport refuses a second Init, so neither gets
    // overwritten.
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr ||
        m_connector != nullptr) {
        return false;
    }
    uint32_t timeout = timeoutSeconds == 0 ? 60 : timeoutSeconds;
    // Created with m_mutex held, so an OnConnect on another thread waits until m_connector and the
    // observer are set; otherwise it would find no match and close the new socket.
    m_connector = ProCreateConnector(this, reactor, remoteIp, remotePort, 0, 0, timeout, localIp);
    if (m_connector == nullptr) return false;
    // Comes after the connector exists, so a failed creation leaves every field null and Init can
    // be tried again.
    TakeObserver(observer, reactor, true, timeout);
    return true;
}

void CRtpSessionTcpclient::OnConnect(CProConnector* connector, int32_t sockId, const char*,
                                     uint16_t) {
    if (connector == nullptr) return;
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
    // If Fini ran first, the connector no longer matches. The socket has no other owner and is
    // closed here, while the connector itself is left to Fini.
    if (m_observer == nullptr || m_reactor == nullptr || m_connector == nullptr ||
        connector != m_connector) {
        if (sockId != -1) ProCloseSockId(sockId);
        return;
    }
    bool error = false;
    if (sockId == -1) {
        m_connector = nullptr;
        CancelTimers();
        error = true;
    } else {
        IProTransport* transport = ProCreateTcpTransport(this, m_reactor, sockId, 0);
        m_connector = nullptr;
        if (transport == nullptr) {
            // Without a transport the socket still belongs to this method.
            ProCloseSockId(sockId);
            CancelTimers();
            error = true;
        } else {
            AttachTransport(transport, true);
            // Type 3 is ready now; the handshake types wait for the challenge.
            if (IsHandshakeDone()) CancelTimers();
        }
    }
    IRtpSessionObserver* observer = m_observer;
    // This reference keeps the observer alive while it is used without the state lock.
    observer->AddRef();
    // Released before the observer is called, so that it can call back into methods that take
    // m_mutex, such as Fini.
    state.reset();
    // Clearing m_open before the close report and setting m_ready before the ready report stops
    // either from being repeated here. Ex sessions report nothing on success, as their
    // IsHandshakeDone returns false.
    if (m_open) {
        if (error) {
            m_open = false;
            observer->OnCloseSession(this, kRtpCloseError);
        } else if (!m_ready.load() && IsHandshakeDone()) {
            m_ready = true;
            observer->OnOkSession(this);
        }
    }
    observer->Release();
    ProDeleteConnector(connector);
}

void CRtpSessionTcpclient::Fini() {
    CProConnector* connector = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer != nullptr && m_reactor != nullptr) {
            connector = m_connector;
            m_connector = nullptr;
        }
    }
    // Deleted outside m_mutex, so an OnConnect in progress can still take the lock, see the
    // pointer gone and leave.
    if (connector != nullptr) ProDeleteConnector(connector);
    FiniBase();
}

bool CRtpSessionTcpclient::ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in*,
                                     size_t) {
    return ReadLengthPrefixed(state, pool);
}

CRtpSessionTcpclientEx::CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password)
    : CRtpSessionTcpclientEx(info, password, RTP_ST_TCPCLIENT_EX) {}

CRtpSessionTcpclientEx::CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password,
                                               uint8_t sessionType)
    : CRtpSessionTcpclient(info, sessionType) {
    m_password = password != nullptr ? password : "";
}

CRtpSessionTcpclientEx::~CRtpSessionTcpclientEx() {
    // Shuts down while the Ex overrides still apply; in the base destructor a virtual ReadFrame
    // would resolve to the length-prefixed reader.
    CRtpSessionTcpclient::Fini();
}

bool CRtpSessionTcpclientEx::OnAcceptFrame(uint8_t*) {
    m_handshakeDone = true;
    return true;
}

bool CRtpSessionTcpclientEx::BuildFrameB(uint8_t payload[132]) {
    std::memset(payload, 0, 132);
    return true;
}

bool CRtpSessionTcpclientEx::SendHandshake() {
    if (m_transport == nullptr) return false;
    uint8_t a[kRtpFrameAPayload];
    uint8_t b[kRtpFrameBPayload];
    if (!RtpBuildFrameAPayload(m_info, a) || !BuildFrameB(b)) return false;
    IRtpPacket* pa = CreateRtpPacket(a, sizeof(a));
    IRtpPacket* pb = CreateRtpPacket(b, sizeof(b));
    if (pa == nullptr || pb == nullptr) {
        if (pa != nullptr) pa->Release();
        if (pb != nullptr) pb->Release();
        return false;
    }
    for (IRtpPacket* p : {pa, pb}) {
        p->SetMmId(m_info.ownMmId);
        p->SetMmType(m_info.mmType);
    }
    uint8_t answer[kRtpAnswerSize];
    // Each packet's header lies in the 20 bytes before its payload. Frame A gives 20 + 204 = 224
    // bytes and frame B 20 + 132 = 152, so answer holds 376 bytes, which go out back to back in
    // one send.
    std::memcpy(answer, pa->GetPayloadBuffer() - 20, 224);
    std::memcpy(answer + 224, pb->GetPayloadBuffer() - 20, 152);
    pa->Release();
    pb->Release();
    return m_transport->SendData(answer, sizeof(answer), nullptr, 0);
}

bool CRtpSessionTcpclientEx::ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in*,
                                       size_t) {
    return ReadExStream(state, pool);
}

CRtpSessionBase::Outcome CRtpSessionTcpclientEx::OnHandshakeFrame(uint8_t* frame, size_t length) {
    // length leaves out 8 bytes of the frame: a 132-byte payload with its 20-byte header makes 152
    // bytes, so length is 144.
    if (!IsValidRtpFrame(frame, length + 8)) return Outcome::kError;
    if (length == kRtpAcceptLength) {
        return OnAcceptFrame(frame) ? Outcome::kHandshakeDone : Outcome::kError;
    }
    if (length == kRtpChallengeLength) {
        const uint8_t* n = frame + 24;
        // Big-endian, 4 bytes into the payload: 00 00 01 02 gives 258.
        uint32_t nonce = uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3];
        // Must precede SendHandshake, which builds frame A from m_info.
        RtpPasswordProof(m_password.c_str(), nonce, m_info.passwordProof);
        return SendHandshake() ? Outcome::kNone : Outcome::kError;
    }
    return Outcome::kError;
}
