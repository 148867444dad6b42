// One full redraw of the market chart container's K-line chart (120 bars in the window of
// 300): the window, the draw list with its indicators, both panels and the label views
// painted at 2x. Goal: at most 1.5 ms. The run fails unless the price panel drew the 120
// bars (a wick or a body in each of the window's 120 slots, in the rising and falling
// colours) and the painted pixels hold both colours. Counter "pixels": the device pixels one
// redraw fills or composites (a redraw after the timed ones, counted by PixelCount), so that
// a change that paints more shows here even where the time hides it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>
#include <string>

#include "bench/BenchMain.h"
#include "market/data/MarketLink.h"
#include "market/data/MarketTestBodies.h"
#include "market/views/KlineFsView.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/PixelCount.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace {

using platform::Color;
using platform::DrawOp;

// The bar slots of the window (`bars` slots across the panel) in which the price panel drew a
// wick or a body: the slot of each one's middle.
std::set<long> barPlaces(const platform::RecordingGraphicsContext& g, const platform::View& panel,
                         double bars) {
    const platform::Rect f = panel.frameInWindow();
    const double slot = f.width() / bars;
    auto place = [&](const platform::Rect& r) {
        return long(std::floor((r.midX() - f.x()) / slot));
    };
    std::set<long> places;
    for (const DrawOp& op : g.ops()) {
        if (op.owner != &panel ||
            (!op.color.nearly(Color::red()) && !op.color.nearly(Color::green())))
            continue;
        if (op.kind == DrawOp::Kind::Fill) {
            for (const auto& e : op.path)
                if (e.kind == platform::PathElement::Kind::Rect) places.insert(place(e.rect));
        } else if (op.kind == DrawOp::Kind::Stroke) {
            places.insert(place(op.bounds));
        }
    }
    return places;
}

// Share of the chart's pixels in a colour.
double inkOf(const platform::Surface& s, const Color& c) {
    size_t n = 0;
    for (int y = 0; y < s.pixelHeight(); y += 2)
        for (int x = 0; x < s.pixelWidth(); x += 2) n += s.pixel(x, y).nearly(c);
    return double(n) / (double(s.pixelWidth() / 2) * double(s.pixelHeight() / 2));
}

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
    {
        platform::PixelCount count;
        v->d->redrawWithLeft(v->l, v->r);
        auto g = surface.context();
        window->paint(*g);
        state.counters["pixels"] = double(count.pixels());
    }
    platform::RecordingGraphicsContext drawn;
    window->paint(drawn);
    const size_t bars = barPlaces(drawn, *v->kLinetopView, double(v->r - v->l)).size();
    state.counters["bars"] = double(bars);
    if (bars != size_t(v->r - v->l))
        state.SkipWithError(("the price panel drew " + std::to_string(bars) + " bars, not " +
                             std::to_string(v->r - v->l))
                                .c_str());
    else if (inkOf(surface, Color::red()) <= 0 || inkOf(surface, Color::green()) <= 0)
        state.SkipWithError("no rising or no falling bar in the painted pixels");
    MarketLink::setWriter(nullptr);
}
BENCHMARK(BM_KlineContainerRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
