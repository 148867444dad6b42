/*
 * Exercises the reactor task with real socket pairs and live threads: reactor counts, load
 * spreading, refusals, dispatch order, a socket closed too early, and timers on a test clock. A
 * recording handler appends one letter per callback and posts an event, so a test waits for the
 * event and then reads the log. Handlers are created with one reference owned by the test; where a
 * final Release is expected to return 0, it proves that the task kept none.
 */
#include "liveaudio/transport/ProTpReactorTask.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProSocket.h"
#include "liveaudio/transport/ProTestEvent.h"

namespace {

// Records "w", "r", "x" per callback; drains what it reads.
class Handler : public CProEventHandler {
  public:
    void OnInput(int sockId) override {
        // Draining the socket matters because poll would otherwise report the same bytes as
        // readable on each pass.
        char buf[256];
        (void)ProRecv(sockId, buf, sizeof(buf));
        Note("r");
    }
    void OnOutput(int) override { Note("w"); }
    void OnException(int) override { Note("x"); }
    void OnTimer(uint32_t) override { Note("t"); }
    std::string Log() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_log;
    }
    ProTestEvent event;

  private:
    void Note(const char* what) {
        {
            // Callbacks run on task threads while the test thread reads the log, hence the lock.
            // The event is posted after the letter is stored, so a woken test finds it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_log += what;
        }
        event.Post();
    }
    std::mutex m_mutex;
    std::string m_log;
};

// Two connected non-blocking sockets that close with the scope; a test registers one end and sends
// from the other.
struct Pair {
    int a = -1, b = -1;
    Pair() {
        int ends[2];
        EXPECT_EQ(ProSocketPair(ends), 0);
        a = ends[0];
        b = ends[1];
        ProSetNonBlocking(a, FIONBIO, true);
        ProSetNonBlocking(b, FIONBIO, true);
    }
    ~Pair() {
        ProCloseSockId(a);
        ProCloseSockId(b);
    }
};

}  // namespace

// Zero plus zero still gives one I/O reactor. The accept reactor does not appear in these counts.
TEST(ProTpReactorTask, ReactorCountsFollowTheThreadCounts) {
    struct Case {
        uint32_t a, b;
        size_t io;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{2, 2, 4}, Case{1, 2, 3}}) {
        CProTpReactorTask task;
        ASSERT_TRUE(task.Start(c.a, c.b));
        EXPECT_EQ(task.GetHandlerCounts().size(), c.io);
        // A running task refuses a second start.
        EXPECT_FALSE(task.Start(1, 1));
        task.Stop();
    }
}

TEST(ProTpReactorTask, HandlersSpreadOverTheLeastLoadedReactor) {
    CProTpReactorTask task;
    ASSERT_TRUE(task.Start(1, 1));
    Pair p1, p2, p3;
    auto* h1 = new Handler;
    auto* h2 = new Handler;
    auto* h3 = new Handler;
    ASSERT_TRUE(task.AddHandler(p1.a, h1, PRO_MASK_READ));
    ASSERT_TRUE(task.AddHandler(p2.a, h2, PRO_MASK_READ));
    ASSERT_TRUE(task.AddHandler(p3.a, h3, PRO_MASK_READ));
    // The first handler meets a tie at 0 and takes index 0, the second finds loads 1 and 0, and
    // the third meets a tie at 1 and returns to index 0.
    EXPECT_EQ(task.GetBoundReactorIndex(h1), 0);
    EXPECT_EQ(task.GetBoundReactorIndex(h2), 1);
    EXPECT_EQ(task.GetBoundReactorIndex(h3), 0);
    // More bits for the same handler stay on its reactor.
    ASSERT_TRUE(task.AddHandler(p2.a, h2, PRO_MASK_WRITE));
    EXPECT_EQ(task.GetBoundReactorIndex(h2), 1);
    task.RemoveHandler(p2.a, h2, PRO_MASK_READ | PRO_MASK_WRITE);
    // Removing both data bits ends the binding.
    EXPECT_EQ(task.GetBoundReactorIndex(h2), -1);
    task.RemoveHandler(p1.a, h1, PRO_MASK_READ);
    task.RemoveHandler(p3.a, h3, PRO_MASK_READ);
    task.Stop();
    for (Handler* h : {h1, h2, h3}) {
        EXPECT_EQ(h->Release(), 0);  // the reactors dropped their references
    }
}

