// Frames per second through one live-audio reactor task (2 + 2 I/O reactors,
// as the live client makes it) over raw TCP transports on 127.0.0.1, with 1, 4
// and 100 connections; the wake-ups of an idle reactor task per second; and the
// wake-ups of a live-audio link playing the stand-in's broadcast (the room's link
// to its audio server): every thread the link starts, counted by the kernel's
// context switches.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMain.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "liveaudio/transport/ProNet.h"
#include "liveaudio/transport/ProRefCount.h"
#include "liveaudio/transport/ProTpReactorTask.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/AudioServer.h"
#include "service/Service.h"

namespace {

constexpr size_t kFrameSize = 100;  // 8-byte frame header + RTP header + 80-byte G.722.1 frame
constexpr int kFramesPerIteration = 1000;

class Counter {
  public:
    void Add(size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value += n;
        m_cond.notify_all();
    }
    void WaitAtLeast(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait(lock, [&] { return m_value >= n; });
    }
    size_t Value() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    size_t m_value = 0;
};

// Receives (drains and counts bytes) and sends (the next frame after each
// OnSend while the shared budget lasts).
class Peer : public IProTransportObserver, public CProRefCount {
  public:
    Peer(Counter* received, std::atomic<int>* budget) : m_received(received), m_budget(budget) {}
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnRecv(IProTransport* transport, const sockaddr_in*, size_t) override {
        IProRecvPool* pool = transport->GetRecvPool();
        const size_t n = pool->PeekDataSize();
        pool->Flush(n);
        m_received->Add(n);
    }
    void OnSend(IProTransport* transport) override { SendNext(transport); }
    void OnClose(IProTransport*, int) override {}
    void OnHeartbeat(IProTransport*) override {}
    void SendNext(IProTransport* transport) {
        if (m_budget->fetch_sub(1) > 0) {
            static const char frame[kFrameSize] = {};
            if (!transport->SendData(frame, sizeof(frame))) {
                m_budget->fetch_add(1);  // a block is still pending: its OnSend goes on
            }
        }
    }

  private:
    Counter* m_received;
    std::atomic<int>* m_budget;
};

class Acceptor : public IProAcceptorObserver, public CProRefCount {
  public:
    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void OnAccept(CProAcceptor*, int sockId, const char*, uint16_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        sockets.push_back(sockId);
        cond.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> sockets;
};

struct Link {
    IProReactor* reactor = nullptr;
    Counter received;
    std::atomic<int> budget{0};
    std::vector<Peer*> senders;
    std::vector<IProTransport*> clients;
    std::vector<IProTransport*> servers;
    Peer* sink = nullptr;

    explicit Link(int connections) {
        ProNetInit();
        reactor = ProCreateReactor(2, 2);
        auto* acceptorObserver = new Acceptor;
        CProAcceptor* acceptor = ProCreateAcceptor(acceptorObserver, reactor, "127.0.0.1", 0);
        const uint16_t port = ProGetAcceptorPort(acceptor);
        std::vector<int> clientSockets;
        for (int i = 0; i < connections; ++i) {
            const int s = ProSocket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            ProMakeAddr(addr, ProGetIpByName("127.0.0.1"), port);
            (void)ProConnect(s, &addr);
            clientSockets.push_back(s);
        }
        {
            std::unique_lock<std::mutex> lock(acceptorObserver->mutex);
            acceptorObserver->cond.wait(lock, [&] {
                return acceptorObserver->sockets.size() == static_cast<size_t>(connections);
            });
        }
        ProDeleteAcceptor(acceptor);
        sink = new Peer(&received, &budget);
        for (int i = 0; i < connections; ++i) {
            auto* sender = new Peer(&received, &budget);
            senders.push_back(sender);
            clients.push_back(ProCreateTcpTransport(sender, reactor, clientSockets[i]));
            servers.push_back(ProCreateTcpTransport(sink, reactor, acceptorObserver->sockets[i]));
        }
        acceptorObserver->Release();
    }
    ~Link() {
        for (IProTransport* t : clients) {
            ProDeleteTransport(t);
        }
        for (IProTransport* t : servers) {
            ProDeleteTransport(t);
        }
        ProDeleteReactor(reactor);
        for (Peer* p : senders) {
            p->Release();
        }
        sink->Release();
    }
};

void BM_FramesThroughOneReactor(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    Link link(connections);
    size_t target = 0;
    for (auto _ : state) {
        target += kFramesPerIteration * kFrameSize;
        link.budget = kFramesPerIteration;
        for (size_t i = 0; i < link.clients.size(); ++i) {
            link.senders[i]->SendNext(link.clients[i]);
        }
        link.received.WaitAtLeast(target);
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFramesPerIteration), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesThroughOneReactor)->Arg(1)->Arg(4)->Arg(100)->UseRealTime();

// An idle reactor task with open connections: poll wake-ups and timer-loop
// passes per second (the timer loop polls every millisecond while a timer,
// such as a heartbeat, exists, and blocks while none does).
void BM_IdleReactorWakeups(benchmark::State& state) {
    const bool heartbeat = state.range(0) != 0;
    Link link(4);
    auto* task = dynamic_cast<CProTpReactorTask*>(link.reactor);
    if (heartbeat) {
        link.clients[0]->StartHeartbeat(10);
    }
    double seconds = 0;
    uint64_t wakeups = 0;
    uint64_t passes = 0;
    for (auto _ : state) {
        const uint64_t w0 = task->GetWakeups();
        const uint64_t p0 = task->GetTimerPasses();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        wakeups += task->GetWakeups() - w0;
        passes += task->GetTimerPasses() - p0;
    }
    state.counters["poll_wakeups_per_s"] = static_cast<double>(wakeups) / seconds;
    state.counters["timer_passes_per_s"] = static_cast<double>(passes) / seconds;
}
BENCHMARK(BM_IdleReactorWakeups)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime();

// Context switches (voluntary and not) of each thread of the process, by thread id, with
// the thread's name: a thread that wakes up and sleeps again counts one.
struct ThreadCount {
    std::string name;
    uint64_t switches = 0;
};
std::map<int, ThreadCount> ThreadSwitches() {
    std::map<int, ThreadCount> out;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return out;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        ThreadCount count;
        std::ifstream(task + "/comm") >> count.name;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                count.switches += std::stoull(line.substr(line.find(':') + 1));
            }
        }
        out[std::atoi(e->d_name)] = count;
    }
    closedir(dir);
    return out;
}

