// What the fourteen RTP session classes share: the info record and addresses,
// the send path, the transport callbacks for send-ready, close and heartbeat,
// the time-out and immediate timers, delivery to the observer and shutdown.
// Subclasses add Init, their receive path, their handshake and Fini.
//
// Threads: reactor I/O threads (OnRecv, OnSend, OnClose), the normal timer
// thread (OnTimer, the heartbeat), the accept/connect thread, and the owner's
// threads for IRtpSession calls. Two mutexes: every callback takes the callback
// mutex first and holds it across the observer call; the state mutex guards the
// fields and is released before any observer call. Owner calls take only the
// state mutex, so an observer may call SendPacket, GetInfo, RequestOnSend and
// DeleteRtpSession from inside a callback.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <optional>
#include <string>

#include "liveaudio/rtp/RtpSession.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProThreadMutex.h"

class CRtpSessionBase : public IRtpSession,
                        public IProTransportObserver,
                        public IProOnTimer,
                        public CProRefCount {
  public:
    // IRtpSession
    void GetInfo(RtpSessionInfo* info) const override;
    int32_t GetSockId() const override;
    const char* GetLocalIp(char* text) const override;
    uint16_t GetLocalPort() const override;
    const char* GetRemoteIp(char* text) const override;
    uint16_t GetRemotePort() const override;
    void SetRemoteIpAndPort(const char*, uint16_t) override {}
    bool IsReady() const override { return m_ready.load(); }
    bool SendPacket(IRtpPacket* packet) override;
    bool SendPacketByTimer(IRtpPacket*, uint32_t) override { return false; }
    void RequestOnSend() override;
    float GetInputBitRate() const override { return 0; }
    float GetOutputBitRate() const override { return 0; }
    float GetInputFrameRate() const override { return 0; }
    float GetOutputFrameRate() const override { return 0; }
    float GetInputLossRate() const override { return 0; }
    float GetOutputLossRate() const override { return 0; }
    float GetInputLossCount() const override { return 0; }
    float GetOutputLossCount() const override { return 0; }
    void ResetInputStat() override {}
    void ResetOutputStat() override {}
    void EnableInput(bool) override {}
    void EnableOutput(bool) override {}
    void SetOutputRedlineBytes(uint32_t) override {}
    void SetOutputRedlineFrames(uint32_t) override {}
    void SetInputLowWater(uint32_t bytes) override;

    // Reference count (every interface maps onto CProRefCount).
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }

    // Transport and timer callbacks.
    void OnRecv(IProTransport* transport, const sockaddr_in* remoteAddr, size_t addrLen) override;
    void OnSend(IProTransport* transport) override;
    void OnClose(IProTransport* transport, int errorCode) override;
    void OnHeartbeat(IProTransport* transport) override;
    void OnTimer(uint32_t timerId) override;

    // Hooks of the handshake types.
    virtual bool SendHandshakeReply() { return true; }
    virtual bool SendHandshake() { return true; }
    // True for the types that are ready without a handshake.
    virtual bool IsHandshakeDone() const { return true; }
    // Ends the session: timers, transport (and connector, acceptor, companion
    // socket), observer. Any number of calls; no callback follows.
    virtual void Fini() = 0;

  protected:
    CRtpSessionBase(const RtpSessionInfo& info, uint8_t sessionType);
    ~CRtpSessionBase() override;

    enum class Outcome { kNone, kPacket, kError, kHandshakeDone };
    using StateLock = std::optional<CProThreadMutexGuard>;

    // Delivery of one outcome. Called with the callback mutex held and the
    // state lock engaged; releases the state lock. Returns false when the link
    // is closed (the session has finished itself).
    bool Deliver(StateLock& state, Outcome outcome, IRtpPacket* packet, bool readyNow);

    // Shared part of Fini: cancels the timers, closes the companion socket,
    // deletes the transport, releases the observer.
    void FiniBase();
    // Fills the addresses from the new transport and starts its heartbeat.
    // State mutex held.
    void AttachTransport(IProTransport* transport, bool withPeer);
    // Stores observer and reactor (one reference on the observer) and sets up
    // the type's timer: the time-out timer (0 s means 60 s) or the immediate one.
    // State mutex held.
    void TakeObserver(IRtpSessionObserver* observer, IProReactor* reactor, bool timeoutTimer,
                      uint32_t timeoutSeconds);
    // Cancels both timers. State mutex held.
    void CancelTimers();
    // Send offset of the type's framing (20 Ex, 14 length prefix, 12 bare).
    size_t SendOffset() const;
    // The checks of the base send path: attached, ready, output enabled, the
    // mmId filter and the media type. State mutex held.
    bool CanSend(const IRtpPacket* packet) const;
    // One pass of the receive loop (OnRecv) over the transport's pool: called
    // with the callback mutex held, the state lock engaged, the session attached
    // to this transport and its input time stamped. Takes at most one frame (or
    // datagram); true asks for another pass, false waits for more input (also
    // when a delivery has finished the session).
    virtual bool ReadFrame(StateLock& state, IProRecvPool* pool, const sockaddr_in* remoteAddr,
                           size_t addrLen) = 0;
    // The pass of the length-prefixed TCP types 3 and 4.
    bool ReadLengthPrefixed(StateLock& state, IProRecvPool* pool);
    // The pass of the framed TCP types (7 to 10): handshake frames go to
    // OnHandshakeFrame until HandshakeComplete, data frames to TakeDataFrame.
    bool ReadExStream(StateLock& state, IProRecvPool* pool);
    // Whether frames are past the handshake (the secure types: the key is agreed).
    virtual bool HandshakeComplete() const { return m_handshakeDone; }
    // One whole handshake frame (8-byte frame header and length bytes) of the
    // framed TCP types: kHandshakeDone, kNone (more to come) or kError. State
    // mutex held.
    virtual Outcome OnHandshakeFrame(uint8_t* frame, size_t length);
    // The 8-byte frame header at the front of the pool, which holds `held`
    // bytes: false when fewer than 8 are held, else the frame's length after
    // the header.
    static bool PeekFrameHeader(IProRecvPool* pool, size_t held, size_t& length);
    // Checks a data frame (size bytes at frame, the packet's area) and points
    // the packet's headers at it: a valid frame, the peer mmId filter and the
    // media type.
    bool AcceptsDataFrame(CRtpPacket* packet, uint8_t* frame, size_t size) const;
    // Takes one bare RTP packet of size bytes off the pool and puts a frame
    // header in front of it: kPacket with the packet, kNone for a malformed one
    // (dropped), kError when no packet could be made. State mutex held.
    IRtpPacket* TakeBarePacket(IProRecvPool* pool, size_t size, Outcome& outcome);
    // Takes one data frame (8-byte frame header and `length` bytes) off the
    // receive pool of the framed TCP types. Input off: the frame is dropped and
    // outcome is kNone. Otherwise the frame is checked (frame, mmId filter,
    // media type): kPacket with the packet, handed to OnDataFrame first, or
    // kError with nullptr. State mutex held.
    IRtpPacket* TakeDataFrame(IProRecvPool* pool, size_t length, Outcome& outcome);
    // Called on each data frame of the framed TCP types after the checks (the
    // secure types decipher here). State mutex held.
    virtual void OnDataFrame(IRtpPacket*) {}
    void RebuildHeaders(CRtpPacket* packet, const uint8_t header[12], const uint8_t* payload,
                        uint16_t payloadSize) const;
    // Peer address of sends and of GetRemoteIp / GetRemotePort.
    const sockaddr_in& PeerAddress() const;

    RtpSessionInfo m_info{};
    std::string m_password;
    IRtpSessionObserver* m_observer = nullptr;
    IProReactor* m_reactor = nullptr;
    IProTransport* m_transport = nullptr;
    sockaddr_in m_localAddr{};
    sockaddr_in m_remoteAddr{};
    sockaddr_in m_configuredRemoteAddr{};
    bool m_followSender = true;
    int32_t m_companionSock = -1;
    // The reactor's clock from Init on (input time, the input watchdog).
    std::atomic<IProClock*> m_clock{ProRealClock()};
    uint64_t m_lastInputTime = 0;
    uint32_t m_timeoutTimerId = 0;
    uint32_t m_immediateTimerId = 0;
    bool m_handshakeDone = false;
    std::atomic<bool> m_ready{false};
    mutable CProThreadMutex m_mutex;
    // Read and written only under the callback mutex.
    bool m_open = true;
    CProThreadMutex m_callbackMutex;
};
