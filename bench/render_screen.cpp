// Painting one full screen (640 x 1136 pixels: 320 x 568 points at 2x) of the kind every tab
// shows: the navigation bar with its background picture and title, a 10-row table of subtitle
// cells (Chinese titles and subtitles, a picture, a separator) and the tab bar with its five
// pictures. Measured twice: through the view tree as the window paints it (tab bar controller,
// navigation controller, table view with subtitle cells), and the same picture drawn directly
// through GraphicsContext from a layout made once. Both sides must draw the same: before
// timing, each is drawn into a RecordingGraphicsContext (the same fills, texts and pictures at
// the same places, in the same colours and fonts) and into pixels (the same bytes); a
// difference fails the run. BM_ViewsOverDirect times the two one after the other in every
// iteration (in alternating order) and reports both medians and views_over_direct, the
// views' time over the direct drawing's. Goal: views_over_direct <= 1.1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/Image.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

using namespace platform;

const char* const kTitles[] = {"金牌分析师直播间", "黄金白银行情解读",   "原油期货实战策略",
                               "外汇短线交易技巧", "今日财经快讯速递",   "股指期货每日复盘",
                               "大宗商品趋势分析", "美联储议息会议前瞻", "新手投资入门课堂",
                               "晚间行情互动答疑"};
const char* const kTabPictures[] = {"zhibo_press", "hangqing_nor", "kuaixun_nor", "xiaoxi_nor",
                                    "wo_nor"};
constexpr int kRows = 10;
constexpr double kNavBottom = 64;  // status bar and navigation bar
constexpr double kTabBarHeight = 49;
constexpr double kRowHeight = 44;

std::string detailText(int row) {
    return "在线人数 " + std::to_string(1000 + row * 137) + " · 主讲：王老师";
}

// ---- Through the views ----

// A page with a 10-row table of subtitle cells.
class ListPage : public ViewController, public TableViewDataSource {
  public:
    ListPage() { setTitle("直播"); }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::hex(0xf2f2f2));
        table_ = std::make_shared<TableView>(view()->bounds());
        table_->setDataSource(selfAs<TableViewDataSource>());
        view()->addSubview(table_);
    }
    int numberOfRowsInSection(TableView&, int) override { return kRows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& ip) override {
        auto cell = t.dequeueReusableCell("room");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "room");
        cell->textLabel().setText(kTitles[ip.row % kRows]);
        cell->detailTextLabel().setText(detailText(ip.row));
        cell->imageView().setImage("default_head");
        return cell;
    }

  private:
    std::shared_ptr<TableView> table_;
};

// The tab bar controller with five navigation controllers of list pages, in a window.
struct ViewsScreen {
    std::shared_ptr<Window> window;

    ViewsScreen() {
        Screen::main().setSize({320, 568});
        window = std::make_shared<Window>(Screen::main().bounds());
        auto tabs = std::make_shared<TabBarController>();
        std::vector<std::shared_ptr<ViewController>> navs;
        for (int i = 0; i < 5; ++i) {
            auto nav = std::make_shared<NavigationController>(std::make_shared<ListPage>());
            nav->navigationBar().setBackgroundImage("top_bg");
            nav->navigationBar().setTitleTextColor(Color::white());
            navs.push_back(nav);
        }
        tabs->setViewControllers(navs);
        for (int i = 0; i < 5; ++i) {
            auto b = std::make_shared<Button>(Rect(i * 64.0, 0, 64.5, kTabBarHeight));
            b->setBackgroundImage(kTabPictures[i]);
            tabs->tabBar().addSubview(b);
        }
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void paint(GraphicsContext& g) const { window->paint(g); }
};

// ---- Directly ----

// A label's text as the platform's label draws it: one line cut at the tail, centred
// vertically in its frame.
struct LabelText {
    std::string text;
    Rect rect;
    Font font;
    Color color;
    TextAlignment alignment = TextAlignment::Left;