// The threads a live-audio link starts, by their names: its reactors ("la-reactor", the
// connect reactor "la-connect"), its timer threads ("la-timer", "la-mmtimer"), its pump
// ("la-pump") and the audio output's thread ("audio-out"). The stand-in's audio server runs
// on the same framework: its threads, there before the link, are not counted.
const char* LinkRole(const std::string& name) {
    if (name == "la-reactor" || name == "la-connect") return "reactor_per_s";
    if (name == "la-timer" || name == "la-mmtimer") return "timers_per_s";
    if (name == "la-pump") return "pump_per_s";
    if (name == "audio-out") return "audio_out_per_s";
    return nullptr;
}

// An audio room's link to the stand-in's audio server while the server broadcasts to it (a
// packet every 20 ms) and the paced audio output plays it: wake-ups per second of every
// thread the link started, with the device pulling the playout (arg 1, the link's way) and,
// as the anchor, with the pump pushing it into the player (arg 0). Goal (with the whole app
// in bench/idle-room): one wake-up per device period for the playout (a full player buffer,
// 40 ms and more, where the pump pushed 20 ms a buffer), none from the pump, and the reactor's one
// per batch of packets the link hands over once enough audio is buffered. Fails when the link did
// not open or the device did not play the broadcast while it was counted.
void BM_LiveLinkWakeups(benchmark::State& state) {
    AudioLiveLink::SetPushPlayoutForTest(state.range(0) == 0);
    platform::TestDataDir data;
    const platform::AudioOutputConfig saved = platform::AudioOutputQueue::defaultConfig();
    platform::AudioOutputConfig audio;
    audio.kind = platform::AudioSinkKind::WavPaced;
    platform::AudioOutputQueue::setDefaultConfig(audio);
    service::Service svc;
    if (!svc.start().ok()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    // A second of audio at once when the link opens: the playout buffer starts as full as
    // after a minute of playing (it grows by 2 % of the time played until it holds 2 s).
    svc.audio().setInitialBurst(50);
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setObject(platform::Value(std::string("127.0.0.1")), "TCP_AUDIO_HOST");
    defaults.setObject(platform::Value(std::to_string(svc.ports().audio)), "TCP_AUDIO_PORT");
    AudioLiveManager::initAudioLive();
    std::set<int> before;
    for (const auto& [tid, count] : ThreadSwitches()) {
        before.insert(tid);
    }
    auto link = AudioLiveManager::openAudioLiveForPlay(50001, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (link && svc.audio().acceptedSessions() == 0 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!link || svc.audio().acceptedSessions() == 0) {
        state.SkipWithError("the link did not open");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // settle: the device plays
    double seconds = 0;
    uint64_t played = 0;
    std::map<std::string, uint64_t> byRole;
    uint64_t wakeups = 0;
    for (auto _ : state) {
        const auto s0 = ThreadSwitches();
        const uint64_t p0 = platform::audioOutputTotals().playedSamples;
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto s1 = ThreadSwitches();
        played += platform::audioOutputTotals().playedSamples - p0;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        for (const auto& [tid, count] : s1) {
            const char* role = LinkRole(count.name);
            if (role == nullptr || before.count(tid) != 0) continue;
            const auto was = s0.find(tid);
            const uint64_t n = count.switches - (was != s0.end() ? was->second.switches : 0);
            byRole[role] += n;
            wakeups += n;
        }
    }
    AudioLiveManager::deleteAudioLive(link);
    link.reset();
    svc.stop();
    platform::AudioOutputQueue::setDefaultConfig(saved);
    AudioLiveLink::SetPushPlayoutForTest(false);
    // 32000 samples a second at the device; most of them from the broadcast.
    if (double(played) < 0.8 * 32000.0 * seconds) {
        state.SkipWithError("the device did not play the broadcast");
        return;
    }
    state.counters["link_wakeups_per_s"] = double(wakeups) / seconds;
    for (const char* role : {"reactor_per_s", "timers_per_s", "pump_per_s", "audio_out_per_s"}) {
        state.counters[role] = double(byRole[role]) / seconds;
    }
}
BENCHMARK(BM_LiveLinkWakeups)
    ->ArgName("pull")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
