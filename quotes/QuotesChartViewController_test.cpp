// The quote detail page against the stand-in over real sockets: the top panel, one
// subscription per instrument and the pushes it takes, its time-sharing chart that keeps to
// its instrument while another chart asks for another, the period menu, the indicator cycle,
// panning and pinching the K-line, and the trading-time failure.
#include "quotes/QuotesChartViewController.h"

#include "core/ui/ProgressHUD.h"
#include "market/data/LiveTradeDataHelper.h"
#include "market/views/KlineFsView.h"
#include "market/views/MarketChartProbes_test.h"
#include "platform/testing/ChartCheck.h"
#include "platform/ui/NavigationController.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesTestSupport_test.h"
#include "quotes/SelectorView.h"

using namespace platform;

namespace {

class QuotesChartTest : public QuotesTest {
  protected:
    std::shared_ptr<QuotesChartViewController> page;
    std::shared_ptr<XXNavigationController> nav;

    static Dict record(const std::string& kind, double last, double close) {
        return Dictionary::make({{"kind", kind},
                                 {"kindname", "伦敦金"},
                                 {"last", last},
                                 {"open", 10.5},
                                 {"max", 12.0},
                                 {"min", 9.0},
                                 {"close", close}});
    }
    void open(const Dict& r) {
        page = std::make_shared<QuotesChartViewController>();
        page->setPankou(r);
        nav = std::make_shared<XXNavigationController>(page);
        scope.show(nav);
    }
    // Opens the page and waits for its K-line bars.
    void openWithBars() {
        open(record("XAU", 11, 10));
        ASSERT_TRUE(loop().runUntil([&] { return page->allCount == 300; }));
        // The subscription goes out on the main link beside the bars; the stand-in may read it
        // a little later.
        ASSERT_TRUE(loop().runUntil([&] { return !bodies(10035).empty(); }));
        loop().runUntilIdle();
    }
    std::string text(int i, int j) { return page->label[i][j]->text(); }
    // The last K-line request's parameter.
    std::string lastKline(const char* key) {
        auto v = Json::parse(bodies(10002).back());
        return v ? v.value()[key].description() : "";
    }
    void tapPeriod(const std::string& row) {
        ASSERT_TRUE(ui().tap(ui().findAccessibility("zhouqi")));
        ui().advance(0.3);
        ASSERT_TRUE(ui().tap(row));
        ui().advance(0.3);
    }
    // A drag of one finger across the upper panel, by dx points.
    void pan(double fromX, double dx) {
        ui().press({fromX, 200});
        for (int i = 1; i <= 5; ++i) ui().moveTo({fromX + dx * i / 5, 200});
        ui().release();
        ui().runUntilIdle();
    }
};

TEST_F(QuotesChartTest, TopPanelTextsAndColours) {
    svc.setLinkSilent(service::Link::kMain, true);  // no quote list replaces the record
    open(record("XAU", 11, 10));
    EXPECT_EQ(text(0, 0), "11.00");
    EXPECT_EQ(text(0, 1), "开:10.50");
    EXPECT_EQ(text(0, 2), "高:12.00");
    EXPECT_EQ(text(1, 0), "1.00/10.00%");
    EXPECT_EQ(text(1, 1), "收:10.00");
    EXPECT_EQ(text(1, 2), "低:9.00");
    const Color red = Color::rgb(184, 25, 37), green = Color::rgb(50, 127, 20);
    EXPECT_EQ(page->label[0][0]->textColor(), red);
    EXPECT_EQ(page->label[1][0]->textColor(), red);
    EXPECT_EQ(page->label[0][1]->textColor(), red);
    EXPECT_EQ(page->label[1][2]->textColor(), green);
    EXPECT_EQ(page->label[1][1]->textColor(), Color::lightGray());
    EXPECT_EQ(page->title(), "伦敦金");
    // A reference close of 0 gives no percentage.
    page->setPankou(record("XAU", 11, 0));
    EXPECT_EQ(text(1, 0), "11.00/--");
}

TEST_F(QuotesChartTest, SubscribesOnceAndFollowsItsPushes) {
    openWithBars();
    ASSERT_EQ(requestTexts(), std::vector<std::string>{"XAU"});
    EXPECT_EQ(bodies(10002).size(), 1u);
    EXPECT_EQ(page->l, 240);
    EXPECT_EQ(page->r, 300);

    // The time-sharing chart loads one second after opening.
    ui().advance(1.0);
    ASSERT_TRUE(loop().runUntil([&] { return page->fsView->fsData.has_value(); }));
    EXPECT_EQ(page->dicKindTime->objectForKey("Roots").integerValue(), 240);

    // A round of pushes: the instrument's binary list and a time-sharing point.
    const std::string before = text(0, 0);
    waitNotifications("RecvPushFsdata", 1, [&] { (void)service::pushQuoteRound(svc); });
    EXPECT_EQ(page->fsView->fsData->size(), 121u);
    EXPECT_EQ(bodies(10002).size(), 1u);
    EXPECT_EQ(bodies(10035).size(), 1u);
    EXPECT_NE(text(0, 0), before);

    // A time-sharing push also updates the panel while the K-line is shown.
    ASSERT_TRUE(ui().tap("K线图"));
    waitNotifications("RecvPushFsdata", 1, [&] {
        svc.push(service::Link::kMain,
                 {.type = 10037, .body = service::timeSharingPushBody(1300, 1250, 10, 1418614000)});
    });
    EXPECT_EQ(text(0, 0), "1300.00");
    EXPECT_EQ(page->label[0][0]->textColor(), Color::rgb(184, 25, 37));
}

// The page stays open (in its tab) while a live room's watch chart shows silver: each chart
// keeps its own instrument; the page takes the pushed points of its subscription only.
TEST_F(QuotesChartTest, ChartKeepsToItsInstrumentWhileAnotherChartAsks) {
    openWithBars();
    ui().advance(1.0);
    ASSERT_TRUE(loop().runUntil([&] { return page->fsView->fsData.has_value(); }));
    auto room = KlineFsView::make({0, 0, 568, 320}, "PMAG");
    ui().advance(1.0);
    ASSERT_TRUE(loop().runUntil([&] { return room->fsView->fsData.has_value(); }));
    auto closes = [](const FSView& fs, float low, float high) {
        for (const auto& p : *fs.fsData)
            if (p.close < low || p.close > high) return false;
        return true;
    };
    EXPECT_TRUE(closes(*page->fsView, 1000, 1400));
    EXPECT_TRUE(closes(*room->fsView, 3, 5));
    waitNotifications("RecvPushFsdata", 1, [&] { (void)service::pushQuoteRound(svc); });
    EXPECT_EQ(page->fsView->fsData->size(), 121u);
    EXPECT_EQ(room->fsView->fsData->size(), 120u);
    EXPECT_TRUE(closes(*page->fsView, 1000, 1400));
    for (const auto& f : platform::checkCharts(scope.window(), marketChartProbes()))
        ADD_FAILURE() << f.describe();

    // Once another single instrument is subscribed, the link pushes its points: not the page's.
    auto helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
    helper->setRequestString("PMAG");
    CommonObject::sharedInstance()->postData(helper->requestPackageWithType(1));
    waitPackets(10035, 2);
    const std::string shown = text(0, 0);
    waitNotifications("RecvPushFsdata", 1, [&] { (void)service::pushQuoteRound(svc); });
    EXPECT_EQ(page->fsView->fsData->size(), 121u);
    EXPECT_EQ(text(0, 0), shown);
}

TEST_F(QuotesChartTest, PeriodMenuSendsItsCodesAndMarksTheCurrentRow) {
    openWithBars();
    EXPECT_FALSE(ui().findAccessibility("zhouqi"));
    ASSERT_TRUE(ui().tap("K线图"));
    ASSERT_TRUE(ui().findAccessibility("zhouqi"));

    tapPeriod("4小时");
    waitPackets(10002, 2);
    EXPECT_EQ(lastKline("ktype"), "7");
    EXPECT_EQ(lastKline("kcode"), "XAU");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("zhouqi")));
    ui().advance(0.3);
    auto menus = ui().findAll([](View& v) { return dynamic_cast<SelectorView*>(&v) != nullptr; });
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(std::static_pointer_cast<SelectorView>(menus.front())->selecteIndex, 5);
    ASSERT_TRUE(ui().tap("日线"));
    waitPackets(10002, 3);
    EXPECT_EQ(lastKline("ktype"), "6");
    // A closed menu leaves the window.
    ui().advance(0.3);
    for (const auto& v : scope.window().subviews())
        EXPECT_FALSE(dynamic_cast<SelectorView*>(v.get()));

    ASSERT_TRUE(ui().tap("分时图"));
    EXPECT_FALSE(ui().findAccessibility("zhouqi"));
}

