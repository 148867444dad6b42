// Test helper: counts events from framework threads and lets a test wait for
// a count with a generous time-out (for I/O and thread hand-offs, never to let
// time pass). The time-out only bounds a hang: on a loaded machine, or under a
// sanitizer, a hand-off can take seconds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ProTestEvent {
  public:
    void Post() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_cond.notify_all();
    }
    // True when the count has reached n within the time-out.
    bool WaitFor(int n, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_count >= n; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_count = 0;
};
