#include "liveaudio/rtp/RtpSessionTcpclient.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpHandshake.h"
#include "liveaudio/transport/ProTime.h"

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
    if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr ||
        m_connector != nullptr) {
        return false;
    }
    uint32_t timeout = timeoutSeconds == 0 ? 60 : timeoutSeconds;
    m_connector = ProCreateConnector(this, reactor, remoteIp, remotePort, 0, 0, timeout, localIp);
    if (m_connector == nullptr) return false;
    TakeObserver(observer, reactor, true, timeout);
    return true;
}

void CRtpSessionTcpclient::OnConnect(CProConnector* connector, int32_t sockId, const char*,
                                     uint16_t) {
    if (connector == nullptr) return;
    CProThreadMutexGuard callback(m_callbackMutex);
    StateLock state(std::in_place, m_mutex);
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
    observer->AddRef();
    state.reset();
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
    if (connector != nullptr) ProDeleteConnector(connector);
    FiniBase();
}

void CRtpSessionTcpclient::OnRecv(IProTransport* transport, const sockaddr_in*, size_t) {
    RecvLengthPrefixed(transport);
}

CRtpSessionTcpclientEx::CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password)
    : CRtpSessionTcpclientEx(info, password, RTP_ST_TCPCLIENT_EX) {}

CRtpSessionTcpclientEx::CRtpSessionTcpclientEx(const RtpSessionInfo& info, const char* password,
                                               uint8_t sessionType)
    : CRtpSessionTcpclient(info, sessionType) {
    m_password = password != nullptr ? password : "";
}

CRtpSessionTcpclientEx::~CRtpSessionTcpclientEx() {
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
    std::memcpy(answer, pa->GetPayloadBuffer() - 20, 224);
    std::memcpy(answer + 224, pb->GetPayloadBuffer() - 20, 152);
    pa->Release();
    pb->Release();
    return m_transport->SendData(answer, sizeof(answer), nullptr, 0);
}

void CRtpSessionTcpclientEx::OnRecv(IProTransport* transport, const sockaddr_in*, size_t) {
    CProThreadMutexGuard callback(m_callbackMutex);
    // Input arrived now; a later pass of the loop (after a delivery) is not new input.
    const uint64_t arrived = ProGetTickCount();
    for (;;) {
        StateLock state(std::in_place, m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr ||
            transport != m_transport) {
            return;
        }
        m_lastInputTime = arrived;
        IProRecvPool* pool = transport->GetRecvPool();
        size_t held = pool->PeekDataSize();
        if (held < 8) return;
        uint8_t header[8];
        pool->PeekData(header, 8);
        size_t length = RtpFrameLength(header);
        if (held < length + 8) return;
        if (length == 0) {
            pool->Flush(8);
            continue;
        }
        if (length > kRtpMaxPayloadSize - 8u) {
            pool->Flush(length + 8);
            if (!Deliver(state, Outcome::kError, nullptr, true)) return;
            continue;
        }
        if (!HandshakeComplete()) {
            std::vector<uint8_t> frame(length + 8);
            pool->PeekData(frame.data(), frame.size());
            pool->Flush(frame.size());
            Outcome outcome = Outcome::kNone;
            if (!IsValidRtpFrame(frame.data(), frame.size())) {
                outcome = Outcome::kError;
            } else if (length == kRtpAcceptLength) {
                outcome = OnAcceptFrame(frame.data()) ? Outcome::kHandshakeDone : Outcome::kError;
            } else if (length == kRtpChallengeLength) {
                const uint8_t* n = frame.data() + 24;
                uint32_t nonce =
                    uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3];
                RtpPasswordProof(m_password.c_str(), nonce, m_info.passwordProof);
                if (!SendHandshake()) outcome = Outcome::kError;
            } else {
                outcome = Outcome::kError;
            }
            if (outcome == Outcome::kNone) continue;
            if (!Deliver(state, outcome, nullptr, outcome == Outcome::kHandshakeDone)) return;
            continue;
        }
        Outcome outcome = Outcome::kNone;
        IRtpPacket* packet = TakeDataFrame(pool, length, outcome);
        if (outcome == Outcome::kNone) continue;
        if (!Deliver(state, outcome, packet, true)) return;
    }
}
