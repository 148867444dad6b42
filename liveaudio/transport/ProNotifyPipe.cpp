/*
 * Wraps a non-blocking socket pair: the reactor polls the reader and Notify sends to the writer.
 * An end set to -1 is closed, and Init refuses to run again until Fini has reset both.
 */
#include "liveaudio/transport/ProNotifyPipe.h"

#include <netinet/tcp.h>
#include <sys/ioctl.h>

#include "liveaudio/transport/ProSocket.h"

bool CProNotifyPipe::Init() {
    if (m_reader != -1 || m_writer.load() != -1) {
        return false;
    }
    int ends[2] = {-1, -1};
    if (ProSocketPair(ends) != 0) {
        return false;
    }
    const int on = 1;
    for (int end : ends) {
        ProSetNonBlocking(end, FIONBIO, true);
        ProSetSockOpt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));  // may be ignored
    }
    m_reader = ends[0];
    // Stored last, so Notify sends nothing until both ends are configured.
    m_writer.store(ends[1]);
    return true;
}

void CProNotifyPipe::Fini() {
    ProCloseSockId(m_reader);
    // A Notify that loads the writer after this exchange sees -1 and does nothing.
    ProCloseSockId(m_writer.exchange(-1));
    m_reader = -1;
}

void CProNotifyPipe::Notify() {
    const int writer = m_writer.load();
    if (writer != -1) {
        const char zero = 0;
        (void)ProSend(writer, &zero, 1);  // a full pipe already holds a wake-up
    }
}
