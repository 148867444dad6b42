// Timer factory: one time-ordered set of timers fired on a thread of its own.
// Each reactor task owns two (normal, and multimedia at real-time priority);
// users reach them through IProReactor. Timer ids are process-wide, never 0:
// the normal series is odd (1, 3, ...), the multimedia series even (2, 4, ...).
// Set-up and cancel from any thread. The loop sleeps until the earliest expiry
// (a set-up wakes it to look again) and not at all while no timer exists.
// Expiry uses the factory's clock, so a test clock drives timers without
// sleeping: on a virtual clock the loop looks at it every millisecond.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProFunctorCommandTask.h"
#include "liveaudio/transport/ProOnTimer.h"

class CProTimerFactory : public CProCopyDisabled {
  public:
    // The timers run on the clock (null: the real clock), which must outlive the factory.
    explicit CProTimerFactory(IProClock* clock = nullptr);
    ~CProTimerFactory() override;

    // False when already started or when the thread cannot start.
    [[nodiscard]] bool Start(bool multimedia);
    // Ends the loop and its thread; pending observers are released, not called.
    void Stop();
    // Timer id, or 0 for a null observer, span 0 with recurring, or a factory
    // that is not running. A one-shot span 0 fires on the loop's next pass.
    [[nodiscard]] uint32_t SetupTimer(IProOnTimer* observer, uint64_t spanMs, bool recurring);
    // Removes the timer if it exists and releases its observer; 0 is ignored.
    void CancelTimer(uint32_t timerId);

    // The timer loop (runs as the only command of the factory's task).
    void TimerProc(long* args);
    // Passes of the loop so far (for measurements).
    uint64_t GetPasses();

  private:
    struct Record {
        IProOnTimer* observer = nullptr;
        uint64_t period = 0;
        bool recurring = false;
    };
    using Key = std::pair<uint64_t, uint32_t>;  // expiry, id

    IProClock* m_clock;
    CProFunctorCommandTask* m_task = nullptr;
    bool m_stopping = false;
    bool m_multimedia = false;
    std::map<Key, Record> m_timers;
    std::unordered_map<uint32_t, uint64_t> m_index;
    uint64_t m_passes = 0;
    CProThreadMutexCondition m_wake;
    CProThreadMutex m_mutex;
};
