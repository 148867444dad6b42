// Factories of the fourteen RTP session types and their one deletion function.
// Every factory takes the observer, the reactor and the info record (copied;
// the session writes its own type into it), then the arguments of its type; it
// returns the session with one reference that belongs to the caller, or null
// with nothing left behind. Local address texts may be null or empty (any);
// time-outs of 0 mean 60 s; null passwords mean empty. Any thread.
#pragma once

#include "liveaudio/rtp/RtpSession.h"
#include "liveaudio/transport/ProNet.h"

IRtpSession* CreateRtpSessionUdpclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, bool followSender,
                                       const char* localIp, uint16_t localPort);
IRtpSession* CreateRtpSessionUdpserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, bool followSender,
                                       const char* localIp, uint16_t localPort);
IRtpSession* CreateRtpSessionTcpclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, const char* remoteIp,
                                       uint16_t remotePort, const char* localIp,
                                       uint32_t timeoutSeconds);
IRtpSession* CreateRtpSessionTcpserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                       const RtpSessionInfo* info, const char* localIp,
                                       uint16_t localPort, uint32_t timeoutSeconds);
IRtpSession* CreateRtpSessionUdpclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         uint32_t timeoutSeconds);
IRtpSession* CreateRtpSessionUdpserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* localIp,
                                         uint16_t localPort, uint32_t timeoutSeconds);
IRtpSession* CreateRtpSessionTcpclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         const char* password, uint32_t timeoutSeconds);
// Server types on a socket accepted (and whose frame A was checked) by the
// caller; frame B must arrive within firstFrameTimeoutSeconds (0 means 60 s).
// The socket is the session's from the call on: a failed factory closes it.
IRtpSession* CreateRtpSessionTcpserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, int32_t sockId,
                                         uint32_t firstFrameTimeoutSeconds = 0);
IRtpSession* CreateRtpSessionSslclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* remoteIp,
                                         uint16_t remotePort, const char* localIp,
                                         const char* password, uint32_t timeoutSeconds);
// cipherMode: true XOR mode, false block mode; keySize 0 (16), 16, 32 or 64.
IRtpSession* CreateRtpSessionSslserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, int32_t sockId,
                                         bool cipherMode, uint8_t keySize,
                                         uint32_t firstFrameTimeoutSeconds = 0);
IRtpSession* CreateRtpSessionMcastclient(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* groupIp,
                                         uint16_t port, const char* localIp);
IRtpSession* CreateRtpSessionMcastserver(IRtpSessionObserver* observer, IProReactor* reactor,
                                         const RtpSessionInfo* info, const char* groupIp,
                                         uint16_t port, const char* localIp);
IRtpSession* CreateRtpSessionMcastclientEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                           const RtpSessionInfo* info, const char* groupIp,
                                           uint16_t port, const char* localIp);
IRtpSession* CreateRtpSessionMcastserverEx(IRtpSessionObserver* observer, IProReactor* reactor,
                                           const RtpSessionInfo* info, const char* groupIp,
                                           uint16_t port, const char* localIp);

// Finishes a session made by a factory and drops the factory's reference; no
// observer call follows. Null and foreign objects are ignored.
void DeleteRtpSession(IRtpSession* session);
