// Server side of the live-audio TCP link on a socket that a listener has
// accepted and whose challenge answer (frame A) it has checked (see
// RtpServerListener.h): type 8 (CRtpSessionTcpserverEx) sends the accept frame
// and is ready at the client's frame B; type 10 (CRtpSessionSslserverEx) also
// agrees the key from frame B and enciphers every payload. Both close with 60
// when frame B does not come within the time-out, and with 60 after 180 s
// without input. Threads and locking as RtpSessionBase.h.
#pragma once

#include "liveaudio/rtp/RtpBlowfish.h"
#include "liveaudio/rtp/RtpCrypto.h"
#include "liveaudio/rtp/RtpSessionBase.h"

class CRtpSessionTcpserverEx : public CRtpSessionBase {
  public:
    explicit CRtpSessionTcpserverEx(const RtpSessionInfo& info);
    ~CRtpSessionTcpserverEx() override;

    // Takes the accepted socket (closed when this fails), wraps it, sends
    // the accept frame and waits for the client's frame B for at most the
    // time-out (0 means 60 s).
    [[nodiscard]] bool Init(IRtpSessionObserver* observer, IProReactor* reactor, int32_t sockId,
                            uint32_t timeoutSeconds);

    bool SendHandshakeReply() override;
    bool IsHandshakeDone() const override { return false; }
    void Fini() override;

  protected:
    CRtpSessionTcpserverEx(const RtpSessionInfo& info, uint8_t sessionType);

    bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                   size_t addrLen) override;
    // Only the client's frame B.
    Outcome OnHandshakeFrame(uint8_t* frame, size_t length) override;
    // Frame B (payload at frame + 20). State mutex held.
    virtual bool OnClientFrame(uint8_t* frame);
    virtual void BuildAcceptPayload(uint8_t payload[132]);
};

class CRtpSessionSslserverEx : public CRtpSessionTcpserverEx {
  public:
    // keySize 0 means 16; 16, 32 or 64.
    CRtpSessionSslserverEx(const RtpSessionInfo& info, bool cipherMode, uint8_t keySize);
    ~CRtpSessionSslserverEx() override;

    bool HasKeyAgreement() const { return m_keyAgreement != nullptr; }
    bool SendPacket(IRtpPacket* packet) override;

    uint8_t GetKeySize() const { return m_keySize; }

  protected:
    bool HandshakeComplete() const override { return m_keyAgreement == nullptr; }
    bool OnClientFrame(uint8_t* frame) override;
    void OnDataFrame(IRtpPacket* packet) override;
    void BuildAcceptPayload(uint8_t payload[132]) override;

  private:
    uint8_t m_cipherMode;
    uint8_t m_keySize;
    uint8_t m_keyMaterial[64] = {};
    CRtpKeyAgreement* m_keyAgreement = nullptr;
    CRtpBlowfish m_cipher;
};
