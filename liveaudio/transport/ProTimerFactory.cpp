/*
 * Keeps timers in a map ordered by expiry and id, plus an index from id to expiry, and fires them
 * from one loop on a task thread. Set-up, cancel and stop change both maps under m_mutex; set-up
 * and stop then signal m_wake, on which the loop sleeps. Observers are called and released outside
 * that lock, so a callback may set or cancel timers. A pending timer holds one reference to its
 * observer, and so does a firing that has been collected but not yet delivered.
 */
#include "liveaudio/transport/ProTimerFactory.h"

#include <algorithm>
#include <vector>

#include "liveaudio/transport/ProThreadBase.h"
#include "liveaudio/transport/ProTime.h"

namespace {

// Bounds the work done under the lock in one pass, and the number of firings that a cancel comes
// too late to stop.
constexpr size_t kMaxFiredPerPass = 100;

std::mutex g_idMutex;
uint32_t g_nextNormalId = 1;
uint32_t g_nextMmId = 2;

uint32_t NextId(bool multimedia) {
    std::lock_guard<std::mutex> lock(g_idMutex);
    uint32_t& next = multimedia ? g_nextMmId : g_nextNormalId;
    const uint32_t id = next;
    next += 2;  // odd ids wrap from 4294967295 to 1, even ids from 4294967294 to 0
    // Only the even series can reach 0, which callers read as no timer.
    if (next == 0) {
        next = 2;
    }
    return id;
}

using TimerLoopCommand =
    CProFunctorCommand_cpp<CProTimerFactory, void (CProTimerFactory::*)(long*), 0ul>;

}  // namespace

CProTimerFactory::CProTimerFactory(IProClock* clock)
    : m_clock(clock != nullptr ? clock : ProRealClock()) {}

CProTimerFactory::~CProTimerFactory() {
    Stop();
}

bool CProTimerFactory::Start(bool multimedia) {
    CProThreadMutexGuard guard(m_mutex);
    if (m_task != nullptr) {
        return false;
    }
    auto* task = new CProFunctorCommandTask;
    if (!task->Start(multimedia, 1)) {
        delete task;
        return false;
    }
    IProFunctorCommand* loop =
        TimerLoopCommand::CreateInstance(*this, &CProTimerFactory::TimerProc);
    // A refused command was not taken over by the task, so it is destroyed here.
    if (!task->Put(loop, false)) {
        loop->Destroy();
        delete task;
        return false;
    }
    m_task = task;
    m_multimedia = multimedia;
    return true;
}

void CProTimerFactory::Stop() {
    std::vector<Record> pending;
    CProFunctorCommandTask* task = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        // While one Stop is under way, a second returns at once without waiting for the loop to
        // end.
        if (m_task == nullptr || m_stopping) {
            return;
        }
        m_stopping = true;
        m_index.clear();
        for (auto& entry : m_timers) {
            pending.push_back(entry.second);
        }
        m_timers.clear();
        task = m_task;
    }
    m_wake.Signal();
    // Called without m_mutex, because the loop needs that lock to see m_stopping and return.
    task->Stop();  // returns when the loop has ended
    for (Record& record : pending) {
        record.observer->Release();
    }
    CProThreadMutexGuard guard(m_mutex);
    delete m_task;
    m_task = nullptr;
    m_stopping = false;
    m_multimedia = false;
}

uint32_t CProTimerFactory::SetupTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring) {
    // A recurring span of 0 would never move its expiry forward and would be due again on every
    // pass.
    if (observer == nullptr || (spanMs == 0 && recurring)) {
        return 0;
    }
    uint32_t id = 0;
    {
        CProThreadMutexGuard guard(m_mutex);
        if (m_task == nullptr || m_stopping) {
            return 0;
        }
        const uint64_t expiry = m_clock->GetTickCount() + spanMs;
        id = NextId(m_multimedia);
        m_timers[Key(expiry, id)] = Record{observer, spanMs, recurring};
        m_index[id] = expiry;
        // Taken under the lock, before the loop can collect the timer and release a reference that
        // was not yet added.
        observer->AddRef();
    }
    m_wake.Signal();
    return id;
}

