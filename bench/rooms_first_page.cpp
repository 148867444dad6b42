// From the live-rooms tab's first appearance to the first page of rooms painted, against
// the service stand-in on loopback: the root appears, asks for the categories (50534) and
// starts the start-up chain, builds its tabs, the first list loads its first page (51521),
// reloads, and the window is painted (640 x 1136 pixels). The run loop runs on a virtual
// clock: the list's designed delays (the 0.6 s programmatic pull-down before the first
// request and the 0.5 s deferred reload after the reply) pass in virtual time and are
// reported as the counter "designed_delay_s"; the measured time is the real work (network
// round trips on loopback, parsing, layout, painting). Measured with a cold HTTP client (the
// tab's requests are the first of the process) and a warm one. The file flushes (fsync and
// fdatasync) and renames of the process while the page loads are counted: "fsyncs" and
// "renames" per page load. Goal: at most 3 fsyncs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/BenchMain.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/ui/XXNavigationController.h"
#include "directory/HomePlayViewController.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/Reachability.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"
#include "service/Service.h"

// Every flush and rename of the process goes through these, which count it and call the C
// library's own. FL_TRACE_RENAMES=1 prints each renamed file.
namespace {
std::atomic<long> g_flushes{0};
std::atomic<long> g_renames{0};

template <typename F>
F libc(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = libc<int (*)(int)>("fsync");
    ++g_flushes;
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = libc<int (*)(int)>("fdatasync");
    ++g_flushes;
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static const auto real = libc<int (*)(const char*, const char*)>("rename");
    static const bool trace = std::getenv("FL_TRACE_RENAMES") != nullptr;
    ++g_renames;
    if (trace) std::fprintf(stderr, "rename -> %s\n", to);
    return real(from, to);
}

namespace {

using namespace platform;

bool firstPageShown(HomePlayViewController& home) {
    auto list = home.listWithTag(HomePlayViewController::kListTagBase);
    return list && list->data && list->data->count() > 0 && !list->visibleCells().empty() &&
           !list->isLoading() && !list->isReloading();
}

// state.range(0): 1 when the HTTP client has already made one exchange before the tab
// appears (a warm client), 0 when the tab's requests are the process's first ones.
void BM_RoomsFirstPage(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    service::Service svc;
    if (!svc.start().ok()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    Reachability::setForcedForTesting(true);
    double designed = 0;
    long flushes = 0, renames = 0;
    for (auto _ : state) {
        UiTestScope scope;
        TestDataDir dataDir;
        RequestManage::setEndpointURL(svc.endpoint());
        auto home = std::make_shared<HomePlayViewController>();
        home->typeList = 2;
        auto nav = std::make_shared<XXNavigationController>(home);
        if (warm) {
            bool done = false;
            RequestManage::requestWithParams(
                Dictionary::make(), RequestManage::endpointURL(), "0",
                [&done](const Value&) { done = true; }, [&done](const Status&) { done = true; });
            (void)scope.loop().loop().runUntil([&done] { return done; });
        }
        const MonoTime virtualStart = scope.loop().clock().now();
        const long flushesBefore = g_flushes, renamesBefore = g_renames;
        const auto start = std::chrono::steady_clock::now();

        scope.show(nav);
        for (int i = 0; i < 5000 && !firstPageShown(*home); ++i) {
            scope.window().layoutIfNeeded();
            scope.loop().runUntilIdle();
            if (RequestManage::requestsInFlight() > 0) {
                (void)scope.loop().loop().runUntil(
                    [] { return RequestManage::requestsInFlight() == 0; });
                continue;
            }
            scope.loop().advance(std::chrono::milliseconds(10));
        }
        Surface painted = scope.window().snapshot(2.0);
        benchmark::DoNotOptimize(painted);

        const auto end = std::chrono::steady_clock::now();
        flushes += g_flushes - flushesBefore;
        renames += g_renames - renamesBefore;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        designed = std::chrono::duration<double>(scope.loop().clock().now() - virtualStart).count();
        if (!firstPageShown(*home)) state.SkipWithError("the first page never came");
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
    }
    state.counters["designed_delay_s"] = designed;
    state.counters["fsyncs"] = double(flushes) / double(state.iterations());
    state.counters["renames"] = double(renames) / double(state.iterations());
    Reachability::setForcedForTesting(std::nullopt);
    svc.stop();
}
BENCHMARK(BM_RoomsFirstPage)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

FL_BENCHMARK_MAIN();
