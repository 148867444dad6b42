/*
 * Waits for socket events with poll and passes them to registered handlers. HandleEvents copies
 * the handler table under m_mutex, polls without the lock, then takes it again to match the
 * results with the table as it is now, and calls the handlers unlocked. Additions, removals and
 * stopping notify an internal pipe, whose reader is registered with this reactor as its handler;
 * that ends a poll which has no time-out and makes the loop rebuild its list. Init must therefore
 * succeed before the loop starts.
 */
#include "liveaudio/transport/ProTpReactor.h"

#include <fcntl.h>

#include <cerrno>

#include "liveaudio/transport/ProReactor.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTime.h"

namespace {

// Error and hang-up bits are not requested, because poll reports POLLERR, POLLHUP and POLLNVAL in
// any case.
short PollEvents(uint32_t mask) {
    short events = 0;
    if (mask & PRO_MASK_WRITE) {
        events |= POLLOUT;
    }
    if (mask & PRO_MASK_READ) {
        events |= POLLIN;
    }
    if (mask & PRO_MASK_EXCEPTION) {
        events |= POLLPRI;
    }
    return events;
}

}  // namespace

// Reduces accept and connect to the three kinds that poll can watch: accept becomes read and drops
// write, while connect becomes write, read and exception. AddHandler and RemoveHandler both apply
// it, so removing with the mask used for adding names the same bits.
uint32_t CProTpReactor::Normalise(uint32_t mask) {
    if (mask & PRO_MASK_ACCEPT) {
        mask &= ~(PRO_MASK_WRITE | PRO_MASK_ACCEPT);
        mask |= PRO_MASK_READ;
    }
    if (mask & PRO_MASK_CONNECT) {
        mask &= ~PRO_MASK_CONNECT;
        mask |= PRO_MASK_WRITE | PRO_MASK_READ | PRO_MASK_EXCEPTION;
    }
    return mask;
}

bool CProTpReactor::Init() {
    CProThreadMutexGuard guard(m_mutex);
    if (!m_pipe.Init()) {
        return false;
    }
    if (!m_handlers.AddHandler(m_pipe.GetReaderSockId(), this, PRO_MASK_READ)) {
        m_pipe.Fini();
        return false;
    }
    return true;
}

void CProTpReactor::Fini() {
    CProThreadMutexGuard guard(m_mutex);
    // Only asks the loop to end and does not wait for it. The flag is set before the notification,
    // so the woken loop sees it.
    m_stopping = true;
    m_pipe.Notify();
}

bool CProTpReactor::AddHandler(int sockId, CProEventHandler* handler, uint32_t mask) {
    if (sockId == -1 || handler == nullptr || mask == 0) {
        return false;
    }
    mask = Normalise(mask);
    CProThreadMutexGuard guard(m_mutex);
    const uint32_t before = m_handlers.FindHandler(sockId).mask;
    if (!m_handlers.AddHandler(sockId, handler, mask)) {
        return false;
    }
    // A running poll watches the old mask, so it is interrupted only when bits are new: adding
    // write to a read registration wakes it, adding read again does not.
    if ((before | mask) != before) {
        m_pipe.Notify();
    }
    return true;
}

// The handler argument is ignored; the socket number and the mask alone decide what is removed.
bool CProTpReactor::RemoveHandler(int sockId, CProEventHandler* /*handler*/, uint32_t mask) {
    if (sockId == -1 || mask == 0) {
        return false;
    }
    mask = Normalise(mask);
    CProEventHandler* released = nullptr;
    bool removed = false;
    {
        CProThreadMutexGuard guard(m_mutex);
        removed = m_handlers.RemoveHandler(sockId, mask, &released);
        if (removed) {
            m_pipe.Notify();
        }
    }
    // Released after the lock has ended, since m_mutex is not recursive and the handler may call
    // the reactor when it goes.
    if (released != nullptr) {
        released->Release();
    }
    return removed;
}

size_t CProTpReactor::GetHandlerCount() {
    CProThreadMutexGuard guard(m_mutex);
    return m_handlers.GetHandlerCount();
}

uint64_t CProTpReactor::GetWakeups() {
    CProThreadMutexGuard guard(m_mutex);
    return m_wakeups;
}