// A firing already collected by the loop is still delivered after this returns. For a recurring
// timer the later firings stop; a collected one-shot is no longer in the index, so nothing is
// found.
void CProTimerFactory::CancelTimer(uint32_t timerId) {
    if (timerId == 0) {
        return;
    }
    IProOnTimer* observer = nullptr;
    {
        CProThreadMutexGuard guard(m_mutex);
        auto indexed = m_index.find(timerId);
        if (indexed == m_index.end()) {
            return;
        }
        auto found = m_timers.find(Key(indexed->second, timerId));
        if (found == m_timers.end()) {
            return;
        }
        observer = found->second.observer;
        m_timers.erase(found);
        m_index.erase(indexed);
    }
    observer->Release();
}

void CProTimerFactory::TimerProc(long* /*args*/) {
    struct Due {
        uint32_t id;
        IProOnTimer* observer;
    };
    std::vector<Due> due;
    due.reserve(kMaxFiredPerPass);
    std::vector<std::pair<Key, Record>> walked;
    walked.reserve(kMaxFiredPerPass);
    {
        // Start holds the lock until the kind is set.
        CProThreadMutexGuard guard(m_mutex);
        CProThreadBase::SetCurrentThreadName(m_multimedia ? "la-mmtimer" : "la-timer");
    }
    for (;;) {
        due.clear();
        {
            CProThreadMutexGuard guard(m_mutex);
            if (m_stopping) {
                return;
            }
            if (m_timers.empty()) {
                // Gives up m_mutex while asleep, so SetupTimer and Stop can get in. Their signal
                // is kept if it comes before the wait begins.
                m_wake.Wait(&m_mutex);
                continue;
            }
            const uint64_t now = m_clock->GetTickCount();
            const uint64_t first = m_timers.begin()->first.first;
            // The wait is capped at 0x7FFFFFFF ms, almost 25 days, to fit the 32-bit argument;
            // after a longer span's first part the loop simply looks again.
            if (first > now) {
                // Sleep until the earliest expiry, or until a set-up or a stop wakes the
                // loop. On a virtual clock, look again every millisecond.
                const uint64_t wait = m_clock->IsVirtual() ? 1 : first - now;
                (void)m_wake.WaitFor(&m_mutex,
                                     static_cast<uint32_t>(std::min<uint64_t>(wait, 0x7FFFFFFFu)));
                continue;
            }
            ++m_passes;
            // Due timers are copied out before the map changes. Re-inserting while walking could
            // meet the same late recurring timer again and fire it several times in one pass.
            walked.clear();
            for (auto it = m_timers.begin();
                 it != m_timers.end() && it->first.first <= now && walked.size() < kMaxFiredPerPass;
                 ++it) {
                walked.push_back(*it);
            }
            for (const auto& [key, record] : walked) {
                m_timers.erase(key);
                due.push_back(Due{key.second, record.observer});
                if (record.recurring) {
                    // The next expiry follows the previous one, not now: a held-up
                    // thread catches up one firing per pass.
                    const uint64_t next = key.first + record.period;
                    // With period 1000, expiry 1001000 and now 1004500, the new expiry is 1002000:
                    // still due, so the next pass fires it without sleeping.
                    m_timers[Key(next, key.second)] = record;
                    m_index[key.second] = next;
                    record.observer->AddRef();  // this firing's own reference
                } else {
                    // A one-shot's firing takes over the reference its record held, so none is
                    // added.
                    m_index.erase(key.second);
                }
            }
        }
        for (const Due& d : due) {
            d.observer->OnTimer(d.id);
            d.observer->Release();
        }
    }
}

// Counts only passes that found a due timer; wake-ups that merely look and sleep again are left
// out.
uint64_t CProTimerFactory::GetPasses() {
    CProThreadMutexGuard guard(m_mutex);
    return m_passes;
}
