// The market packets against the local service stand-in over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "market/data/CKLineIndex.h"
#include "market/data/DrawLineData.h"
#include "market/data/LiveTradeDataHelper.h"
#include "market/data/MarketLink.h"
#include "market/views/KlineFsView.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/UiTestScope.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace {

// Gives each test a running service and a connected main link. A fatal failure in SetUp skips the
// test body, but TearDown still runs.
class MarketStandInTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override {
        ASSERT_TRUE(svc.start().ok());
        // The HTTP endpoint, host and port are set before initTcp opens the link, because the
        // service's ports are known only once it has started.
        RequestManage::setEndpointURL(svc.endpoint());
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
        d.setObject(platform::Value("900001"), "TempUserId");
        CommonObject::sharedInstance()->initTcp();
        ASSERT_TRUE(loop().runUntil([] { return CommonObject::connected(); }));
    }
    void TearDown() override {
        // The clients are reset while the service still runs, and it stops last.
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
    }
    platform::RunLoop& loop() { return scope.loop().loop(); }
};

// Loads a page of daily bars, takes the live bar that follows, then asks for older bars.
TEST_F(MarketStandInTest, KlineReplyPageBackAndLiveBar) {
    auto d = DrawLineData::instance();
    d->isQuotes = true;
    d->initData();
    d->topFrame = {0, 0, 240, 100};
    d->observeKlineDraw();
    platform::List bars;
    int live = 0;
    bool replaced = false;
    d->klineDataComeback = [&](const platform::List& b) { bars = b; };
    d->klineNowDataComeback = [&](const platform::Dict&, bool r) {
        ++live;
        replaced = r;
    };
    d->getKLineWithCycle(6, "PMAU");
    // The page and the live bar come through separate callbacks, so the wait needs both.
    ASSERT_TRUE(loop().runUntil([&] { return bars && live == 1; }));
    EXPECT_EQ(bars->count(), 300u);
    EXPECT_EQ(bars->lastObject().dictValue()->objectForKey("time").string(), "201412150000");
    // The live bar carries the newest bar's start time in the service's zone: it replaces it.
    EXPECT_TRUE(replaced);
    // A replaced bar leaves the count at 300; an appended one would make it 301.
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 300u);

    // Clearing bars lets the next wait notice the second delivery instead of passing on the first.
    bars = nullptr;
    d->getMoreKline();
    ASSERT_TRUE(loop().runUntil([&] { return bars != nullptr; }));
    // The callback delivers the joined list, not just the older page: 299 bars more than the 300
    // held before. The expected startViewNum of 479 lies 120 below that count.
    EXPECT_EQ(bars->count(), 599u);
    EXPECT_EQ(d->startViewNum, 479);
}

// The stand-in's euro against the dollar (near 1.23) in 15-minute and daily bars: the BOLL
// bands over the bars the chart holds are the plain 20-bar mean and twice the deviation
// around it, and the middle band lies among the closes it averages.
TEST_F(MarketStandInTest, BollFollowsAForexPrice) {
    for (int cycle : {3, 6}) {
        auto d = DrawLineData::instance();
        d->isQuotes = true;
        d->initData();
        d->topFrame = {0, 0, 240, 100};
        d->observeKlineDraw();
        int live = 0;
        d->klineNowDataComeback = [&](const platform::Dict&, bool) { ++live; };
        d->getKLineWithCycle(cycle, "EURUSD");
        // The list is read from d after the live bar has been handled, so the bands are calculated
        // over the bars with that bar included.
        ASSERT_TRUE(loop().runUntil([&] { return live == 1; })) << cycle;
        const platform::List bars = d->KLineLoaclSaveArray;
        // Forty bars give at least 21 full windows of 20, besides the shorter ones at the start.
        ASSERT_GE(bars->count(), 40u) << cycle;
        CKlineBOLL boll;
        ASSERT_TRUE(boll.setData(bars));
        std::vector<double> c;
        // The closes come from the bars that boll parsed itself, so the loop below checks its
        // arithmetic and not its parsing.
        for (const CKLine& k : boll._klines) c.push_back(k.m_nClosePrice);
        std::vector<double> dev;
        for (size_t i = 0; i < c.size(); ++i) {
            // Bar 25 averages bars 6 to 25, which are 20. Bar 5 has just bars 0 to 5, and the
            // divisor follows the shorter window.
            const size_t from = i >= 19 ? i - 19 : 0;
            double sum = 0, lo = c[from], hi = c[from];
            for (size_t j = from; j <= i; ++j) {
                sum += c[j];
                lo = std::min(lo, c[j]);
                hi = std::max(hi, c[j]);
            }
            const double mean = sum / double(i - from + 1);
            // Each deviation is taken from that bar's own mean and kept, not measured again from
            // the current window's mean. Closes 1 and 3 have means 1 and 2 and deviations 0 and 1,
            // so at the second bar sd = sqrt(1 / 2), about 0.707, and the upper band is about
            // 3.414.
            dev.push_back(c[i] - mean);
            double squares = 0;
            for (size_t j = from; j <= i; ++j) squares += dev[j] * dev[j];
            const double sd = std::sqrt(squares / double(i - from + 1));
            ASSERT_NEAR(boll._resultMA[i], mean, 1e-6) << cycle << ", bar " << i;
            ASSERT_NEAR(boll._resultUB[i], mean + 2 * sd, 1e-6) << cycle << ", bar " << i;
            ASSERT_NEAR(boll._resultLB[i], mean - 2 * sd, 1e-6) << cycle << ", bar " << i;
            // A mean cannot leave the range of the values it averages; the 1e-6 allows for
            // rounding.
            EXPECT_GE(boll._resultMA[i], lo - 1e-6) << cycle << ", bar " << i;
            EXPECT_LE(boll._resultMA[i], hi + 1e-6) << cycle << ", bar " << i;
        }
    }
}

