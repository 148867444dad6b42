// Live-audio RTP sessions on loopback: handshake connect-to-ready (plain type
// 7 against the listener's type 8, and the secure 9/10 variant), frames per
// second through one reactor with 1, 4 and 100 links, and the idle cost of a
// ready link in wake-ups per second.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BuildSettings.h"
#include "bench/BenchMain.h"
#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpServerListener.h"
#include "liveaudio/rtp/RtpSessionFactory.h"

namespace {

// Session callbacks add to totals under one mutex, and the benchmark thread sleeps on the
// condition until a total reaches its target. The totals are never reset, so targets count from
// construction.
class Counter : public IRtpSessionObserver {
  public:
    // The fixed return values mean that references do not govern lifetime: the object is a member
    // of Link and lives exactly as long as it does.
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    void OnOkSession(IRtpSession*) override { Bump(m_ok); }
    void OnRecvSession(IRtpSession*, IRtpPacket*) override { Bump(m_recv); }
    void OnSendSession(IRtpSession*, bool) override { Bump(m_sendReady); }
    // The inner scope must end before Bump, which locks the same non-recursive mutex and would
    // deadlock. Storing the code first means that whoever sees the new closed count also sees a
    // code.
    void OnCloseSession(IRtpSession*, int32_t code) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastClose = code;
        }
        Bump(m_closed);
    }
    // All totals are read under one lock, so the text in a failure message is a consistent
    // snapshot.
    std::string Describe() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return "ok " + std::to_string(m_ok) + " recv " + std::to_string(m_recv) + " closed " +
               std::to_string(m_closed) + " last close " + std::to_string(m_lastClose);
    }
    bool WaitOk(uint64_t n) { return Wait(m_ok, n); }
    bool WaitRecv(uint64_t n) { return Wait(m_recv, n); }
    uint64_t Recv() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recv;
    }

  private:
    // The reference must be to one of the totals guarded by m_mutex. Raising it under the lock
    // means a waiter cannot miss the change between testing its condition and falling asleep.
    void Bump(uint64_t& v) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++v;
        m_cond.notify_all();
    }
    // The total is passed by reference so that the condition reads its current value at each
    // wake-up. It returns at once when n is already reached, and false when 10 seconds pass
    // without that.
    bool Wait(uint64_t& v, uint64_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(10), [&] { return v >= n; });
    }
    std::mutex m_mutex;
    std::condition_variable m_cond;
    uint64_t m_ok = 0, m_recv = 0, m_sendReady = 0, m_closed = 0;
    int32_t m_lastClose = 0;
};

// Keeps the sessions the listener accepts until someone takes them. Whoever calls Take must delete
// what it gets; ~Link deletes what is still here.
class Sessions : public IRtpServerListenerObserver {
  public:
    explicit Sessions(IRtpSessionObserver* o) : m_observer(o) {}
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    // Every accepted client gets the same observer, so the server-side totals are sums over all
    // links.
    IRtpSessionObserver* OnListenerClient(CRtpServerListener*, const RtpSessionInfo&, const char*,
                                          uint16_t) override {
        return m_observer;
    }
    void OnListenerSession(CRtpServerListener*, IRtpSession* s, const RtpSessionInfo&) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sessions.push_back(s);
        m_cond.notify_all();
    }
    // A session may report ready before the listener has handed it over.
    bool WaitCount(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::seconds(10),
                               [&] { return m_sessions.size() >= n; });
    }
    // The swap empties the list, so each session is handed out once and cannot be deleted twice.
    // WaitCount then counts from zero again.
    std::vector<IRtpSession*> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<IRtpSession*> s;
        s.swap(m_sessions);
        return s;
    }

  private:
    IRtpSessionObserver* m_observer;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<IRtpSession*> m_sessions;
};

RtpSessionInfo Info(uint32_t mmId) {
    RtpSessionInfo info{};
    info.roomId = 1;
    info.ownMmId = mmId;
    info.inputEnabled = true;
    info.outputEnabled = true;
    info.mmType = 3;
    return info;
}

// One reactor carries the listener, the accepted sessions and the client sessions. `servers` is
// declared before `accepted`, which keeps a pointer to it.
struct Link {
    IProReactor* reactor;
    Counter clients, servers;
    Sessions accepted{&servers};
    CRtpServerListener* listener;
    std::vector<IRtpSession*> clientSessions;

    explicit Link(bool secure) {
        InitRtpFramework();
        reactor = ProCreateReactor(2, 2);
        RtpServerListenerConfig config;
        // No port is set here; Connect asks the listener for the one it has.
        config.localIp = "127.0.0.1";
        config.secure = secure;
        listener = CreateRtpServerListener(&accepted, reactor, config);
    }
    // Sessions go first, then the listener, then the reactor they were all created on. The
    // observers are members, destroyed only after this body, so they still exist during the
    // deletions.
    ~Link() {
        for (IRtpSession* s : clientSessions) DeleteRtpSession(s);
        for (IRtpSession* s : accepted.Take()) DeleteRtpSession(s);
        DeleteRtpServerListener(listener);
        ProDeleteReactor(reactor);
    }
    // `secure` must match the value Link was built with. The result may be null, and a session is
    // usable only once the clients counter reports it ready. The caller deletes it or puts it in
    // clientSessions.
    IRtpSession* Connect(bool secure, uint32_t mmId) {
        RtpSessionInfo info = Info(mmId);
        auto* create = secure ? CreateRtpSessionSslclientEx : CreateRtpSessionTcpclientEx;
        return create(&clients, reactor, &info, "127.0.0.1", listener->GetPort(), nullptr,
                      FL_LIVEAUDIO_PASSWORD, 30);
    }
};

