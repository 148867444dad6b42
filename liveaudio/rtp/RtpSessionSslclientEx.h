// Session type 9: the TCP client Ex link with a Diffie-Hellman key agreement
// folded into its handshake and every payload enciphered afterwards (XOR mode or
// Blowfish block mode, as the server's accept frame says). Threads and locking
// as the TCP client (RtpSessionTcpclient.h); the keyed cipher is written once,
// before the link is ready, and only read afterwards.
#pragma once

#include "liveaudio/rtp/RtpBlowfish.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpSessionTcpclient.h"

class CRtpSessionSslclientEx : public CRtpSessionTcpclientEx {
  public:
    CRtpSessionSslclientEx(const RtpSessionInfo& info, const char* password);
    ~CRtpSessionSslclientEx() override;

    // False when the key-agreement state could not be made.
    bool HasKeyAgreement() const { return m_keyAgreement != nullptr; }

    bool SendPacket(IRtpPacket* packet) override;
    bool SendHandshake() override;

    uint8_t GetCipherMode() const { return m_cipherMode; }
    uint8_t GetKeySize() const { return m_keySize; }

  protected:
    bool HandshakeComplete() const override { return m_keyAgreement == nullptr; }
    bool OnAcceptFrame(uint8_t* frame) override;
    void OnDataFrame(IRtpPacket* packet) override;
    bool BuildFrameB(uint8_t payload[132]) override;

  private:
    uint8_t m_cipherMode = kRtpCipherModeXor;
    uint8_t m_keySize = 16;
    uint8_t m_keyMaterial[64] = {};
    CRtpKeyAgreement* m_keyAgreement = nullptr;
    CRtpBlowfish m_cipher;
};

// Sends a copy of the packet's Ex frame with its payload enciphered; the
// caller's packet is left unchanged. Shared by types 9 and 10.
bool RtpSendEnciphered(IProTransport* transport, const IRtpPacket* packet,
                       const CRtpBlowfish& cipher, uint8_t mode);
