// One-time initialisation and constants of the RTP framework. InitRtpFramework
// runs once at start-up on one thread, before any session exists; the port
// allocators may then be used from any thread.
#pragma once

#include <cstdint>

#include "liveaudio/rtp/RtpPacket.h"

// First call: network library initialisation and the two port allocators.
// Later calls do nothing.
void InitRtpFramework();

// Next even port of the UDP allocator (session types 1, 2, 6, 11 to 14) and of
// the TCP allocator (type 4). Initialises the framework when needed.
uint16_t AllocRtpUdpPort();
uint16_t AllocRtpTcpPort();

// Period of the transport heartbeat and of the keep-alives (10 s).
uint32_t GetRtpHeartbeatSeconds();
// Input watchdog of the TCP Ex types 7 to 10 (180 s).
uint32_t GetRtpRecvTimeoutSeconds();
// Span of the wrapper's rate statistics (5 s).
uint32_t GetRtpStatSeconds();
