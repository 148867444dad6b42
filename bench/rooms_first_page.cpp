// From the live-rooms tab's first appearance to the first page of rooms painted, against
// the service stand-in on loopback: the root appears, asks for the categories (50534) and
// starts the start-up chain, builds its tabs, the first list loads its first page (51521),
// reloads, and the window is painted (640 x 1136 pixels). The run loop runs on a virtual
// clock: the list's designed delays (the 0.6 s programmatic pull-down before the first
// request and the 0.5 s deferred reload after the reply) pass in virtual time and are
// reported as the counter "designed_delay_s"; the measured time is the real work (network
// round trips on loopback, parsing, layout, painting). Measured with a cold HTTP client (the
// tab's requests are the first of the process) and a warm one.
#include <benchmark/benchmark.h>

#include <chrono>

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
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        designed = std::chrono::duration<double>(scope.loop().clock().now() - virtualStart).count();
        if (!firstPageShown(*home)) state.SkipWithError("the first page never came");
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
    }
    state.counters["designed_delay_s"] = designed;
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

BENCHMARK_MAIN();