TEST_F(QuotesChartTest, TapsOnTheLowerPanelCycleTheIndicators) {
    openWithBars();
    ASSERT_TRUE(ui().tap("K线图"));
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ui().tap(page->kLineendView));
        ui().advance(0.4);
        seen.push_back(page->d->indexType);
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 5, 1}));
}

TEST_F(QuotesChartTest, PanSnapsToTheEndsAndPinchZooms) {
    openWithBars();
    ASSERT_TRUE(ui().tap("K线图"));
    // The whole bars that fit, at the bar width of the last redraw.
    auto fit = [&] { return int(page->kLinetopView->frame().width() / page->d->kLineWidth); };
    // Past the newest bar: back to the last n.
    pan(250, -120);
    EXPECT_FLOAT_EQ(page->r, 300);
    EXPECT_NEAR(page->l, float(300 - fit()), 1);
    EXPECT_GT(page->l, 230);
    // Past the oldest bar: back to the first n.
    for (int i = 0; i < 8; ++i) pan(60, 250);
    EXPECT_FLOAT_EQ(page->l, 0);
    EXPECT_NEAR(page->r, float(fit()), 1);
    EXPECT_LT(page->r, 70);

    // Two fingers spread apart: fewer bars in the window.
    const float span = page->r - page->l;
    ui().press({120, 200}, 1);
    ui().press({200, 200}, 2);
    ui().moveTo({80, 200}, 1);
    ui().moveTo({280, 200}, 2);
    EXPECT_LT(page->r - page->l, span / 2);
    ui().release(2);
    ui().release(1);
}

