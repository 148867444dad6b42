// The landscape live room with its chat panel open, fed 200 chat messages a second (text, with
// a voice every 10th and a picture every 25th) for a minute of frames at 60 frames a second:
// each iteration is one frame, its 3 or 4 "GROUNTALK" pushes and the paint of what changed at
// 2x (1136 x 640 pixels), as the desktop window paints it. Goal: the mean frame and the slowest
// frame under 16.7 ms (no frame dropped). Counters: the mean and the slowest frame; of the
// slowest, the part spent on its pushes (reading them, adding the rows and laying them out),
// the part spent painting, and the main thread's processor time (a slowest frame far longer
// than its processor time waited for the processor: other threads or processes ran); the
// share of the screen painted; the resident memory growth once the chat list holds its row
// limit. The list must end with the last message sent and hold exactly its limit, else the run
// fails ("rows_lost").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <vector>

#include "bench/BenchMain.h"
#include "core/net/CommonObject.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"
#include "room/GroupTalkView.h"
#include "room/LookLineNewViewController.h"
#include "service/Service.h"

namespace {

using namespace platform;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

Value chatEnvelope(long n) {
    const int pattern = n % 25 == 0 ? 3 : n % 10 == 0 ? 2 : 1;
    std::string record = R"({"recordid":)" + std::to_string(n) + R"(,"accountFrom":)" +
                         std::to_string(300000 + n % 50) + R"(,"chartTime":1700000000,"pattern":)" +
                         std::to_string(pattern) + R"(,"nickName":"观众)" + std::to_string(n % 50) +
                         R"(","chatMsg":")" +
                         (pattern == 1 ? "第" + std::to_string(n) + "条：老师，黄金今天怎么看？"
                                       : std::string(" ")) +
                         R"(","soundLong":)" + (pattern == 2 ? "4" : "0") + R"(,"soundUrl":")" +
                         (pattern == 2 ? "IyFBTVIKPJEXFr5meeHgAeev8AAAAIA=" : "") + R"("})";
    return Value(Dictionary::make({{"SendKind", Value(2)},
                                   {"SendCommand", Value(7)},
                                   {"RoomNumber", Value(50001)},
                                   {"Json", Value(record)}}));
}

void BM_RoomChatAt200MessagesPerSecond(benchmark::State& state) {
    UiTestScope scope;
    TestDataDir dataDir;
    AudioOutputConfig audio;
    audio.kind = AudioSinkKind::WavUnpaced;
    AudioOutputQueue::setDefaultConfig(audio);
    service::Service svc;
    if (!svc.start().ok()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    auto& d = UserDefaults::standardUserDefaults();
    d.setObject(Value("127.0.0.1"), "TCP_KLINE_HOST");
    d.setObject(Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
    d.setObject(Value("127.0.0.1"), "TCP_AUDIO_HOST");
    d.setObject(Value(std::to_string(svc.ports().audio)), "TCP_AUDIO_PORT");
    d.setObject(Value("7"), "UserId");
    d.setObject(Value("我"), "NickName");
    AudioLiveManager::initAudioLive();
    auto root = std::make_shared<ViewController>();
    scope.show(root);
    auto room = std::make_shared<LookLineNewViewController>();
    room->setRoomId("50001");
    room->setDicts(Dictionary::make({{"LiveId", Value(30001)}, {"mode", Value(0)}}));
    root->presentViewController(room, false);
    scope.ui().settle();
    room->chatButtonAction(*room->leftBar().chatButton());
    scope.ui().settle();

    Surface surface(1136, 640, 2.0);
    (void)scope.window().paintChanges(surface, true);
    auto& center = NotificationCenter::defaultCenter();
    long sent = 0;
    double slowestMs = 0, slowestPushMs = 0, slowestPaintMs = 0, slowestCpuMs = 0;
    long rssAtLimit = 0;
    long frame = 0;
    std::vector<double> paints;
    paints.reserve(4000);
    double totalMs = 0;
    double paintedPixels = 0;
    for (auto _ : state) {
        const long due = ++frame * 200 / 60;
        const double cpuStart = threadCpuMs();
        auto start = std::chrono::steady_clock::now();
        while (sent < due) center.postNotificationName("GROUNTALK", chatEnvelope(++sent));
        const auto painting = std::chrono::steady_clock::now();
        for (const Rect& r : scope.window().paintChanges(surface))
            paintedPixels += r.width() * r.height();
        benchmark::DoNotOptimize(surface.data());
        const auto end = std::chrono::steady_clock::now();
        const double cpuMs = threadCpuMs() - cpuStart;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        const double paintMs = std::chrono::duration<double, std::milli>(end - painting).count();
        if (ms > slowestMs) {
            slowestMs = ms;
            slowestPaintMs = paintMs;
            slowestPushMs = ms - paintMs;
            slowestCpuMs = cpuMs;
        }
        totalMs += ms;
        paints.push_back(paintMs);
        if (!rssAtLimit && sent >= long(GroupTalkView::kMaxRows) * 2) rssAtLimit = residentKb();
    }
    const auto& rows = room->chat().table()->groupTalkArray;
    std::sort(paints.begin(), paints.end());
    state.counters["mean_frame_ms"] = frame > 0 ? totalMs / double(frame) : 0;
    state.counters["slowest_frame_ms"] = slowestMs;
    state.counters["slowest_push_ms"] = slowestPushMs;
    state.counters["slowest_paint_ms"] = slowestPaintMs;
    state.counters["slowest_cpu_ms"] = slowestCpuMs;
    state.counters["painted_share"] = frame > 0 ? paintedPixels / (1136.0 * 640.0) / frame : 0;
    state.counters["paint_p99_ms"] = paints.empty() ? 0 : paints[paints.size() * 99 / 100];
    state.counters["paint_max_ms"] = paints.empty() ? 0 : paints.back();
    state.counters["rss_growth_kb"] = double(rssAtLimit ? residentKb() - rssAtLimit : 0);
    state.counters["messages"] = double(sent);
    const bool intact = !rows.empty() && rows.back()->recordid == sent &&
                        rows.size() == std::min<size_t>(size_t(sent), GroupTalkView::kMaxRows) &&
                        rows.front()->recordid == sent - long(rows.size()) + 1;
    state.counters["rows_lost"] = intact ? 0 : 1;
    if (!intact) state.SkipWithError("the chat list lost rows or kept too many");
    room->deleteVoice();
    room.reset();
    root.reset();
    CommonObject::resetForTesting();
    svc.stop();
}
// A minute at 60 frames a second.
BENCHMARK(BM_RoomChatAt200MessagesPerSecond)->Iterations(3600)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
