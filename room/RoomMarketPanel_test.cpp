// The room's market panel against the stand-in: its frames, the first chart of "XAU", the
// analyst's chart commands for this room only, the watch mode that stops following them, the
// watch chart that holds only its own instrument whatever the link pushes and grows with its
// own pushed minutes, and the indicator axis's range.
#include "core/net/RequestManage.h"
#include "market/data/DrawLineData.h"
#include "market/data/LiveTradeDataHelper.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "market/views/KlineFsView.h"
#include "market/views/MarketChartProbes_test.h"
#include "platform/testing/ChartCheck.h"
#include "room/RoomTestSupport_test.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

class RoomMarketTest : public RoomRequestsTest {
  protected:
    RoomMarketPanel& market() { return room->market(); }
    // The K-line requests (10002) the stand-in received, parsed.
    std::vector<Dict> klineRequests() {
        std::vector<Dict> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == 10002)
                if (auto v = Json::parse(p.packet.body)) out.push_back(v.value().asDict());
        return out;
    }
    // One chart command of the analyst, with its states (JSON texts).
    void command(int roomNumber, int sequence, const std::string& statesJson) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "KLINECHANGE",
                                                        [&](const Notification&) { ++seen; });
        svc.push(service::Link::kMain,
                 {.type = 20005,
                  .body = service::chartCommandBody(
                      roomNumber, sequence, R"({"changeStates":[],"states":)" + statesJson + "}")});
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
        loop().runUntilIdle();
    }
    static void expectFrame(const View& v, const Rect& want) {
        const Rect f = v.frame();
        EXPECT_NEAR(f.x(), want.x(), 0.05) << v.className();
        EXPECT_NEAR(f.y(), want.y(), 0.05) << v.className();
        EXPECT_NEAR(f.width(), want.width(), 0.05) << v.className();
        EXPECT_NEAR(f.height(), want.height(), 0.05) << v.className();
    }
    // The quote subscription of one instrument that the quote detail page sends: the stand-in
    // pushes that instrument's time-sharing points from then on.
    void subscribe(const std::string& code) {
        auto helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
        helper->setRequestString(code);
        CommonObject::sharedInstance()->postData(helper->requestPackageWithType(1));
        ASSERT_TRUE(loop().runUntil([&] {
            for (const auto& p : svc.recorder().packets(service::Link::kMain))
                if (p.packet.type == 10035 && p.packet.body.find(code) != std::string::npos &&
                    p.packet.body.find(',') == std::string::npos)
                    return true;
            return false;
        }));
    }
    // Shows the watch panel and waits for its time-sharing chart.
    FSView& watchChart() {
        EXPECT_TRUE(ui().within(market().modeButton()).tap("盯盘模式"));
        ui().advance(1.0);  // the trading-time request
        FSView& fs = *market().klineFsView()->fsView;
        EXPECT_TRUE(loop().runUntil([&] { return fs.fsData && fs.fsData->size() == 120; }));
        return fs;
    }
    // Rounds of the stand-in's quote pushes, each with a time-sharing point.
    void pushRounds(int n) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "RecvPushFsdata",
                                                        [&](const Notification&) { ++seen; });
        for (int i = 1; i <= n; ++i) {
            (void)service::pushQuoteRound(svc);
            EXPECT_TRUE(loop().runUntil([&] { return seen >= i; }));
        }
        NotificationCenter::defaultCenter().removeObserver(owner);
        loop().runUntilIdle();
    }
    static void expectPrices(const FSView& fs, float low, float high) {
        for (const auto& p : *fs.fsData) {
            EXPECT_TRUE(p.close > low && p.close < high) << p.close;
            EXPECT_TRUE(p.average > low && p.average < high) << p.average;
        }
    }
    // Waits for the first chart to be drawn.
    void waitForChart() {
        ASSERT_TRUE(
            loop().runUntil([&] { return !market().kLinetopView()->drawLineDataArray().empty(); }));
    }
};

TEST_F(RoomMarketTest, PanelFramesOnTheLandscapeScreen) {
    open(row(0));
    expectFrame(*market().kLinetopView(), {89, 20, 479, 146.67});
    expectFrame(*market().topText(), {45, 20, 44, 146.67});
    expectFrame(*market().middeoView(), {89, 166.67, 479, 20});
    expectFrame(*market().kLineendView(), {89, 186.67, 479, 73.33});
    expectFrame(*market().endText(), {45, 186.67, 44, 73.33});
    EXPECT_TRUE(market().kLinetopView()->isKlineView());
    EXPECT_FALSE(market().kLineendView()->isKlineView());
    EXPECT_TRUE(market().middeoView()->labels.isHorizontalView);
    EXPECT_EQ(market().endText()->labels.showCount, 3);
    // The panel ends where the instrument ticker begins.
    EXPECT_NEAR(market().kLineendView()->frame().maxY(), room->tickers().zhishuTable()->frame().y(),
                0.05);
    EXPECT_FALSE(market().d()->isQuotes);
    EXPECT_EQ(market().d()->roomIds, "50001");
}