TEST(ProTpReactorTask, RegistrationRefusals) {
    CProTpReactorTask task;
    Pair p;
    auto* h = new Handler;
    auto* other = new Handler;
    EXPECT_FALSE(task.AddHandler(p.a, h, PRO_MASK_READ));  // not started
    EXPECT_EQ(task.SetupTimer(h, 10, false), 0u);
    ASSERT_TRUE(task.Start(1, 0));
    // The mask has five bits, so 31 is the largest valid value and 32 is refused.
    EXPECT_FALSE(task.AddHandler(p.a, h, 32));
    EXPECT_FALSE(task.AddHandler(-1, h, PRO_MASK_READ));
    EXPECT_FALSE(task.AddHandler(p.a, nullptr, PRO_MASK_READ));
    ASSERT_TRUE(task.AddHandler(p.a, h, PRO_MASK_READ));
    EXPECT_FALSE(task.AddHandler(p.a, other, PRO_MASK_READ));  // socket taken
    // The handler is still registered here; stopping must release the task's reference for the
    // check below to see 0.
    task.Stop();
    EXPECT_EQ(task.SetupTimer(h, 10, false), 0u);
    EXPECT_EQ(h->Release(), 0);
    EXPECT_EQ(other->Release(), 0);
}

TEST(ProTpReactorTask, WritableIsDispatchedBeforeReadable) {
    CProTpReactorTask task;
    ASSERT_TRUE(task.Start(1, 0));
    Pair p;
    const char byte = 1;
    ASSERT_EQ(ProSend(p.b, &byte, 1), 1);  // readable and writable at once
    auto* h = new Handler;
    ASSERT_TRUE(task.AddHandler(p.a, h, PRO_MASK_READ | PRO_MASK_WRITE));
    // The two bits may be taken up in separate passes ("w" alone first); the
    // pass that reports the byte reports writable before it.
    for (int n = 1; n < 10000 && h->Log().find('r') == std::string::npos; ++n) {
        // Each round raises the awaited count by one and then reads the log again, so the loop
        // ends at the first read callback.
        ASSERT_TRUE(h->event.WaitFor(n));
    }
    const std::string log = h->Log();
    const size_t r = log.find('r');
    ASSERT_NE(r, std::string::npos);
    ASSERT_GT(r, 0u);
    // Only the letter just before the first r counts: in a log of wwr, r is at 2 and the w at 1
    // satisfies the check.
    EXPECT_EQ(log[r - 1], 'w');
    task.RemoveHandler(p.a, h, PRO_MASK_READ | PRO_MASK_WRITE);
    task.Stop();
    h->Release();
}

TEST(ProTpReactorTask, SocketClosedWhileRegisteredIsDroppedNotSpun) {
    CProTpReactorTask task;
    ASSERT_TRUE(task.Start(1, 0));
    auto* h = new Handler;
    int ends[2];
    ASSERT_EQ(ProSocketPair(ends), 0);
    ASSERT_TRUE(task.AddHandler(ends[0], h, PRO_MASK_READ));
    ProClose(ends[0]);  // owner's fault: closed before removal
    const char byte = 1;
    (void)ProSend(ends[1], &byte, 1);
    ASSERT_TRUE(h->event.WaitFor(1));
    // Once reported, the socket is gone from the reactor; wake-ups stop.
    const uint64_t wakeups = task.GetWakeups();
    // The task has a single I/O reactor, so an answer on this second pair shows that its loop
    // still runs after dropping the closed socket.
    Pair quiet;
    auto* probe = new Handler;
    ASSERT_TRUE(task.AddHandler(quiet.a, probe, PRO_MASK_READ));
    ASSERT_EQ(ProSend(quiet.b, &byte, 1), 1);
    ASSERT_TRUE(probe->event.WaitFor(1));
    // A loop that kept polling the closed socket would wake far more often than this bound while
    // the probe is served.
    EXPECT_LT(task.GetWakeups() - wakeups, 10u);
    EXPECT_EQ(h->Log(), "x");
    task.RemoveHandler(quiet.a, probe, PRO_MASK_READ);
    task.Stop();
    // Only the peer end is closed here, since the first end was closed above.
    ProCloseSockId(ends[1]);
    h->Release();
    probe->Release();
}

TEST(ProTpReactorTask, TimersRunOnTheTaskFactories) {
    CProTestClock clock(5000);
    CProTpReactorTask task(&clock);
    ASSERT_TRUE(task.Start(1, 0));
    auto* h = new Handler;
    const uint32_t normal = task.SetupTimer(h, 100, false);
    const uint32_t mm = task.SetupMmTimer(h, 100, false);
    // The normal factory's id is odd and the multimedia one's even, so the two cannot be confused
    // in the shared OnTimer.
    EXPECT_EQ(normal % 2, 1u);
    EXPECT_EQ(mm % 2, 0u);
    // Both timers were set at 5000 with a span of 100, so moving the clock to 5100 makes both due.
    clock.Advance(100);
    ASSERT_TRUE(h->event.WaitFor(2));
    EXPECT_EQ(h->Log(), "tt");
    task.CancelTimer(normal);
    task.CancelMmTimer(mm);
    task.Stop();
    EXPECT_EQ(h->Release(), 0);
}