TEST_F(QuotesChartTest, APanBeforeAnyBarDoesNothing) {
    svc.setLinkSilent(service::Link::kMain, true);
    open(record("XAU", 11, 10));
    ASSERT_TRUE(ui().tap("K线图"));
    pan(100, 150);
    EXPECT_EQ(page->allCount, 0);
    EXPECT_EQ(page->l, 0);
    EXPECT_EQ(page->r, 0);
}

TEST_F(QuotesChartTest, AFailedTradingTimeRequestShowsAToast) {
    svc.setCannedReply("50544", R"({"Code":1})");
    open(record("XAU", 11, 10));
    ui().advance(1.0);
    settle(0.2);
    EXPECT_TRUE(ui().findAll([](View& v) {
                        auto* hud = dynamic_cast<ProgressHUD*>(&v);
                        return hud && hud->labelText == "获取数据失败";
                    })
                    .size() == 1);
    EXPECT_FALSE(page->fsView->fsData.has_value());
}

TEST_F(QuotesChartTest, WatchlistToggle) {
    open(record("XAU", 11, 10));
    ASSERT_TRUE(page->zixuanBtn);
    EXPECT_FALSE(page->zixuanBtn->isSelected());
    ASSERT_TRUE(ui().tap(ui().findAccessibility("zixuan")));
    EXPECT_TRUE(page->zixuanBtn->isSelected());
    EXPECT_EQ(defaults().stringForKey(QuoteKind::kZixuanKey), "XAU");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("zixuan")));
    EXPECT_FALSE(page->zixuanBtn->isSelected());
    EXPECT_EQ(defaults().stringForKey(QuoteKind::kZixuanKey), "");
}

}  // namespace

namespace {

TEST_F(QuotesChartTest, TheStandInServesAnyInstrument) {
    open(record("ZZZ", 1, 1));
    ASSERT_TRUE(loop().runUntil([&] { return page->allCount == 300; }));
    ui().advance(1.0);
    ASSERT_TRUE(loop().runUntil([&] { return page->fsView->fsData.has_value(); }));
    EXPECT_EQ(page->fsView->fsData->size(), 120u);
    // Its pushed quote carries the code as its name.
    waitNotifications("RecvPushFsdata", 1, [&] { (void)service::pushQuoteRound(svc); });
    EXPECT_EQ(page->title(), "ZZZ");
}

}  // namespace