// Asks for quotes twice over the same link, first in the default body form and then in the binary
// one, and reads both into the same helper.
TEST_F(MarketStandInTest, QuoteListsInBothForms) {
    auto h = std::make_shared<LiveTradeDataHelper>();
    int lists = 0;
    bool binary = false;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "QUOTELISTSDATA", [&](const platform::Notification& n) {
            // Clearing first makes kinds hold the latest list alone, so the counts below are 4 and
            // then 1, not 5.
            h->clearKinds();
            if (binary)
                (void)h->parseDataPackageWithData(n.object.data());
            else
                (void)h->parsePackageWithData(n.object.data());
            ++lists;
        });
    h->setRequestString("PMAU,PMAG,PMUDI,IXNECLA0");
    MarketLink::postData(h->requestPackageWithType(1));
    ASSERT_TRUE(loop().runUntil([&] { return lists == 1; }));
    ASSERT_EQ(h->kinds->count(), 4u);
    EXPECT_EQ(h->fetchCurrentData("PMAG")->objectForKey("kindname").string(), "现货白银");
    EXPECT_EQ(h->fetchCurrentData("PMAU")->objectForKey("markettype").integerValue(), 10001);

    {
        // The service's state is guarded by its mutex. The block releases it before the next
        // request goes out, so the service can take it to answer.
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        service::setQuoteBodyForm(svc.state(), "binary");
    }
    // The parser flag has to change together with the service's form and before the request, since
    // the observer picks the parser by it.
    binary = true;
    h->setRequestString("XAU");
    MarketLink::postData(h->requestPackageWithType(1));
    ASSERT_TRUE(loop().runUntil([&] { return lists == 2; }));
    ASSERT_EQ(h->kinds->count(), 1u);
    auto xau = h->fetchCurrentData("XAU");
    ASSERT_TRUE(xau);
    EXPECT_NEAR(xau->objectForKey("close").doubleValue(), 1210.5, 1e-3);
    // The observer refers to locals of this test, so it is removed before they go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(MarketStandInTest, ContainerLoadsTradingTimeAndTimeSharing) {
    auto v = KlineFsView::make({0, 0, 568, 320}, "PMAU");
    // Moves the clock over the one-second delay after which the view sends its trading-time
    // request; the points are fetched when that reply arrives.
    scope.loop().advance(platform::seconds(1));
    ASSERT_TRUE(loop().runUntil([&] { return v->fsView->fsData.has_value(); }));
    // The reply holds 120 points of a day with 240 positions, which leaves room for the pushed one
    // to be appended as number 121.
    EXPECT_EQ(v->fsView->fsData->size(), 120u);
    EXPECT_EQ(v->dicKindTime->objectForKey("Roots").integerValue(), 240);
    EXPECT_EQ(v->fsView->middeoView->labels.startTime, "09:30");
    // A pushed point of its instrument (the link's single-instrument subscription, as the
    // quote detail page makes it) extends the chart.
    auto helper = std::make_shared<LiveTradeDataHelper>();
    helper->setRequestString("PMAU");
    // The subscription is what makes the feed name PMAU. recvPushFsdata drops points while another
    // instrument is named.
    MarketLink::postData(helper->requestPackageWithType(1));
    svc.push(service::Link::kMain,
             {.type = 10037, .body = service::timeSharingPushBody(251, 250, 300, 1418614000)});
    ASSERT_TRUE(loop().runUntil([&] { return v->fsView->fsData->size() == 121u; }));
}

