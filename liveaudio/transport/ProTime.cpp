/*
 * Builds the tick count from the monotonic clock plus a fixed offset, sleeps until an absolute
 * monotonic deadline, and formats the local time. Only the offset and the time string read the
 * wall clock, so later changes to it do not disturb ticks or sleeps.
 */
#include "liveaudio/transport/ProTime.h"

#include <sched.h>
#include <sys/time.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

#include "liveaudio/transport/ProThreadMutex.h"

namespace {

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t WallMs() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u;
}

// Offset from the monotonic clock to 1970, fixed at first use.
uint64_t Offset() {
    // Initialised once, even with several threads calling. With the wall clock at 1700000000000
    // and the monotonic clock at 5000, the offset is 1699999995000; two seconds later the tick
    // count reads 1700000002000.
    static const uint64_t offset = WallMs() - MonotonicMs();
    return offset;
}

}  // namespace

uint64_t ProGetTickCount() {
    return MonotonicMs() + Offset();
}

void ProSleep(uint32_t milliseconds) {
    if (milliseconds == 0xFFFFFFFFu) {
        static CProThreadMutexCondition forever;  // nothing ever signals it
        for (;;) {
            forever.Wait(nullptr);
        }
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Both parts are below one second, so a single carry is enough: 0.6 s plus 1700 ms gives 1 s
    // and 1300000000 ns, which becomes 2 s and 300000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // The deadline is absolute, so a sleep resumed after a signal does not start its span again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void ProGetLocalTimeString(std::string& text) {
    time_t now = time(nullptr);
    tm local{};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (localtime_r(&now, &local) != nullptr) {
        y = local.tm_year + 1900;
        mo = local.tm_mon + 1;
        d = local.tm_mday;
        h = local.tm_hour;
        mi = local.tm_min;
        s = local.tm_sec;
    }
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d.%02d.%02d --- %02d:%02d:%02d", y, mo, d, h, mi, s);
    text = buf;
}