TEST_F(RoomMarketTest, FirstChartIsTheDailyXauUntilTheAnalystMovesIt) {
    open(row(0));
    waitForChart();
    ASSERT_TRUE(loop().runUntil([&] { return klineRequests().size() == 1; }));
    const auto requests = klineRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->objectForKey("kcode").description(), "XAU");
    EXPECT_EQ(requests[0]->objectForKey("ktype").description(), "6");
    // The redraw hands the model's window and ranges to the panels and axes.
    const auto& d = *market().d();
    EXPECT_FLOAT_EQ(market().kLinetopView()->chartFrame()->left, float(d.startViewNum));
    EXPECT_FLOAT_EQ(market().kLinetopView()->chartFrame()->right, float(d.endViewNum + 1));
    EXPECT_FLOAT_EQ(market().kLineendView()->chartFrame()->right, float(d.endViewNum + 1));
    EXPECT_FLOAT_EQ(market().topText()->labels.maxValue, d.winMax);
    EXPECT_FLOAT_EQ(market().topText()->labels.minValue, d.winMin);
    EXPECT_EQ(market().topText()->labels.showCount, 5);
    EXPECT_EQ(market().middeoView()->labels.endTime, d.endTime);
    EXPECT_EQ(market().endText()->drawLineDataArray().size(),
              market().kLinetopView()->drawLineDataArray().size());

    // Another room's command changes nothing; this room's moves the chart to the analyst's
    // instrument and names it in the top bar once the picture layer is away.
    room->hidePicture();
    const std::string toSilver =
        R"(["{\"type\":7,\"markettype\":1,\"kindtype\":\"PMAG\",\"klinecycle\":2}"])";
    command(50002, 1, toSilver);
    EXPECT_EQ(klineRequests().size(), 1u);
    EXPECT_TRUE(market().kindType.empty());
    command(50001, 2, toSilver);
    ASSERT_TRUE(loop().runUntil([&] { return klineRequests().size() == 2; }));
    EXPECT_EQ(klineRequests()[1]->objectForKey("kcode").description(), "PMAG");
    EXPECT_EQ(market().zhouqiType, "5分钟");
    EXPECT_EQ(room->bars().top()->categoryLabel->text(),
              "品种:" + market().kindType + " " + market().zhouqiType);
}

TEST_F(RoomMarketTest, StandInCommandsForTheRoomDriveTheChart) {
    open(row(0));
    waitForChart();
    // The stand-in's first command moves the chart to daily "XAG", the second to KDJ; its
    // third, for another room, is skipped.
    auto next = [&](int32_t roomNumber) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "KLINECHANGE",
                                                        [&](const Notification&) { ++seen; });
        EXPECT_EQ(service::pushRoomChartCommand(svc, roomNumber), 1u);
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
        loop().runUntilIdle();
    };
    next(50001);
    ASSERT_TRUE(loop().runUntil([&] { return klineRequests().size() == 2; }));
    EXPECT_EQ(klineRequests()[1]->objectForKey("kcode").description(), "XAG");
    EXPECT_EQ(market().kindType, "伦敦银");
    EXPECT_EQ(market().zhouqiType, "日线");
    next(50001);
    EXPECT_EQ(market().d()->indexType, 2);
    EXPECT_EQ(market().d()->kAssRow, 2);
    const float width = market().d()->kLineWidth;
    next(50002);
    EXPECT_EQ(market().d()->kAssRow, 2);
    EXPECT_EQ(market().d()->kLineWidth, width);
}

TEST_F(RoomMarketTest, WatchModeStopsFollowingAndEmptiesTheBarsAfter) {
    open(row(0, 1, "PMAU,PMAG"));
    waitForChart();
    ASSERT_GT(market().d()->KLineLoaclSaveArray->count(), 0u);
    ASSERT_TRUE(ui().within(market().modeButton()).tap("盯盘模式"));
    ui().settle();
    ASSERT_TRUE(market().isShowLookingAt());
    command(50001, 1, R"(["{\"type\":4,\"indextype\":3}"])");
    EXPECT_EQ(market().d()->indexType, 1);
    EXPECT_EQ(market().d()->kAssRow, -1);
    market().changMode(*market().modeButton());
    EXPECT_FALSE(market().isShowLookingAt());
    EXPECT_EQ(market().d()->KLineLoaclSaveArray->count(), 0u);
    // Following again: the next command applies.
    command(50001, 2, R"(["{\"type\":4,\"indextype\":3}"])");
    EXPECT_EQ(market().d()->kAssRow, 2);
}