// The average line is the mean close of the day's minutes: a pushed minute continues it, and
// the day asked again holds the pushed minutes with the averages shown.
TEST_F(MarketStandInTest, PushedMinutesContinueTheDaysAverage) {
    auto v = KlineFsView::make({0, 0, 568, 320}, "PMAU");
    scope.loop().advance(platform::seconds(1));
    ASSERT_TRUE(loop().runUntil([&] { return v->fsView->fsData.has_value(); }));
    auto helper = std::make_shared<LiveTradeDataHelper>();
    helper->setRequestString("PMAU");
    MarketLink::postData(helper->requestPackageWithType(1));
    // Waits until the service has recorded the subscription packet, so that the rounds pushed
    // below find it in place.
    ASSERT_TRUE(loop().runUntil([&] {
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == 10035) return true;
        return false;
    }));
    // This refers to the chart's own vector, so it grows with each pushed point, and meanClose
    // reads the current state on each call.
    const auto& points = *v->fsView->fsData;
    auto meanClose = [&] {
        double sum = 0;
        for (const auto& p : points) sum += p.close;
        return sum / double(points.size());
    };
    // Each round must add exactly one point to the 120 loaded, giving 121, 122 and 123.
    for (size_t n = 121; n <= 123; ++n) {
        (void)service::pushQuoteRound(svc);
        ASSERT_TRUE(loop().runUntil([&] { return points.size() == n; }));
        EXPECT_NEAR(points.back().average, meanClose(), 1e-3) << n;
        // The last point has index n - 1 and the one before it n - 2: for n = 121 these are 120
        // and 119. Different times show that a new minute was added.
        EXPECT_NE(points.back().time, points[n - 2].time);
    }
    // A copy is needed because points follows the chart's data, which the fetch below loads again.
    const std::vector<KlineData> shown = points;
    // The chart already holds the expected number of points, so its size cannot tell when the new
    // reply has come; counting the notifications can.
    int replies = 0;
    auto id = platform::NotificationCenter::defaultCenter().addObserver(
        "RecvFsdata", [&](const platform::Notification&) { ++replies; });
    v->fsView->fetchFsData();
    ASSERT_TRUE(loop().runUntil([&] { return replies == 1; }));
    platform::NotificationCenter::defaultCenter().removeObserver(id);
    ASSERT_EQ(v->fsView->fsData->size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FLOAT_EQ((*v->fsView->fsData)[i].close, shown[i].close) << i;
        EXPECT_NEAR((*v->fsView->fsData)[i].average, shown[i].average, 1e-3) << i;
        EXPECT_EQ((*v->fsView->fsData)[i].time, shown[i].time) << i;
    }
}

// Runs d outside quotes mode with a room set, and checks that a pushed command changes the index
// and draws again.
TEST_F(MarketStandInTest, ChartCommandFromTheControlInterface) {
    auto d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    d->roomIds = "7";
    d->topFrame = {0, 0, 240, 100};
    int redraws = 0;
    d->reDrawFunction = [&](const DrawList&) { ++redraws; };
    d->getOldKLine();
    // The first redraw comes from loading the old bars. Waiting for it here means that the second
    // one can be put down to the command.
    ASSERT_TRUE(loop().runUntil([&] { return redraws == 1; }));
    // The command carries the same number, 7, as roomIds. Each entry of states is itself a JSON
    // text inside the outer JSON, hence the escaped quotes, and has to be parsed a second time to
    // reach indextype.
    svc.push(service::Link::kMain,
             {.type = 20005,
              .body = service::chartCommandBody(
                  7, 1, R"({"states":["{\"type\":4,\"indextype\":2}"]})", "分析师")});
    ASSERT_TRUE(loop().runUntil([&] { return redraws == 2; }));
    EXPECT_EQ(d->indexType, 2);
}

}  // namespace