void CProTpReactor::HandleEvents() {
    struct Ready {
        int sockId;
        CProEventHandler* handler;
        bool write, read, exception;
    };
    std::vector<pollfd> fds;
    std::vector<Ready> ready;
    std::vector<CProEventHandler*> dropped;
    // Used only to compare addresses after the poll, never to call through, because a handler may
    // be gone by then.
    std::vector<CProEventHandler*> polled;  // handler of each fds entry (not referenced)
    for (;;) {
        fds.clear();
        {
            CProThreadMutexGuard guard(m_mutex);
            if (m_stopping) {
                return;
            }
            polled.clear();
            for (const auto& [sockId, entry] : m_handlers.Entries()) {
                fds.push_back(pollfd{sockId, PollEvents(entry.mask), 0});
                polled.push_back(entry.handler);
            }
        }
        const int count = ProPoll(fds.data(), fds.size(), -1);
        // With no time-out set, this means that the poll failed. The short sleep keeps a lasting
        // failure from spinning the thread.
        if (count <= 0) {
            ProSleep(1);
            continue;
        }
        ready.clear();
        dropped.clear();
        {
            CProThreadMutexGuard guard(m_mutex);
            ++m_wakeups;
            if (m_stopping) {
                return;
            }
            for (size_t i = 0; i < fds.size(); ++i) {
                const pollfd& p = fds[i];
                if (p.revents == 0) {
                    continue;
                }
                // Looked up afresh, so the current mask applies: a kind of event removed during
                // the poll is not delivered.
                const CProHandlerMgr::Entry entry = m_handlers.FindHandler(p.fd);
                if (entry.handler == nullptr) {
                    continue;  // unregistered since the poll began
                }
                if (entry.handler != polled[i]) {
                    // The number was closed and reused by a new registration
                    // while the poll ran: the event belongs to the old socket.
                    continue;
                }
                Ready r{p.fd, entry.handler, false, false, false};
                if ((p.revents & POLLNVAL) && fcntl(p.fd, F_GETFD) != -1) {
                    // The number is open again (a new socket took it after the
                    // old one closed during the poll): not an event of ours.
                    continue;
                }
                if (p.revents & POLLNVAL) {
                    // Closed while registered: drop it rather than poll it again.
                    CProEventHandler* released = nullptr;
                    m_handlers.RemoveHandler(p.fd, PRO_MASK_ALL, &released);
                    if (released != nullptr) {
                        dropped.push_back(released);
                    }
                    r.exception = true;
                } else {
                    // An error goes to whichever of write and read is registered, so that the
                    // handler's next call on the socket meets it. A hang-up counts as read; a
                    // handler registered for write alone that gets only POLLHUP hears of it
                    // through OnException.
                    const bool failed = (p.revents & (POLLERR | POLLHUP)) != 0;
                    r.write =
                        (entry.mask & PRO_MASK_WRITE) && (p.revents & (POLLOUT | POLLERR)) != 0;
                    r.read = (entry.mask & PRO_MASK_READ) &&
                             (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
                    r.exception = (entry.mask & PRO_MASK_EXCEPTION) && (p.revents & POLLPRI) != 0;
                    if (failed && !r.write && !r.read && !r.exception) {
                        r.exception = true;  // an error nobody would hear of
                    }
                }
                // One reference for each call to come. A handler that unregisters itself in
                // OnOutput thus stays alive for the OnInput already noted for it, which is still
                // delivered.
                for (int k = (r.write ? 1 : 0) + (r.read ? 1 : 0) + (r.exception ? 1 : 0); k > 0;
                     --k) {
                    r.handler->AddRef();
                }
                if (r.write || r.read || r.exception) {
                    ready.push_back(r);
                }
            }
        }
        // Comes after the references for the coming calls were added, so a dropped handler still
        // lives to receive its OnException.
        for (CProEventHandler* handler : dropped) {
            handler->Release();
        }
        // Runs without the lock, so handlers may add or remove registrations. For one socket the
        // order is write, read, exception.
        for (const Ready& r : ready) {
            if (r.write) {
                r.handler->OnOutput(r.sockId);
                r.handler->Release();
            }
            if (r.read) {
                r.handler->OnInput(r.sockId);
                r.handler->Release();
            }
            if (r.exception) {
                r.handler->OnException(r.sockId);
                r.handler->Release();
            }
        }
    }
}

// Handles the reactor's own pipe. The bytes carry no meaning beyond waking the poll; whatever does
// not fit in the buffer makes the next poll return at once. End of stream, or an error other than
// EWOULDBLOCK, leads to the rebuild.
void CProTpReactor::OnInput(int sockId) {
    char scratch[1024];
    const ssize_t n = ProRecv(sockId, scratch, sizeof(scratch));
    if (n > 0 || (n < 0 && ProGetSocketError() == EWOULDBLOCK)) {
        return;
    }
    // The pipe is broken: rebuild it.
    CProThreadMutexGuard guard(m_mutex);
    // Checked under the lock: if the pipe has a different reader by now, this event concerns an
    // old one.
    if (sockId != m_pipe.GetReaderSockId()) {
        return;
    }
    CProEventHandler* released = nullptr;
    // Unregistered before the pipe is closed, so the table does not keep a number that a new
    // socket could take.
    m_handlers.RemoveHandler(sockId, PRO_MASK_ALL, &released);
    m_pipe.Fini();
    if (m_pipe.Init()) {
        (void)m_handlers.AddHandler(m_pipe.GetReaderSockId(), this, PRO_MASK_READ);
    }
}