// Room 30001 shows gold and silver; the link pushes silver's points (a silver quote
// subscription made after the room's): the gold watch chart keeps to gold.
TEST_F(RoomMarketTest, WatchChartOfARoomWithTwoInstrumentsKeepsToItsOwn) {
    open(row(0, 1, "PMAU,PMAG"));
    subscribe("PMAG");
    FSView& fs = watchChart();
    expectPrices(fs, 200, 300);
    pushRounds(3);
    EXPECT_EQ(fs.fsData->size(), 120u);
    expectPrices(fs, 200, 300);
    ASSERT_TRUE(loop().runUntil([&] { return market().klineFsView()->pankou != nullptr; }));
    for (const auto& f : checkCharts(scope.window(), marketChartProbes()))
        ADD_FAILURE() << f.describe();
    // Once the link pushes gold, the chart follows.
    subscribe("PMAU");
    pushRounds(1);
    EXPECT_EQ(fs.fsData->size(), 121u);
    expectPrices(fs, 200, 300);
}

// The room's subscription names its instrument last, and the link pushes that instrument's
// minutes: the watch chart grows with them, and a chart of another instrument beside it takes
// none.
TEST_F(RoomMarketTest, WatchChartGrowsWithThePushedMinutes) {
    open(row(0, 1, "PMAU,PMAG"));
    auto silver = KlineFsView::make(Rect(0, 0, 400, 200), "PMAG");
    scope.window().addSubview(silver);
    FSView& fs = watchChart();
    FSView& other = *silver->fsView;
    ASSERT_TRUE(loop().runUntil([&] { return other.fsData && other.fsData->size() == 120; }));
    pushRounds(3);
    EXPECT_EQ(fs.fsData->size(), 123u);
    expectPrices(fs, 200, 300);
    EXPECT_EQ(other.fsData->size(), 120u);
    expectPrices(other, 3, 5);
    ASSERT_TRUE(loop().runUntil([&] { return market().klineFsView()->pankou != nullptr; }));
    for (const auto& f : checkCharts(scope.window(), marketChartProbes()))
        ADD_FAILURE() << f.describe();
}

// The gold quote detail page was opened first and is still open in its tab: its chart and the
// silver room's watch chart each keep their own instrument, whatever the other asks for and
// whatever the link pushes (the room's subscription, made last: silver's minutes).
TEST_F(RoomMarketTest, WatchChartOpenedAfterAQuoteDetailKeepsToItsOwn) {
    CommonObject::sharedInstance()->initTcp();
    ASSERT_TRUE(loop().runUntil([] { return CommonObject::connected(); }));
    // The detail page's chart and subscription.
    auto detail = std::make_shared<FSView>(Rect(0, 0, 320, 300));
    detail->setKindCode(std::string("PMAU"));
    detail->setDicTimeCount(Dictionary::make({{"Roots", 240}}));
    detail->fetchFsData();
    ASSERT_TRUE(loop().runUntil([&] { return detail->fsData && detail->fsData->size() == 120; }));
    subscribe("PMAU");

    open(row(0, 1, "PMAG"));
    FSView& fs = watchChart();
    expectPrices(fs, 3, 5);
    expectPrices(*detail, 200, 300);
    pushRounds(3);
    EXPECT_EQ(fs.fsData->size(), 123u);
    expectPrices(fs, 3, 5);
    EXPECT_EQ(detail->fsData->size(), 120u);
    ASSERT_TRUE(loop().runUntil([&] { return market().klineFsView()->pankou != nullptr; }));
    for (const auto& f : checkCharts(scope.window(), marketChartProbes()))
        ADD_FAILURE() << f.describe();
    // Asked again ("分时图"), the silver chart takes its own reply only.
    ASSERT_TRUE(ui().tap("分时图"));
    ASSERT_TRUE(loop().runUntil([&] {
        size_t n = 0;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            n += p.packet.type == 10036;
        return n == 3;
    }));
    loop().runUntilIdle();
    expectPrices(fs, 3, 5);
    expectPrices(*detail, 200, 300);
}

TEST_F(RoomMarketTest, IndicatorAxisTakesTheKdjRangeOnlyForKdj) {
    open(row(0));
    waitForChart();
    auto& d = *market().d();
    d.kdMax = 90, d.kdMin = 10, d.macdMax = 2, d.macdMin = -2;
    struct Case {
        int indexType;
        float max, min;
    };
    for (const Case c : {Case{2, 90, 10}, Case{1, 2, -2}, Case{4, 2, -2}, Case{5, 2, -2}}) {
        d.indexType = c.indexType;
        market().redrawKline(d.drawArray);
        EXPECT_FLOAT_EQ(market().endText()->labels.maxValue, c.max) << c.indexType;
        EXPECT_FLOAT_EQ(market().endText()->labels.minValue, c.min) << c.indexType;
    }
}

}  // namespace