    LabelText(std::string t, const Rect& frame, const Font& f, const Color& c,
              TextAlignment a = TextAlignment::Left)
        : text(std::move(t)), font(f), color(c), alignment(a) {
        const Size used = TextMeasure::size(text, font, {frame.width(), kUnbounded},
                                            LineBreakMode::TruncateTail, 1);
        const double h = std::min(used.height, frame.height());
        rect = Rect(frame.x(), frame.y() + (frame.height() - h) / 2, frame.width(), h + 0.5);
    }
    void draw(GraphicsContext& g) const {
        g.drawText(text, rect, font, color, alignment, LineBreakMode::TruncateTail, 1);
    }
};

// The same screen laid out once in window coordinates and drawn with GraphicsContext calls.
struct DirectScreen {
    ImagePtr topBg = Image::named("top_bg");
    ImagePtr avatar = Image::named("default_head");
    std::vector<ImagePtr> tabPictures;
    std::vector<LabelText> texts;  // the title, then each row's title and subtitle
    Rect avatarRect;               // in a row

    DirectScreen() {
        for (const char* name : kTabPictures) tabPictures.push_back(Image::named(name));
        texts.emplace_back("直播", Rect(5, 20, 310, 44), Font::boldSystem(17), Color::white(),
                           TextAlignment::Center);
        const Size a = avatar ? avatar->size() : Size{};
        avatarRect = Rect(15, (kRowHeight - a.height) / 2, a.width, a.height);
        const double textX = 15 + a.width + 15, textW = 320 - textX - 15;
        for (int i = 0; i < kRows; ++i) {
            const double y = kNavBottom + i * kRowHeight;
            texts.emplace_back(kTitles[i], Rect(textX, y + kRowHeight / 2 - 20, textW, 22),
                               Font::system(18), Color::black());
            texts.emplace_back(detailText(i), Rect(textX, y + kRowHeight / 2 + 2, textW, 16),
                               Font::system(12), Color::black());
        }
    }

    void paint(GraphicsContext& g) const {
        const double tabTop = 568 - kTabBarHeight;
        // The window, the tab bar controller's page area, the list page and its table.
        g.fillRect(Rect(0, 0, 320, 568), Color::white());
        g.fillRect(Rect(0, 0, 320, tabTop), Color::white());
        g.fillRect(Rect(0, kNavBottom, 320, tabTop - kNavBottom), Color::hex(0xf2f2f2));
        g.fillRect(Rect(0, kNavBottom, 320, 568), Color::white());
        // The rows, bottom first as the table stacks its cells.
        for (int i = kRows - 1; i >= 0; --i) {
            const double y = kNavBottom + i * kRowHeight;
            g.fillRect(Rect(0, y, 320, kRowHeight), Color::white());
            g.fillRect(Rect(15, y + kRowHeight - 0.5, 305, 0.5), Color::rgb(200, 199, 204));
            g.drawImage(avatar, avatarRect.offset(0, y));
            texts[size_t(1 + 2 * i)].draw(g);
            texts[size_t(2 + 2 * i)].draw(g);
        }
        // The navigation bar.
        g.drawImage(topBg, Rect(0, 0, 320, kNavBottom));
        texts[0].draw(g);
        // The tab bar: its background, its top line and the five pictures.
        g.fillRect(Rect(0, tabTop, 320, kTabBarHeight), Color::rgb(248, 248, 248));
        g.fillRect(Rect(0, tabTop, 320, 0.5), Color::white(0.7));
        for (int i = 0; i < 5; ++i)
            g.drawImage(tabPictures[size_t(i)], Rect(i * 64.0, tabTop, 64.5, kTabBarHeight));
    }
};

// ---- The check that both draw the same ----

bool close(double a, double b) {
    return std::fabs(a - b) < 1e-6;
}
bool sameRect(const Rect& a, const Rect& b) {
    return close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) &&
           close(a.height(), b.height());
}

