// Entry points of the live-audio network framework: create and delete reactor
// tasks, acceptors, connectors and transports. Every created object starts
// with one reference owned by the caller; the matching delete function ends
// it. Call ProNetInit (ProSocket.h) once before creating a reactor. Delete
// functions must not run on a thread of the reactor they stop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/transport/ProAcceptor.h"
#include "liveaudio/transport/ProConnector.h"
#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTransport.h"

// A started reactor task with countA + countB I/O reactors (1 when both are
// 0), one accept/connect reactor and the two timer threads, on the clock
// (null: the real clock; it must outlive the reactor); null on failure.
[[nodiscard]] IProReactor* ProCreateReactor(uint32_t countA, uint32_t countB,
                                            IProClock* clock = nullptr);
void ProDeleteReactor(IProReactor* reactor);

[[nodiscard]] CProAcceptor* ProCreateAcceptor(IProAcceptorObserver* observer, IProReactor* reactor,
                                              const char* localIp, uint16_t localPort,
                                              uint32_t recvBufSize = 0, uint32_t sendBufSize = 0);
uint16_t ProGetAcceptorPort(CProAcceptor* acceptor);
void ProDeleteAcceptor(CProAcceptor* acceptor);

[[nodiscard]] CProConnector* ProCreateConnector(IProConnectorObserver* observer,
                                                IProReactor* reactor, const char* remoteIp,
                                                uint16_t remotePort, uint32_t recvBufSize = 0,
                                                uint32_t sendBufSize = 0,
                                                uint32_t timeoutSeconds = 0,
                                                const char* localIp = nullptr);
void ProDeleteConnector(CProConnector* connector);

// On failure the socket stays with the caller.
[[nodiscard]] IProTransport* ProCreateTcpTransport(IProTransportObserver* observer,
                                                   IProReactor* reactor, int sockId,
                                                   size_t recvPoolSize = 0);
[[nodiscard]] IProTransport* ProCreateUdpTransport(IProTransportObserver* observer,
                                                   IProReactor* reactor, const char* localIp,
                                                   uint16_t localPort, const char* remoteIp,
                                                   uint16_t remotePort, uint32_t recvBufSize = 0,
                                                   uint32_t sendBufSize = 0);
[[nodiscard]] IProTransport* ProCreateMcastTransport(IProTransportObserver* observer,
                                                     IProReactor* reactor, const char* groupIp,
                                                     uint16_t port, uint32_t recvBufSize = 0,
                                                     uint32_t sendBufSize = 0,
                                                     const char* localIp = nullptr);
// Fini, then release; null and unknown types are ignored.
void ProDeleteTransport(IProTransport* transport);
