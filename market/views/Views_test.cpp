/*
 * Drives the market chart views with no server behind them: request packets land in a vector
 * through the MarketLink writer, replies are posted as notifications, and drawing goes to a
 * recording context or a snapshot whose contents are compared. The fixture owns the packets and
 * the writer that fills them. For a time-sharing chart the order matters: the code is set before
 * the fetch, the fetch comes before its reply, and the first reply comes before pushed points. The
 * container tests then check how the time-sharing chart, the K-line chart and the quote labels
 * work together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/net/UtilsPacket.h"
#include "market/data/CKLineIndex.h"
#include "market/data/KLineUtil.h"
#include "market/data/LiveTradeDataHelper.h"
#include "market/data/MarketLink.h"
#include "market/data/MarketTestBodies.h"
#include "market/views/DrawTextView.h"
#include "market/views/FSView.h"
#include "market/views/KlineFsView.h"
#include "market/views/MarketChartProbes_test.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/render/TextMeasure.h"
#include "platform/testing/ChartCheck.h"
#include "platform/ui/Window.h"

using platform::Color;
using platform::DrawOp;
using platform::RecordingGraphicsContext;

namespace {

// The writer set in SetUp captures the fixture, so TearDown has to take it away before packets is
// destroyed; otherwise a later send would write into a dead vector.
class ViewsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MarketLink::setWriter([this](const std::vector<uint8_t>& p) { packets.push_back(p); });
    }
    void TearDown() override { MarketLink::setWriter(nullptr); }
    // The tests read the views straight after this returns, without turning the loop, so they rely
    // on observers running during the post.
    void post(const char* name, platform::Value v) {
        platform::NotificationCenter::defaultCenter().postNotificationName(name, std::move(v));
    }
    platform::TestLoop loop;
    platform::TestDataDir dir;
    // Each entry is one whole packet, header included; the body starts at
    // Utils::kClientHeaderLength.
    std::vector<std::vector<uint8_t>> packets;
};

TEST_F(ViewsTest, ValueLabelsFromTopToBottom) {
    DrawTextViewQuote v({0, 0, 44, 100});
    // Five labels make four steps of (21 - 8.9) / 4 = 3.025, so the inner values are 17.975, 14.95
    // and 11.925 before they are cut to two decimals.
    v.labels.maxValue = 21;
    v.labels.minValue = 8.9f;
    v.labels.showCount = 5;
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    EXPECT_EQ(g.textStrings(),
              (std::vector<std::string>{"21.00", "17.98", "14.95", "11.92", "8.90"}));
    auto texts = g.texts();
    // The labels are placed differently at the ends: the first hangs from the top edge, the third
    // is centred on 50, and the last stands on the bottom edge at 100. That keeps the end labels
    // whole inside the column.
    const double h = platform::TextMeasure::size("8.90", platform::Font::system(10)).height;
    EXPECT_DOUBLE_EQ(texts[0].bounds.y(), 0);
    EXPECT_NEAR(texts[2].bounds.y(), 50 - h / 2, 1e-6);
    EXPECT_NEAR(texts[4].bounds.y(), 100 - h, 1e-6);
    for (auto& t : texts) {
        EXPECT_NEAR(t.bounds.maxX(), 44, 0.5) << t.text;
        EXPECT_EQ(t.color, Color::white());
    }
    // An empty range draws no label.
    v.labels.minValue = 21;
    // The recorder keeps adding to its list, so without this the five labels above would still be
    // counted.
    g.clear();
    v.draw(g, v.bounds());
    EXPECT_TRUE(g.texts().empty());
}

// The start text decides for all three: with the middle and end times set but no start, nothing is
// drawn. Once it is set, the first text begins at the left edge and the last one ends at the right
// edge, 200.
TEST_F(ViewsTest, TimeAxisNeedsAStartText) {
    DrawTextView v({0, 0, 200, 20});
    v.labels.isHorizontalView = true;
    v.labels.midTime = "12/15";
    v.labels.endTime = "12/16";
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    EXPECT_TRUE(g.texts().empty());
    v.labels.startTime = "09:00";
    v.draw(g, v.bounds());
    ASSERT_EQ(g.texts().size(), 3u);
    EXPECT_EQ(g.texts()[0].bounds.origin, platform::Point(0, 2));
    EXPECT_NEAR(g.texts()[2].bounds.maxX(), 200, 0.5);
    EXPECT_EQ(g.texts()[0].color, Color::yellow());
}

TEST_F(ViewsTest, IndicatorHeadsAndVolumeColumn) {
    auto kdj = std::make_shared<CKlineKDJ>();
    for (int i = 0; i < 30; ++i) {
        CKLine k;
        // (i * 7) % 5 runs 0, 2, 4, 1, 3, so the closes repeat 10, 12, 14, 11, 13 and the
        // indicator gets both rises and falls to work on.
        k.m_nClosePrice = float(10 + (i * 7) % 5);
        k.m_nMaxPrice = k.m_nClosePrice + 1;
        k.m_nMinPrice = k.m_nClosePrice - 1;
        kdj->_klines.push_back(k);
    }
    kdj->calculate();
    // Both ends are inclusive bar indices, so 0 to 29 covers the 30 bars. The expected labels
    // below are read from the scale after this call.
    kdj->setShowRange(0, 29);
    auto head = ParamObject::make();
    head->status = "KDJD";
    head->klineIndex = kdj;
    auto up = ParamObject::make();
    up->status = "UP";
    up->klineIndex = kdj;
    DrawTextViewQuote v({0, 0, 44, 60});
    v.labels.showCount = 3;
    // The KDJD entry is put second on purpose: the column has to find it behind another entry that
    // shares the same indicator.
    v.setDrawLineDataArray({up, head});
    RecordingGraphicsContext g;
    v.draw(g, v.bounds());
    // Which guide labels appear depends on the scale the indicator reached, so the list is built
    // from it. A scale from -5 to 105 would give all three, while one from 0 to 90 gives just
    // "50.00", since 0 needs a minimum strictly below it.
    std::vector<std::string> expected;
    if (kdj->maxScale() >= 100) expected.push_back("100.00");
    if (kdj->maxScale() >= 50) expected.push_back("50.00");
    if (kdj->minScale() < 0) expected.push_back("0.00");
    EXPECT_EQ(g.textStrings(), expected);
    for (auto& t : g.texts()) EXPECT_EQ(t.color, Color::white());
    // With the time-sharing flag the same column draws three value labels.
    v.setIsFenshi(true);
    // showCount is still 3, so the middle label is halfway, 3000 / 2 = 1500. The KDJD entry is
    // still set, but the flag makes the column use these values instead.
    v.labels.maxValue = 3000;
    v.labels.minValue = 0;
    g.clear();
    v.draw(g, v.bounds());
    EXPECT_EQ(g.textStrings(), (std::vector<std::string>{"3000.00", "1500.00", "0.00"}));
}

// One minute as a reply carries it. The open and the total are text while the rest are numbers, so
// parsing has to accept both; "12345.9" is expected to arrive as the whole number 12345. High and
// low lie 1 above and below the close.
platform::Dict point(double close, double average, double open, int t, double volume) {
    return platform::Dictionary::make({{"close", close},
                                       {"average", average},
                                       {"open", std::to_string(open)},
                                       {"high", close + 1},
                                       {"low", close - 1},
                                       {"quoteTime", t},
                                       {"volume", volume},
                                       {"total", "12345.9"}});
}

TEST_F(ViewsTest, TimeSharingChart) {
    auto fs = std::make_shared<FSView>(platform::Rect(0, 0, 320, 200));
    fs->fetchFsData();
    EXPECT_TRUE(packets.empty());  // no code yet
    fs->setKindCode("PMAU");
    // The types are mixed here: the slot count is text and the closing time a number. They are
    // expected back as the frame's right edge 240 and the label "400".
    fs->setDicTimeCount(platform::Dictionary::make(
        {{"Roots", "240"}, {"OpeningTime", "06:00"}, {"CloseingTime", 400}}));
    fs->fetchFsData();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(std::string(packets[0].begin() + Utils::kClientHeaderLength, packets[0].end()),
              R"({"code":"PMAU"})");
    fs->pushData(KlineData{});  // before the first reply: dropped
    EXPECT_FALSE(fs->fsData);

    auto data = platform::Array::make();
    data->addObject(point(10, 12, 9, 1, 1000));
    data->addObject(point(20, 15, 21, 2, 3000));
    post("RecvFsdata", platform::Value(platform::Dictionary::make({{"data", data}})));
    ASSERT_TRUE(fs->fsData);
    ASSERT_EQ(fs->fsData->size(), 2u);
    EXPECT_EQ((*fs->fsData)[0].total, 12345);
    // The two minutes span prices from 9 (the first one's open and low) to 21 (the second one's
    // open and high). The frame's top is that 21, and its bottom, 8.9, lies 0.1 under the 9.
    EXPECT_FLOAT_EQ(fs->kLinetopView->chartFrame()->top, 21);
    EXPECT_NEAR(fs->kLinetopView->chartFrame()->bottom, 8.9, 1e-5);
    EXPECT_FLOAT_EQ(fs->kLinetopView->chartFrame()->right, 240);
    EXPECT_FLOAT_EQ(fs->endText->labels.maxValue, 3000);
    EXPECT_EQ(fs->middeoView->labels.startTime, "06:00");
    EXPECT_EQ(fs->middeoView->labels.endTime, "400");
    // The first minute closes above its open (10 over 9) and the second below it (20 under 21).
    // The third point list holds 1 and -1 for them in x, as a mark and not a position.
    const auto& vol = fs->kLineendView->drawLineDataArray()[1];
    ASSERT_EQ(vol->pointArray.size(), 3u);
    EXPECT_EQ(vol->pointArray[2][0].x, 1);
    EXPECT_EQ(vol->pointArray[2][1].x, -1);
    const auto& line = fs->kLinetopView->drawLineDataArray()[1];
    EXPECT_EQ(line->status, "FSLINE");
    // The first point sits half a slot in from the left: 240 slots over a width of 276 give 0.5 /
    // 240 * 276 = 0.575.
    EXPECT_NEAR(line->pointArray[0][0].x, 0.5 / 240 * 276, 1e-4);

    KlineData p;
    // Time 2 is the time of the last stored minute, so the count stays at 2 instead of growing.
    p.time = 2;
    p.close = 19;
    fs->pushData(p);
    EXPECT_EQ(fs->fsData->size(), 2u);
    p.time = 1;  // an earlier time is appended too
    fs->pushData(p);
    EXPECT_EQ(fs->fsData->size(), 3u);

    // An empty reply leaves grids and times, no labels.
    fs->fetchFsData();
    // The fetch above is needed for the reply to be taken at all. With no "data" key the stored
    // minutes become an empty list; the three from before do not stay.
    post("RecvFsdata", platform::Value(platform::Dictionary::make()));
    EXPECT_TRUE(fs->fsData->empty());
    RecordingGraphicsContext g;
    fs->topText->draw(g, fs->topText->bounds());
    EXPECT_TRUE(g.texts().empty());
}

// The label columns of a time-sharing chart (which makes them clear) on a white container:
// black behind their labels from the first paint on, and the black filled once a paint (by
// the label view at its first draw, by the window from then on).
TEST_F(ViewsTest, LabelColumnsAreBlackOnALightContainer) {
    // columns holds plain pointers to views that the chart owns, so they are valid as long as fs
    // is. They are also compared with the owner of each recorded drawing operation.
    struct Chart {
        std::shared_ptr<platform::Window> window;
        std::shared_ptr<FSView> fs;
        std::vector<const platform::View*> columns;
    };
    auto chart = [this] {
        Chart c;
        c.window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 240));
        auto container = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 240));
        container->setBackgroundColor(Color::white());
        c.window->addSubview(container);
        c.fs = std::make_shared<FSView>(platform::Rect(0, 10, 320, 200));
        container->addSubview(c.fs);
        c.fs->setKindCode("PMAU");
        c.fs->setDicTimeCount(platform::Dictionary::make(
            {{"Roots", 240}, {"OpeningTime", "09:30"}, {"CloseingTime", "15:00"}}));
        c.fs->fetchFsData();
        auto data = platform::Array::make();
        for (int i = 0; i < 60; ++i)
            data->addObject(point(250 + 5 * std::sin(i * 0.2), 250, 249, i, 100 + i));
        post("RecvFsdata", platform::Value(platform::Dictionary::make({{"data", data}})));
        EXPECT_TRUE(c.fs->fsData && c.fs->fsData->size() == 60);
        c.columns = {c.fs->topText.get(), c.fs->endText.get(), c.fs->middeoView.get()};
        // Checked first because the test is about this case: with a clear background, the black
        // found later cannot come from the column's own background colour.
        for (const platform::View* v : c.columns) EXPECT_TRUE(v->backgroundColor().isClear());
        return c;
    };
    // A new minute: the labels change and are drawn again.
    auto nextMinute = [](Chart& c) {
        // Time 60 follows the stored 0 to 59, so a point is added. Its close of 262 lies above the
        // old highs, at most 256, and its volume of 400 above the old maximum of 159, so both the
        // price and the volume labels have to change.
        KlineData p;
        p.time = 60;
        p.close = p.average = p.open = 262;
        p.volume = 400;
        c.fs->pushData(p);
    };

    // The pixels of each column around its labels (a point around each text's box).
    auto columnPixels = [](Chart& c, const char* when) {
        // The snapshot is taken before the recorded paint, so on a new chart its pixels show the
        // first paint. The second paint is there to tell where the texts lie.
        auto s = c.window->snapshot(2.0);
        RecordingGraphicsContext drawn;
        c.window->paint(drawn);
        for (const platform::View* v : c.columns) {
            std::vector<platform::Rect> texts;
            for (const DrawOp& op : drawn.texts())
                if (op.owner == v) texts.push_back(op.bounds.inset(-1, -1));
            EXPECT_FALSE(texts.empty()) << v->className() << " " << when;
            const platform::Rect f = v->frameInWindow();
            int free = 0, notBlack = 0;
            // At scale 2 a point is two pixels wide. Starting at the odd pixel and stepping by 2
            // takes one sample a point each way: pixels 1, 3, 5 are the points 0.5, 1.5, 2.5.
            for (int y = int(f.y() * 2) + 1; y < int(f.maxY() * 2); y += 2)
                for (int x = int(f.x() * 2) + 1; x < int(f.maxX() * 2); x += 2) {
                    const platform::Point at{x / 2.0, y / 2.0};
                    if (std::any_of(texts.begin(), texts.end(),
                                    [&](const platform::Rect& t) { return t.contains(at); }))
                        continue;
                    ++free;
                    notBlack += !s.pixel(x, y).nearly(Color::black());
                }
            // Keeps the next check from passing for nothing: if the text boxes covered the column,
            // or its frame were empty, no pixel would be left to be wrong.
            EXPECT_GT(free, 300) << v->className() << " " << when;
            EXPECT_EQ(notBlack, 0)
                << "of " << free << " pixels of " << v->className() << " " << when;
        }
    };
    Chart shown = chart();
    columnPixels(shown, "at the first paint");
    nextMinute(shown);
    columnPixels(shown, "at a later paint");

    // The black fills over each column's bounds, a paint at a time.
    auto blackFills = [](Chart& c, const char* when) {
        RecordingGraphicsContext g;
        c.window->paint(g);
        for (const platform::View* v : c.columns) {
            int fills = 0;
            for (const DrawOp& op : g.fills())
                fills +=
                    op.owner == v && op.color == Color::black() && op.bounds == v->frameInWindow();
            // None would let the white container show through; two would mean that the label view
            // and the window both filled the column in the same paint.
            EXPECT_EQ(fills, 1) << v->className() << " " << when;
        }
    };
    // The first chart has been painted already, so a first paint can be counted only on a new one.
    Chart counted = chart();
    blackFills(counted, "at the first paint");
    nextMinute(counted);
    blackFills(counted, "at a later paint");
    blackFills(counted, "unchanged");
}

TEST_F(ViewsTest, TimeSharingChartsTakeOnlyTheRepliesToTheirOwnRequests) {
    auto chart = [](const char* code) {
        auto fs = std::make_shared<FSView>(platform::Rect(0, 0, 320, 200));
        fs->setKindCode(std::string(code));
        fs->setDicTimeCount(platform::Dictionary::make({{"Roots", 240}}));
        return fs;
    };
    // A reply does not say which code it is for, and both charts hear each one. The order of the
    // requests is all that tells them apart.
    auto points = [](double close) {
        auto data = platform::Array::make();
        data->addObject(point(close, close, close, 1, 100));
        return platform::Value(platform::Dictionary::make({{"data", data}}));
    };
    auto gold = chart("PMAU"), silver = chart("PMAG");
    gold->fetchFsData();
    silver->fetchFsData();
    // The replies come in the order of the requests.
    post("RecvFsdata", points(250));
    post("RecvFsdata", points(4));
    ASSERT_TRUE(gold->fsData && silver->fsData);
    EXPECT_FLOAT_EQ(gold->fsData->front().close, 250);
    EXPECT_FLOAT_EQ(silver->fsData->front().close, 4);
    // A reply no request of theirs waits for (another chart's, or one for the code a chart
    // showed before) changes neither.
    post("RecvFsdata", points(16));
    // The request goes out for PMAU and the code changes before its reply comes. The 1200 below
    // therefore answers a request the chart has given up, and the 250 stays.
    gold->fetchFsData();
    gold->setKindCode(std::string("XAU"));
    post("RecvFsdata", points(1200));
    EXPECT_FLOAT_EQ(gold->fsData->front().close, 250);
    EXPECT_FLOAT_EQ(silver->fsData->front().close, 4);
}

// The crawler's chart check on the live room's chart: gold minutes pass, a silver minute among
// them (what the watch chart took while the link pushed the quote detail's silver) does not.
TEST_F(ViewsTest, ChartCheckCatchesAnotherInstrumentsMinutes) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 568, 320));
    auto v = KlineFsView::make({0, 0, 568, 320}, "PMAU");
    window->addSubview(v);
    v->setPankou(platform::Dictionary::make(
        {{"last", 244.6}, {"close", 250}, {"open", 253.2}, {"max", 253.7}, {"min", 240.8}}));
    // No fetch is called in this test: taking the trading times is what makes the chart request
    // its minutes. Without that request the minutes posted below would be dropped.
    v->tradingTimeReply(platform::Value(platform::Dictionary::make(
        {{"Code", 0},
         {"Data",
          platform::Array::make({platform::Value(platform::Dictionary::make(
              {{"Roots", 240}, {"OpeningTime", "09:30"}, {"CloseingTime", "15:00"}}))})}})));
    auto data = platform::Array::make();
    for (int i = 0; i < 120; ++i)
        data->addObject(point(250 + 12 * std::sin(i * 0.1), 251, 250, i, 100 + i));
    post("RecvFsdata", platform::Value(platform::Dictionary::make({{"data", data}})));
    ASSERT_EQ(v->fsView->fsData->size(), 120u);
    EXPECT_TRUE(platform::checkCharts(*window, marketChartProbes()).empty());

    // The link pushes silver (a silver detail page subscribed last): the chart does not take it.
    auto helper = std::make_shared<LiveTradeDataHelper>();
    // The returned package is not needed; the call is made for its effect of making PMAG the
    // instrument last asked for.
    helper->setRequestString("PMAG");
    (void)helper->requestPackageWithType(1);
    post("RecvPushFsdata", platform::Value(platform::Dictionary::make({{"last", 4.1},
                                                                       {"open", 4.0},
                                                                       {"high", 4.2},
                                                                       {"low", 3.9},
                                                                       {"volume", 10},
                                                                       {"quoteTime", 500},
                                                                       {"average", 4.05}})));
    // Time 500 matches no stored minute, so a point that was taken would have made this 121.
    EXPECT_EQ(v->fsView->fsData->size(), 120u);
    EXPECT_TRUE(platform::checkCharts(*window, marketChartProbes()).empty());

    // Had it taken the point, the check would say so.
    KlineData silver;
    silver.close = 4.1f;
    silver.average = 4.05f;
    silver.time = 500;
    // pushData takes a point with no code to check, so calling it directly goes round the filter
    // that kept the pushed silver out.
    v->fsView->pushData(silver);
    // A price of 4.1 among closes between 238 and 262 drags the axis far below the rest, and that
    // is reported as a single fault.
    const auto faults = platform::checkCharts(*window, marketChartProbes());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, platform::ChartFault::Kind::AxisOffPrices) << faults[0].describe();
    // Hidden behind the K-line chart it is not looked at.
    v->fsView->setHidden(true);
    EXPECT_TRUE(platform::checkCharts(*window, marketChartProbes()).empty());
}

TEST_F(ViewsTest, PointHelpersAndNames) {
    // Easy numbers to follow: 10 bars over a width of 100 make each slot 10 wide, and prices from
    // 20 down to 10 over a height of 100 make each unit 10 high.
    ChartFrame f;
    f.right = 10;
    f.width = 100;
    f.height = 100;
    f.top = 20;
    f.bottom = 10;
    auto bars = platform::Array::make();
    for (int i = 0; i < 12; ++i)
        bars->addObject(platform::Dictionary::make(
            {{"high", "20"}, {"low", "10"}, {"open", 15}, {"last", "12.5"}}));
    // A range whose start lies after its end gives no bars.
    EXPECT_TRUE(KLineUtil::resultKlineQuoteArrayWithArray(bars, f, 10, 9).empty());
    // The end is inclusive, so 3 to 3 is one bar. Its x is the middle of slot 3, (3 + 0.5) * 10 =
    // 35. The high of 20 lands at y 0, the low of 10 at 100, and the last price at (20 - 12.5) *
    // 10 = 75.
    auto one = KLineUtil::resultKlineQuoteArrayWithArray(bars, f, 3, 3);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0][0], platform::Point(35, 0));
    EXPECT_EQ(one[0][1], platform::Point(35, 100));
    EXPECT_EQ(one[0][3], platform::Point(35, 75));
    // The same points from the bars' numbers read once; a place without a bar is left out.
    bars->replaceObjectAtIndex(4, platform::Value("not a bar"));
    bars->replaceObjectAtIndex(
        6, platform::Value(platform::Dictionary::make({{"high", 19.5}, {"low", "10.25"}})));
    KlineNumbers numbers;
    numbers.sync(bars);
    // The ranges are the whole array, a part around the place without a bar, one that runs past
    // both ends, and one that is reversed. Both functions have to agree on each.
    for (auto [from, to] : {std::pair{0, 11}, {3, 5}, {-2, 20}, {10, 9}})
        EXPECT_EQ(KLineUtil::resultKlineQuoteArrayWithBars(numbers, f, from, to),
                  KLineUtil::resultKlineQuoteArrayWithArray(bars, f, from, to))
            << from << ".." << to;
    // Twelve places less the one at index 4. The bar at index 6 still counts, although it has no
    // open or last price.
    EXPECT_EQ(KLineUtil::resultKlineQuoteArrayWithBars(numbers, f, 0, 11).size(), 11u);
    EXPECT_EQ(KLineUtil::resultMAWithArray({}, f, 0, 3, 5).size(), 0u);
    // An unknown key gives an empty string, not an error, and the instrument codes are matched
    // with their case, so "xau" finds nothing.
    EXPECT_EQ(KLineUtil::resultKlineTime("7"), "4小时线");
    EXPECT_EQ(KLineUtil::resultKlineTime("8"), "");
    EXPECT_EQ(KLineUtil::resultKlineType("XAU"), "伦敦金");
    EXPECT_EQ(KLineUtil::resultKlineType("xau"), "");
}

// The container starts on the time-sharing chart with "--" in place of quotes. The test then takes
// it through a K-line reply, a live bar, the indicator button, the two chart buttons and several
// quotes, each step building on the state the last one left.
TEST_F(ViewsTest, MarketChartContainer) {
    auto v = KlineFsView::make({0, 0, 568, 320}, "PMAU");
    EXPECT_FALSE(v->fsView->isHidden());
    EXPECT_TRUE(v->klineView->isHidden());
    EXPECT_EQ(v->labelPanKou[2]->text(), "开:--");
    v->requestKline();
    ASSERT_EQ(packets.size(), 1u);
    post("KlineDraw", platform::Value(market_test::klineReply(market_test::bars(300))));
    EXPECT_EQ(v->l, 240);
    EXPECT_EQ(v->r, 300);
    // Of 300 bars the last 60 are shown: indices 240 to 299, both inclusive.
    EXPECT_EQ(v->d->startViewNum, 240);
    EXPECT_EQ(v->d->endViewNum, 299);
    ASSERT_FALSE(v->kLinetopView->drawLineDataArray().empty());
    EXPECT_EQ(v->kLineendView->drawLineDataArray(), v->kLinetopView->drawLineDataArray());
    EXPECT_FLOAT_EQ(v->topText->labels.maxValue, v->d->winMax);
    // A live bar that starts a new bar widens the window to 61 bars.
    post(
        "KLINE_NOWDATA",
        platform::Value(market_test::liveBar(
            R"({"Code":"PMAU","High":16,"Low":14,"Open":15,"Last":15.5,"LastClose":15,"QuoteTime":1577836800})")));
    EXPECT_EQ(v->r, 301);
    EXPECT_EQ(v->allCount, 301);
    EXPECT_EQ(v->d->endViewNum, 300);
    // The fourth press gives 2 again, so the choice goes round in a cycle of three: 2, 5, 1.
    std::vector<int> choices;
    for (int i = 0; i < 4; ++i) {
        v->changeZhibiao();
        choices.push_back(v->d->indexType);
    }
    EXPECT_EQ(choices, (std::vector<int>{2, 5, 1, 2}));

    auto kButton =
        std::dynamic_pointer_cast<platform::Button>(v->viewWithTag(KlineFsView::kKlineButtonTag));
    auto fButton =
        std::dynamic_pointer_cast<platform::Button>(v->viewWithTag(KlineFsView::kFsButtonTag));
    v->changeKlineORfs(kButton.get());
    EXPECT_FALSE(v->klineView->isHidden());
    EXPECT_TRUE(fButton && !fButton->isSelected());
    // No trading times have been taken in this test, so the code is set by hand; without one a
    // fetch sends nothing and the count below would be 0. Clearing the packets leaves out the
    // K-line request made earlier.
    v->fsView->setKindCode("PMAU");
    packets.clear();
    v->changeKlineORfs(fButton.get());
    v->changeKlineORfs(fButton.get());
    EXPECT_EQ(packets.size(), 2u);  // pressing it again fetches again
    EXPECT_TRUE(v->klineView->isHidden());

    // The change is measured from the previous close: 10.5 - 10 = 0.50, and 0.50 / 10 = 5.00%.
    // Colours follow the same comparison: red above the close, green below it (the low of 9),
    // light gray when equal (the open of 10).
    v->setPankou(platform::Dictionary::make(
        {{"last", 10.5}, {"close", 10}, {"open", 10}, {"max", 11}, {"min", 9}}));
    EXPECT_EQ(v->labelPanKou[0]->text(), "10.50");
    EXPECT_EQ(v->labelPanKou[1]->text(), "0.50/5.00%");
    EXPECT_EQ(v->labelPanKou[0]->textColor(), Color::red());
    EXPECT_EQ(v->labelPanKou[2]->textColor(), Color::lightGray());
    EXPECT_EQ(v->labelPanKou[4]->textColor(), Color::green());
    v->setPankou(platform::Dictionary::make({{"last", 10}, {"close", 10}}));
    EXPECT_EQ(v->labelPanKou[1]->text(), "0.00/0.00%");
    EXPECT_EQ(v->labelPanKou[1]->textColor(), Color::lightGray());
    // With a close of 0 the percentage would divide by zero, so "--" stands in its place while the
    // difference is still shown.
    v->setPankou(platform::Dictionary::make({{"last", 10}, {"close", 0}}));
    EXPECT_EQ(v->labelPanKou[1]->text(), "10.00/--");
    // A null quote changes nothing; the label keeps the 10.00 of the call before.
    v->setPankou(nullptr);
    EXPECT_EQ(v->labelPanKou[0]->text(), "10.00");
}

TEST_F(ViewsTest, ContainerPicture) {
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 568, 320));
    auto v = KlineFsView::make({0, 0, 568, 320}, "XAU");
    window->addSubview(v);
    v->requestKline();
    post("KlineDraw", platform::Value(market_test::klineReply(market_test::walk(300), "XAU")));
    v->changeZhibiao();  // KDJ with MA5/MA10
    // The container opens on the time-sharing chart, so the K-line button has to be pressed before
    // there are candles to look for.
    v->changeKlineORfs(
        std::dynamic_pointer_cast<platform::Button>(v->viewWithTag(KlineFsView::kKlineButtonTag))
            .get());
    v->setPankou(platform::Dictionary::make(
        {{"last", 14.2}, {"close", 14}, {"open", 13.9}, {"max", 14.6}, {"min", 13.8}}));
    const std::string path = std::string(FL_BINARY_DIR) + "/market_container.png";
    ASSERT_TRUE(window->writePng(path, 2.0));
    // Candles of the price panel show as red and green ink.
    auto s = window->snapshot(2.0);
    // Every second pixel is sampled each way, a quarter of them all, so more than 50 hits stand
    // for roughly 200 pixels of ink. The narrow limits count nearly pure red or green and leave
    // out grays and blended edges.
    int red = 0, green = 0;
    for (int y = 0; y < s.pixelHeight(); y += 2)
        for (int x = 0; x < s.pixelWidth(); x += 2) {
            auto c = s.pixel(x, y);
            if (c.r > 0.9 && c.g < 0.2 && c.b < 0.2) ++red;
            if (c.g > 0.9 && c.r < 0.2 && c.b < 0.2) ++green;
        }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
}

}  // namespace
