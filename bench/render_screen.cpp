// Painting one full screen (640 x 1136 pixels: 320 x 568 points at 2x) of the kind every tab
// shows: the navigation bar with its background picture, title and back button, a 10-row
// table with Chinese titles, subtitles, pictures and separators, and the tab bar with its
// five pictures. Measured twice: through the view tree as the window paints it (tab bar
// controller, navigation controller, table view with subtitle cells), and the same drawing
// made directly through GraphicsContext.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/render/GraphicsContext.h"
#include "platform/render/Image.h"
#include "platform/render/Surface.h"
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

void paintScreen(GraphicsContext& g) {
    static const ImagePtr topBg = Image::named("top_bg");
    static const ImagePtr back = Image::named("btn_back_normal.png");
    static const ImagePtr avatar = Image::named("default_head");  // placeholder
    static const char* tabs[] = {"zhibo_press", "hangqing_nor", "kuaixun_nor", "xiaoxi_nor",
                                 "wo_nor"};
    static const char* titles[] = {"金牌分析师直播间", "黄金白银行情解读",   "原油期货实战策略",
                                   "外汇短线交易技巧", "今日财经快讯速递",   "股指期货每日复盘",
                                   "大宗商品趋势分析", "美联储议息会议前瞻", "新手投资入门课堂",
                                   "晚间行情互动答疑"};
    // Page background.
    g.fillRect(Rect(0, 0, 320, 568), Color::hex(0xf2f2f2));
    // Navigation bar.
    g.drawImage(topBg, Rect(0, 0, 320, 64));
    g.drawText("直播", Rect(60, 20 + 11, 200, 22), Font::boldSystem(18), Color::white(),
               TextAlignment::Center, LineBreakMode::TruncateTail, 1);
    g.drawImage(back, Rect(8, 26, 33, 32));
    // Table rows.
    for (int i = 0; i < 10; ++i) {
        double y = 64 + i * 45.5;
        g.save();
        g.translate(0, y);
        g.clipToRect(Rect(0, 0, 320, 45.5));
        g.fillRect(Rect(0, 0, 320, 45), Color::white());
        g.drawImage(avatar, Rect(10, 5, 35, 35));
        g.drawText(titles[i], Rect(55, 5, 200, 20), Font::system(15), Color::hex(0x333333),
                   TextAlignment::Left, LineBreakMode::TruncateTail, 1);
        g.drawText("在线人数 " + std::to_string(1000 + i * 137) + " · 主讲：王老师",
                   Rect(55, 25, 200, 16), Font::system(12), Color::hex(0x999999),
                   TextAlignment::Left, LineBreakMode::TruncateTail, 1);
        g.drawText(i % 2 ? "直播中" : "休息", Rect(260, 14, 50, 16), Font::system(12),
                   i % 2 ? Color::hex(0xd81e06) : Color::gray(), TextAlignment::Right,
                   LineBreakMode::Clip, 1);
        g.setStrokeColor(Color::hex(0xe0e0e0));
        g.setLineWidth(0.5);
        g.strokeLine({55, 45.25}, {320, 45.25});
        g.restore();
    }
    // Tab bar.
    g.fillRect(Rect(0, 519, 320, 49), Color::hex(0xf7f7f7));
    for (int i = 0; i < 5; ++i) g.drawImage(Image::named(tabs[i]), Rect(i * 64.0, 519, 64.5, 49));
    // The unread dot of the messages tab.
    g.save();
    g.setFillColor(Color::red());
    g.beginPath();
    g.addRoundedRect(Rect(192 + 49.5, 519 + 3, 10, 10), 5);
    g.fillPath();
    g.setStrokeColor(Color::white());
    g.setLineWidth(1.6);
    g.beginPath();
    g.addRoundedRect(Rect(192 + 49.5, 519 + 3, 10, 10), 5);
    g.strokePath();
    g.restore();
}

void BM_PaintScreenThroughGraphicsContext(benchmark::State& state) {
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    paintScreen(*ctx);  // warm caches: pictures and fonts
    for (auto _ : state) {
        surface.clear(Color::black());
        paintScreen(*ctx);
        benchmark::DoNotOptimize(surface.data());
    }
}
BENCHMARK(BM_PaintScreenThroughGraphicsContext)->Unit(benchmark::kMillisecond);

const char* kTitles[] = {"金牌分析师直播间", "黄金白银行情解读",   "原油期货实战策略",
                         "外汇短线交易技巧", "今日财经快讯速递",   "股指期货每日复盘",
                         "大宗商品趋势分析", "美联储议息会议前瞻", "新手投资入门课堂",
                         "晚间行情互动答疑"};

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
    int numberOfRowsInSection(TableView&, int) override { return 10; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t,
                                                         const IndexPath& ip) override {
        auto cell = t.dequeueReusableCell("room");
        if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, "room");
        cell->textLabel().setText(kTitles[ip.row % 10]);
        cell->detailTextLabel().setText("在线人数 " + std::to_string(1000 + ip.row * 137) +
                                        " · 主讲：王老师");
        cell->imageView().setImage("default_head");
        return cell;
    }

  private:
    std::shared_ptr<TableView> table_;
};

void BM_PaintScreenThroughViews(benchmark::State& state) {
    Screen::main().setSize({320, 568});
    auto window = std::make_shared<Window>(Screen::main().bounds());
    auto tabs = std::make_shared<TabBarController>();
    std::vector<std::shared_ptr<ViewController>> navs;
    for (int i = 0; i < 5; ++i) {
        auto nav = std::make_shared<NavigationController>(std::make_shared<ListPage>());
        nav->navigationBar().setBackgroundImage("top_bg");
        nav->navigationBar().setTitleTextColor(Color::white());
        navs.push_back(nav);
    }
    tabs->setViewControllers(navs);
    static const char* pictures[] = {"zhibo_press", "hangqing_nor", "kuaixun_nor", "xiaoxi_nor",
                                     "wo_nor"};
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_shared<Button>(Rect(i * 64.0, 0, 64.5, 49));
        b->setBackgroundImage(pictures[i]);
        tabs->tabBar().addSubview(b);
    }
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    Surface surface(640, 1136, 2.0);
    auto ctx = surface.context();
    window->paint(*ctx);  // load, lay out, warm caches
    for (auto _ : state) {
        surface.clear(Color::black());
        window->paint(*ctx);
        benchmark::DoNotOptimize(surface.data());
    }
}
BENCHMARK(BM_PaintScreenThroughViews)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
