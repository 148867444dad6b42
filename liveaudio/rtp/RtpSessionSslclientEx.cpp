/*
 * Adds key agreement and payload encryption to the TCP client Ex session. Frame B carries this
 * side's public value; the accept frame brings the server's value together with the mode and key
 * size to use. From these OnAcceptFrame derives the key, and deleting m_keyAgreement marks the
 * handshake as complete. From then on OnDataFrame deciphers arriving payloads and SendPacket
 * enciphers copies of outgoing ones.
 */
#include "liveaudio/rtp/RtpSessionSslclientEx.h"

#include <cstring>
#include <new>

#include "liveaudio/rtp/RtpHandshake.h"

CRtpSessionSslclientEx::CRtpSessionSslclientEx(const RtpSessionInfo& info, const char* password)
    : CRtpSessionTcpclientEx(info, password, RTP_ST_SSLCLIENT_EX),
      m_keyAgreement(CRtpKeyAgreement::Create()) {}

CRtpSessionSslclientEx::~CRtpSessionSslclientEx() {
    // Finishes the link while the key state used by the receive hooks still exists; the base
    // destructors would run too late for that.
    CRtpSessionTcpclient::Fini();
    delete m_keyAgreement;
    // The volatile access keeps the compiler from dropping the wipe as a dead store.
    volatile uint8_t* k = m_keyMaterial;
    for (size_t i = 0; i < sizeof(m_keyMaterial); ++i) k[i] = 0;
}

bool CRtpSessionSslclientEx::BuildFrameB(uint8_t payload[132]) {
    if (m_keyAgreement == nullptr) return false;
    std::memset(payload, 0, 132);
    // Mode and size are only a proposal, by default XOR and 16; the accept frame overwrites both.
    payload[0] = m_cipherMode & 1;
    payload[1] = m_keySize;
    std::memcpy(payload + 4, m_keyAgreement->GetPublicValue(), CRtpKeyAgreement::kValueSize);
    RtpHandshakeCipher().Encipher(payload, 132);
    return true;
}

bool CRtpSessionSslclientEx::SendHandshake() {
    if (m_transport == nullptr || m_keyAgreement == nullptr) return false;
    return CRtpSessionTcpclientEx::SendHandshake();
}

bool CRtpSessionSslclientEx::OnAcceptFrame(uint8_t* frame) {
    if (m_keyAgreement == nullptr) return false;
    uint8_t* payload = frame + 20;
    RtpHandshakeCipher().Decipher(payload, kRtpFrameBPayload);
    uint8_t keySize = payload[1];
    // Refused before the public value is used; 24, for example, fails the handshake.
    if (keySize != 16 && keySize != 32 && keySize != 64) return false;
    m_cipherMode = payload[0] & 1;
    m_keySize = keySize;
    uint8_t shared[CRtpKeyAgreement::kValueSize];
    size_t sharedSize = 0;
    if (!m_keyAgreement->ComputeShared(payload + 4, shared, sharedSize)) return false;
    RtpKeyMaterial(shared, sharedSize, m_keyMaterial);
    std::memset(shared, 0, sizeof(shared));
    delete m_keyAgreement;
    m_keyAgreement = nullptr;
    return m_cipher.SetKey(m_keyMaterial, m_keySize);
}

void CRtpSessionSslclientEx::OnDataFrame(IRtpPacket* packet) {
    RtpPayloadDecipher(m_cipher, packet->GetPayloadBuffer(), packet->GetPayloadSize(),
                       m_cipherMode);
}

bool CRtpSessionSslclientEx::SendPacket(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    CProThreadMutexGuard guard(m_mutex);
    // A remaining key agreement means that no key is set yet.
    if (m_keyAgreement != nullptr || !CanSend(packet)) return false;
    return RtpSendEnciphered(m_transport, packet, m_cipher, m_cipherMode);
}

bool RtpSendEnciphered(IProTransport* transport, const IRtpPacket* packet,
                       const CRtpBlowfish& cipher, uint8_t mode) {
    size_t size = size_t(packet->GetPayloadSize()) + 20;
    auto* copy = new (std::nothrow) uint8_t[size];
    if (copy == nullptr) return false;
    // The 20 header bytes before the payload are copied along and stay in plain form.
    std::memcpy(copy, packet->GetPayloadBuffer() - 20, size);
    RtpPayloadEncipher(cipher, copy + 20, size - 20, mode);
    bool sent = transport->SendData(copy, size, nullptr, 0);
    delete[] copy;
    return sent;
}
