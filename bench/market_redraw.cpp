// One full redraw of the market chart container's K-line chart (120 bars in the window of
// 300): the window, the draw list with its indicators, both panels and the label views
// painted at 2x. Goal: at most 1.5 ms.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "market/data/MarketLink.h"
#include "market/data/MarketTestBodies.h"
#include "market/views/KlineFsView.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace {

void BM_KlineContainerRedraw(benchmark::State& state) {
    platform::TestLoop loop;
    MarketLink::setWriter([](const std::vector<uint8_t>&) {});
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 568, 320));
    auto v = KlineFsView::make({0, 0, 568, 320}, "XAU");
    window->addSubview(v);
    v->requestKline();
    v->d->handleKlineReply(market_test::klineReply(market_test::walk(300)));
    v->changeKlineORfs(
        std::dynamic_pointer_cast<platform::Button>(v->viewWithTag(KlineFsView::kKlineButtonTag))
            .get());
    // 120 bars in the window.
    v->l = 180;
    v->r = 300;
    auto surface = platform::Surface::forPoints({568, 320}, 2.0);
    for (auto _ : state) {
        v->d->redrawWithLeft(v->l, v->r);
        auto g = surface.context();
        window->paint(*g);
    }
    MarketLink::setWriter(nullptr);
}
BENCHMARK(BM_KlineContainerRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
