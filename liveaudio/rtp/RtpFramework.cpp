/*
 * Initialises the network layer once and hands out ports from two allocators, so the UDP and TCP
 * sequences advance separately. Both allocation functions initialise first, so their pointers are
 * set before use.
 */
#include "liveaudio/rtp/RtpFramework.h"

#include "liveaudio/rtp/RtpPortAllocator.h"
#include "liveaudio/transport/ProSocket.h"

namespace {

bool g_done = false;
// Null until InitRtpFramework has run; kept for the life of the process.
CRtpPortAllocator* g_udpPorts = nullptr;
CRtpPortAllocator* g_tcpPorts = nullptr;

}  // namespace

void InitRtpFramework() {
    if (g_done) return;
    g_done = true;
    ProNetInit();
    // Random starts come from the process's CTR-DRBG generator, not from rand.
    g_udpPorts = new CRtpPortAllocator;
    g_tcpPorts = new CRtpPortAllocator;
}

uint16_t AllocRtpUdpPort() {
    InitRtpFramework();
    return g_udpPorts->AllocPort();
}

uint16_t AllocRtpTcpPort() {
    InitRtpFramework();
    return g_tcpPorts->AllocPort();
}

uint32_t GetRtpHeartbeatSeconds() {
    return 10;
}
uint32_t GetRtpRecvTimeoutSeconds() {
    return 180;
}
uint32_t GetRtpStatSeconds() {
    return 5;
}