void Handshake(benchmark::State& state, bool secure) {
    Link link(secure);
    uint64_t n = 0;
    for (auto _ : state) {
        IRtpSession* s = link.Connect(secure, 7);
        // The counter is cumulative, so the fifth iteration waits for a total of 5 ready clients.
        if (s == nullptr || !link.clients.WaitOk(++n)) {
            std::string what = "handshake failed: client " + link.clients.Describe() + ", server " +
                               link.servers.Describe();
            state.SkipWithError(what.c_str());
            break;
        }
        // Teardown stays out of the measured time. An accepted session the listener has not handed
        // over yet is picked up by a later Take or by ~Link.
        state.PauseTiming();
        DeleteRtpSession(s);
        for (IRtpSession* x : link.accepted.Take()) DeleteRtpSession(x);
        state.ResumeTiming();
    }
}

void BM_HandshakeToReady(benchmark::State& state) {
    Handshake(state, false);
}
void BM_SecureHandshakeToReady(benchmark::State& state) {
    Handshake(state, true);
}
// Real time is needed because this thread mostly sleeps in WaitOk while the reactor works; its CPU
// time would leave most of the handshake out.
BENCHMARK(BM_HandshakeToReady)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SecureHandshakeToReady)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each iteration: every server session sends one 80-byte frame (a G.722.1
// frame's size) to its client; the iteration ends when all have arrived.
void BM_FramesThroughOneReactor(benchmark::State& state) {
    const size_t links = size_t(state.range(0));
    Link link(false);
    for (size_t i = 0; i < links; ++i) link.clientSessions.push_back(link.Connect(false, 0));
    // Ready on both sides is not enough: without WaitCount, Take could return fewer sessions than
    // links, and the expected number of frames would never arrive.
    if (!link.clients.WaitOk(links) || !link.servers.WaitOk(links) ||
        !link.accepted.WaitCount(links)) {
        state.SkipWithError("links not ready");
        return;
    }
    // From here the accepted sessions belong to this function, since ~Link no longer finds them;
    // hence the deletion at the end.
    std::vector<IRtpSession*> servers = link.accepted.Take();
    std::vector<uint8_t> payload(80, 0x5A);
    IRtpPacket* packet = CreateRtpPacket(payload.data(), payload.size());
    packet->SetMmType(3);
    uint64_t expected = 0;
    for (auto _ : state) {
        // The same packet goes to every session. A session that refuses it is asked again until it
        // accepts, so each sends one frame per iteration.
        for (IRtpSession* s : servers) {
            while (!s->SendPacket(packet)) std::this_thread::yield();
        }
        // The receive total also runs on: with 100 links the third iteration waits for 300 frames.
        expected += links;
        if (!link.clients.WaitRecv(expected)) {
            std::string what = "frames lost: client " + link.clients.Describe() + ", server " +
                               link.servers.Describe();
            state.SkipWithError(what.c_str());
            break;
        }
    }
    // An item is one delivered frame, so 1,000 iterations with 4 links count as 4,000.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(links));
    packet->Release();
    for (IRtpSession* s : servers) DeleteRtpSession(s);
}
BENCHMARK(BM_FramesThroughOneReactor)->Arg(1)->Arg(4)->Arg(100)->UseRealTime();

// Context switches of the whole process (every thread) so far.
uint64_t ProcessSwitches() {
    uint64_t total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return 0;
    while (dirent* e = readdir(dir)) {
        // Skips the "." and ".." entries; the others are thread ids.
        if (e->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // Matching only at position 0 keeps the first name from being found inside
            // "nonvoluntary_ctxt_switches:", so each line is added once.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                // stoull skips the blank after the colon, so a line ending in a tab and 150 adds
                // 150.
                total += std::stoull(line.substr(line.find(':') + 1));
            }
        }
    }
    closedir(dir);
    return total;
}

// One ready link (client and server session on one reactor) left idle for
// 200 ms of real time per iteration; the counter is wake-ups per second of the
// whole process beyond the benchmark thread's own.
void BM_IdleLinkWakeups(benchmark::State& state) {
    Link link(false);
    link.clientSessions.push_back(link.Connect(false, 0));
    if (!link.clients.WaitOk(1)) {
        state.SkipWithError("link not ready");
        return;
    }
    uint64_t switches = 0;
    double seconds = 0;
    for (auto _ : state) {
        uint64_t before = ProcessSwitches();
        auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The time really slept is measured, as sleep_for may take longer than asked.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        switches += ProcessSwitches() - before;
    }
    // For example, 30 switches over five sleeps totalling 1.0 s give 30 per second.
    state.counters["wakeups_per_s"] = double(switches) / seconds;
}
// The count is fixed because each iteration sleeps 200 ms: five make about one second of idling.
BENCHMARK(BM_IdleLinkWakeups)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

FL_BENCHMARK_MAIN();
