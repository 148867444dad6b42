// The RTP session interfaces of the live-audio stack: the 116-byte info record
// that says whom a link is for, IRtpSession (what the owner calls) and
// IRtpSessionObserver (what a session calls back). Sessions are made by the
// factories of RtpSessionFactory.h and owned by the session wrapper or by the
// server's listener user. Observer calls come from reactor and timer threads;
// the owner may call IRtpSession from any thread, also from inside a callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/rtp/RtpPacket.h"

// In memory host byte order; the TCP client handshake sends it with the five
// 32-bit fields big-endian.
//   offset size field
//   0      4    roomId
//   4      4    ownMmId
//   8      4    peerMmId         stamped on packets of links without frame header
//   12     1    inputEnabled     (3 reserved bytes follow)
//   16     4    peerMmIdFilter   non-zero: received Ex frames must carry it
//   20     1    outputEnabled    (3 reserved bytes follow)
//   24     4    ownMmIdFilter    non-zero: SendPacket refuses other mmIds
//   28     1    mmType           media type of the link
//   29     1    sessionType      1 to 14, written by the session
//   30     2    reserved
//   32     20   passwordProof    written by the TCP client handshake
//   52     64   timeText         NUL-terminated local time text
struct RtpSessionInfo {
    uint32_t roomId;
    uint32_t ownMmId;
    uint32_t peerMmId;
    bool inputEnabled;
    uint8_t reserved1[3];
    uint32_t peerMmIdFilter;
    bool outputEnabled;
    uint8_t reserved2[3];
    uint32_t ownMmIdFilter;
    uint8_t mmType;
    uint8_t sessionType;
    uint8_t reserved3[2];
    uint8_t passwordProof[20];
    char timeText[64];
};
static_assert(sizeof(RtpSessionInfo) == 116, "the info record is 116 bytes");

constexpr size_t kRtpSessionInfoSize = 116;
// The record as it goes on the wire (five 32-bit fields big-endian) and back.
void RtpSessionInfoToWire(const RtpSessionInfo& info, uint8_t out[kRtpSessionInfoSize]);
void RtpSessionInfoFromWire(const uint8_t in[kRtpSessionInfoSize], RtpSessionInfo& info);

// Session types.
enum : uint8_t {
    RTP_ST_UDPCLIENT = 1,
    RTP_ST_UDPSERVER = 2,
    RTP_ST_TCPCLIENT = 3,
    RTP_ST_TCPSERVER = 4,
    RTP_ST_UDPCLIENT_EX = 5,
    RTP_ST_UDPSERVER_EX = 6,
    RTP_ST_TCPCLIENT_EX = 7,
    RTP_ST_TCPSERVER_EX = 8,
    RTP_ST_SSLCLIENT_EX = 9,
    RTP_ST_SSLSERVER_EX = 10,
    RTP_ST_MCASTCLIENT = 11,
    RTP_ST_MCASTSERVER = 12,
    RTP_ST_MCASTCLIENT_EX = 13,
    RTP_ST_MCASTSERVER_EX = 14,
};

class IRtpSession {
  public:
    virtual void GetInfo(RtpSessionInfo* info) const = 0;
    virtual int32_t GetSockId() const = 0;
    // Text buffers need room for a dotted address (16 bytes).
    virtual const char* GetLocalIp(char* text) const = 0;
    virtual uint16_t GetLocalPort() const = 0;
    virtual const char* GetRemoteIp(char* text) const = 0;
    virtual uint16_t GetRemotePort() const = 0;
    virtual void SetRemoteIpAndPort(const char* ip, uint16_t port) = 0;
    virtual bool IsReady() const = 0;
    // True when the transport took the whole packet; false leaves the packet
    // the caller's (wait for OnSendSession before the next try).
    virtual bool SendPacket(IRtpPacket* packet) = 0;
    virtual bool SendPacketByTimer(IRtpPacket* packet, uint32_t sendDurationMs) = 0;
    virtual void RequestOnSend() = 0;
    virtual float GetInputBitRate() const = 0;
    virtual float GetOutputBitRate() const = 0;
    virtual float GetInputFrameRate() const = 0;
    virtual float GetOutputFrameRate() const = 0;
    virtual float GetInputLossRate() const = 0;
    virtual float GetOutputLossRate() const = 0;
    virtual float GetInputLossCount() const = 0;
    virtual float GetOutputLossCount() const = 0;
    virtual void ResetInputStat() = 0;
    virtual void ResetOutputStat() = 0;
    virtual void EnableInput(bool enable) = 0;
    virtual void EnableOutput(bool enable) = 0;
    virtual void SetOutputRedlineBytes(uint32_t bytes) = 0;
    virtual void SetOutputRedlineFrames(uint32_t frames) = 0;
    // TCP sessions: received bytes are handed over only once this many wait (1: at once);
    // see IProTransport::SetRecvLowWater.
    virtual void SetInputLowWater(uint32_t bytes) = 0;

  protected:
    virtual ~IRtpSession() = default;
};

// Close codes of OnCloseSession: -1 format or handshake failure, 60 time-out,
// anything else the transport's error code.
constexpr int32_t kRtpCloseError = -1;
constexpr int32_t kRtpCloseTimeout = 60;

class IRtpSessionObserver {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // At most once, before the first OnRecvSession.
    virtual void OnOkSession(IRtpSession* session) = 0;
    virtual void OnRecvSession(IRtpSession* session, IRtpPacket* packet) = 0;
    virtual void OnSendSession(IRtpSession* session, bool packetErased) = 0;
    // At most once.
    virtual void OnCloseSession(IRtpSession* session, int32_t errorCode) = 0;

  protected:
    virtual ~IRtpSessionObserver() = default;
};
