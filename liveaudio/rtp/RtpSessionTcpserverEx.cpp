/*
 * Runs the server end of the handshake on an already connected socket and, in the second class,
 * agrees a key and enciphers payloads with it. Init wraps the socket, registers the observer and
 * sends the accept frame; the client's reply then passes through OnHandshakeFrame to
 * OnClientFrame, which decides whether the session goes on. In the second class both frames carry
 * a public value, and sending is refused as long as m_keyAgreement is set.
 */
#include "liveaudio/rtp/RtpSessionTcpserverEx.h"

#include <cstring>

#include "liveaudio/rtp/RtpHandshake.h"
#include "liveaudio/rtp/RtpSessionSslclientEx.h"

CRtpSessionTcpserverEx::CRtpSessionTcpserverEx(const RtpSessionInfo& info)
    : CRtpSessionTcpserverEx(info, RTP_ST_TCPSERVER_EX) {}

CRtpSessionTcpserverEx::CRtpSessionTcpserverEx(const RtpSessionInfo& info, uint8_t sessionType)
    : CRtpSessionBase(info, sessionType) {}

CRtpSessionTcpserverEx::~CRtpSessionTcpserverEx() {
    CRtpSessionTcpserverEx::Fini();
}

void CRtpSessionTcpserverEx::Fini() {
    FiniBase();
}

bool CRtpSessionTcpserverEx::Init(IRtpSessionObserver* observer, IProReactor* reactor,
                                  int32_t sockId, uint32_t timeoutSeconds) {
    if (sockId == -1) return false;
    if (observer == nullptr || reactor == nullptr) {
        // Init owns the socket from the call on, so the failure paths close it, here and below.
        ProCloseSockId(sockId);
        return false;
    }
    bool replied;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_observer != nullptr || m_reactor != nullptr || m_transport != nullptr) {
            ProCloseSockId(sockId);
            return false;
        }
        // Made under m_mutex, so a read callback that needs the lock waits until the observer is
        // in place.
        IProTransport* transport = ProCreateTcpTransport(this, reactor, sockId, 0);
        if (transport == nullptr) {
            ProCloseSockId(sockId);
            return false;
        }
        AttachTransport(transport, true);
        // The client's frame B must come within the time-out.
        TakeObserver(observer, reactor, true, timeoutSeconds);
        replied = SendHandshakeReply();
    }
    if (!replied) {
        // The transport now holds the socket, so failure tears down through Fini instead of
        // closing the socket directly, and does so after the guard is gone.
        Fini();
        return false;
    }
    return true;
}

void CRtpSessionTcpserverEx::BuildAcceptPayload(uint8_t payload[132]) {
    std::memset(payload, 0, 132);
}

bool CRtpSessionTcpserverEx::SendHandshakeReply() {
    if (m_transport == nullptr) return false;
    uint8_t payload[kRtpFrameBPayload];
    BuildAcceptPayload(payload);
    IRtpPacket* packet = CreateRtpPacket(payload, sizeof(payload));
    if (packet == nullptr) return false;
    packet->SetMmId(m_info.ownMmId);
    packet->SetMmType(m_info.mmType);
    // The header sits in the 20 bytes before the payload, so one send covers both.
    bool sent =
        m_transport->SendData(packet->GetPayloadBuffer() - 20, sizeof(payload) + 20, nullptr, 0);
    packet->Release();
    return sent;
}

bool CRtpSessionTcpserverEx::OnClientFrame(uint8_t*) {
    m_handshakeDone = true;
    return true;
}

bool CRtpSessionTcpserverEx::ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in*,
                                       size_t) {
    return ReadExStream(state, pool);
}

CRtpSessionBase::Outcome CRtpSessionTcpserverEx::OnHandshakeFrame(uint8_t* frame, size_t length) {
    // The order matters: OnClientFrame may change the frame in place, so length and validity are
    // tested first.
    bool ok =
        length == kRtpAcceptLength && IsValidRtpFrame(frame, length + 8) && OnClientFrame(frame);
    return ok ? Outcome::kHandshakeDone : Outcome::kError;
}

CRtpSessionSslserverEx::CRtpSessionSslserverEx(const RtpSessionInfo& info, bool cipherMode,
                                               uint8_t keySize)
    : CRtpSessionTcpserverEx(info, RTP_ST_SSLSERVER_EX),
      m_cipherMode(cipherMode ? kRtpCipherModeXor : kRtpCipherModeBlock),
      m_keySize(keySize == 0 ? 16 : keySize),
      m_keyAgreement(CRtpKeyAgreement::Create()) {}

CRtpSessionSslserverEx::~CRtpSessionSslserverEx() {
    // Shutdown comes before the key state is freed, because the frame handlers use it.
    CRtpSessionTcpserverEx::Fini();
    delete m_keyAgreement;
    // Writing through a volatile pointer keeps the compiler from dropping the wipe of memory that
    // is about to go away.
    volatile uint8_t* k = m_keyMaterial;
    for (size_t i = 0; i < sizeof(m_keyMaterial); ++i) k[i] = 0;
}

void CRtpSessionSslserverEx::BuildAcceptPayload(uint8_t payload[132]) {
    std::memset(payload, 0, 132);
    // Byte 0 holds the mode bit, byte 1 the key size, bytes 2 and 3 stay zero, and the public
    // value starts at byte 4, which leaves it at most 128 bytes.
    payload[0] = m_cipherMode & 1;
    payload[1] = m_keySize;
    if (m_keyAgreement != nullptr) {
        std::memcpy(payload + 4, m_keyAgreement->GetPublicValue(), CRtpKeyAgreement::kValueSize);
    }
    RtpHandshakeCipher().Encipher(payload, 132);
}

bool CRtpSessionSslserverEx::OnClientFrame(uint8_t* frame) {
    // Also turns away a second frame B, since the first one deletes the key agreement.
    if (m_keyAgreement == nullptr) return false;
    uint8_t* payload = frame + 20;
    // Deciphers in place, so the fields below are readable only after this step.
    RtpHandshakeCipher().Decipher(payload, kRtpFrameBPayload);
    uint8_t proposed = payload[1];
    // A proposal of 24, for example, ends the handshake.
    if (proposed != 16 && proposed != 32 && proposed != 64) return false;
    uint8_t shared[CRtpKeyAgreement::kValueSize];
    size_t sharedSize = 0;
    if (!m_keyAgreement->ComputeShared(payload + 4, shared, sharedSize)) return false;
    RtpKeyMaterial(shared, sharedSize, m_keyMaterial);
    std::memset(shared, 0, sizeof(shared));
    delete m_keyAgreement;
    // Clearing the pointer marks the handshake complete and lets SendPacket through. The state
    // mutex is held until the key is set, so no packet can slip in between.
    m_keyAgreement = nullptr;
    // Our own key size and mode; the client's proposal is only tested.
    return m_cipher.SetKey(m_keyMaterial, m_keySize);
}

void CRtpSessionSslserverEx::OnDataFrame(IRtpPacket* packet) {
    RtpPayloadDecipher(m_cipher, packet->GetPayloadBuffer(), packet->GetPayloadSize(),
                       m_cipherMode);
}

bool CRtpSessionSslserverEx::SendPacket(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    CProThreadMutexGuard guard(m_mutex);
    // Until frame B has been handled there is no agreed key. The lock stays held through
    // enciphering and sending, so concurrent callers use m_cipher one at a time.
    if (m_keyAgreement != nullptr || !CanSend(packet)) return false;
    return RtpSendEnciphered(m_transport, packet, m_cipher, m_cipherMode);
}