bool sameOp(const DrawOp& a, const DrawOp& b) {
    if (a.kind != b.kind || !sameRect(a.bounds, b.bounds) || !close(a.alpha, b.alpha)) return false;
    switch (a.kind) {
        case DrawOp::Kind::Fill:
        case DrawOp::Kind::Stroke:
            return a.color == b.color && a.isRect() == b.isRect() &&
                   a.path.size() == b.path.size() &&
                   (a.kind == DrawOp::Kind::Fill || close(a.lineWidth, b.lineWidth));
        case DrawOp::Kind::Text:
            return a.text == b.text && a.font == b.font && a.color == b.color &&
                   a.alignment == b.alignment && a.lineBreak == b.lineBreak &&
                   a.numberOfLines == b.numberOfLines && a.attributed == b.attributed;
        case DrawOp::Kind::Image:
            return a.imageName == b.imageName && a.imagePlaceholder == b.imagePlaceholder;
    }
    return false;
}

// Empty when both sides drew the same, else what differs.
template <typename A, typename B>
std::string differences(const A& views, const B& direct) {
    RecordingGraphicsContext v, d;
    views.paint(v);
    direct.paint(d);
    std::ostringstream why;
    const auto& a = v.ops();
    const auto& b = d.ops();
    if (a.size() != b.size())
        why << a.size() << " operations through the views, " << b.size() << " directly; ";
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (sameOp(a[i], b[i])) continue;
        why << "operation " << i << " differs: views ";
        std::string va = v.describe(), db = d.describe();
        auto line = [](const std::string& all, size_t n) {
            std::istringstream in(all);
            std::string l;
            for (size_t k = 0; k <= n && std::getline(in, l);) ++k;
            return l;
        };
        why << line(va, i) << " / directly " << line(db, i) << "; ";
        break;
    }
    Surface sv(640, 1136, 2.0), sd(640, 1136, 2.0);
    views.paint(*sv.context());
    direct.paint(*sd.context());
    size_t differing = 0;
    for (int y = 0; y < sv.pixelHeight(); ++y)
        for (int x = 0; x < sv.pixelWidth() * 4; ++x)
            differing += sv.data()[size_t(y) * size_t(sv.stride()) + size_t(x)] !=
                         sd.data()[size_t(y) * size_t(sd.stride()) + size_t(x)];
    if (differing) why << differing << " pixel bytes differ";
    return why.str();
}

// ---- The benchmarks ----

template <typename Screen>
void paintEach(benchmark::State& state, const Screen& screen) {
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    screen.paint(*ctx);  // warm caches: pictures and fonts
    for (auto _ : state) {
        surface.clear(Color::black());
        screen.paint(*ctx);
        benchmark::DoNotOptimize(surface.data());
    }
}

void BM_PaintScreenThroughGraphicsContext(benchmark::State& state) {
    paintEach(state, DirectScreen());
}
BENCHMARK(BM_PaintScreenThroughGraphicsContext)->Unit(benchmark::kMillisecond);

void BM_PaintScreenThroughViews(benchmark::State& state) {
    paintEach(state, ViewsScreen());
}
BENCHMARK(BM_PaintScreenThroughViews)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.empty() ? 0 : v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_ViewsOverDirect(benchmark::State& state) {
    const ViewsScreen views;
    const DirectScreen direct;
    if (const std::string why = differences(views, direct); !why.empty()) {
        state.SkipWithError(("the two sides draw different pictures: " + why).c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    views.paint(*ctx);
    direct.paint(*ctx);
    std::vector<double> viewsMs, directMs;
    bool directFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            surface.clear(Color::black());
            const auto start = Clock::now();
            const bool drawDirect = (k == 0) == directFirst;
            if (drawDirect)
                direct.paint(*ctx);
            else
                views.paint(*ctx);
            benchmark::DoNotOptimize(surface.data());
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (drawDirect ? directMs : viewsMs).push_back(ms);
        }
        directFirst = !directFirst;
        state.SetIterationTime((viewsMs.back() + directMs.back()) / 1000);
    }
    const double v = median(viewsMs), d = median(directMs);
    state.counters["views_ms"] = v;
    state.counters["direct_ms"] = d;
    state.counters["views_over_direct"] = d > 0 ? v / d : 0;
}
BENCHMARK(BM_ViewsOverDirect)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

}  // namespace

FL_BENCHMARK_MAIN();
