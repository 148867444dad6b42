#include "market/data/DrawLineData.h"

#include <gtest/gtest.h>

#include "core/net/UtilsPacket.h"
#include "market/data/CKLineIndex.h"
#include "market/data/IndexLineHelper.h"
#include "market/data/MarketLink.h"
#include "market/data/MarketTestBodies.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"

using namespace market_test;

namespace {

struct Sent {
    std::vector<platform::Dict> requests;
};

class DrawLineDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Both vectors grow by one entry per packet, so types[i] belongs to sent[i]. A failed
        // assertion leaves only this lambda, before either vector is touched, which keeps the two
        // in step.
        MarketLink::setWriter([this](const std::vector<uint8_t>& packet) {
            ASSERT_GE(packet.size(), Utils::kClientHeaderLength);
            std::string body(packet.begin() + Utils::kClientHeaderLength, packet.end());
            auto v = platform::Json::parse(body);
            ASSERT_TRUE(v.isOk());
            sent.push_back(v.value().dictValue());
            // The packet type is read big-endian: bytes 0x27 and 0x12 give 10002.
            types.push_back((packet[19] << 8) | packet[20]);
        });
    }
    // The writer captures `this`, so it must be gone before the fixture is destroyed.
    void TearDown() override { MarketLink::setWriter(nullptr); }

    // A quotes mode model with 240-point charts, a width that gives whole bar widths: 120 bars
    // make 2 points each and 60 bars make 4. Room mode tests set up their own model, since they
    // need isQuotes false before initData.
    std::shared_ptr<DrawLineData> quotesModel() {
        auto d = DrawLineData::instance();
        d->isQuotes = true;
        d->initData();
        d->topFrame = {0, 0, 240, 150};
        d->chart1Frame->width = 240;
        d->chart2Frame->width = 240;
        d->observeKlineDraw();
        return d;
    }
    // Tests check results right after this call, so they rely on the observers having run by the
    // time it returns.
    void post(const char* name, std::vector<uint8_t> body) {
        platform::NotificationCenter::defaultCenter().postNotificationName(name,
                                                                           platform::Value(body));
    }

    // Time passes only through advance(), which lets the paging timeout be tested without waiting.
    platform::TestLoop loop;
    std::vector<platform::Dict> sent;
    std::vector<int> types;
};

TEST_F(DrawLineDataTest, FreshRequestAndWindowOf120) {
    auto d = quotesModel();
    platform::List got;
    d->klineDataComeback = [&](const platform::List& b) { got = b; };
    d->getKLineWithCycle(6, "PMAU");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(types[0], 10002);
    EXPECT_EQ(sent[0]->integerForKey("knum"), 300);
    EXPECT_EQ(sent[0]->integerForKey("ktime"), 0);
    EXPECT_EQ(sent[0]->objectForKey("kcode").string(), "PMAU");
    EXPECT_EQ(sent[0]->objectForKey("ktype").string(), "6");
    EXPECT_EQ(sent[0]->objectForKey("pt").string(), "1");
    // A fresh request carries korder as a number, whereas a page back leaves it out, as
    // PageBackJoinsOlderBarsInFront checks.
    EXPECT_TRUE(sent[0]->objectForKey("korder").isNumber());

    post("KlineDraw", klineReply(bars(150)));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->count(), 150u);
    // The window covers the newest 120 of the 150 bars, 30 to 149, and 240 points over 120 bars
    // give a width of 2.
    EXPECT_EQ(d->drawCount, 120);
    EXPECT_EQ(d->startViewNum, 30);
    EXPECT_EQ(d->endViewNum, 149);
    EXPECT_FLOAT_EQ(d->kLineWidth, 2.0f);
    EXPECT_EQ(d->klineStart, 201401010000);
    const auto bar0 = got->objectAtIndex(0).dictValue();
    // Prices and times are held as text, prices with six decimals, so comparisons must not expect
    // numbers.
    EXPECT_EQ(bar0->objectForKey("last").string(), "10.000000");
    EXPECT_EQ(bar0->objectForKey("time").string(), "201401010000");

    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(50)));
    // With fewer than 120 bars the window shrinks to what there is, so drawCount follows the bar
    // count.
    EXPECT_EQ(d->drawCount, 50);
    EXPECT_EQ(d->startViewNum, 0);
    EXPECT_EQ(d->endViewNum, 49);
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 50u);  // a second reply replaces the bars
}

TEST_F(DrawLineDataTest, PageBackJoinsOlderBarsInFront) {
    auto d = quotesModel();
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(300, 201501010000)));
    d->getMoreKline();
    ASSERT_EQ(sent.size(), 2u);
    // The page back asks from the oldest bar held, so ktime equals klineStart.
    EXPECT_EQ(sent[1]->integerForKey("ktime"), 201501010000);
    EXPECT_TRUE(sent[1]->objectForKey("korder").isNone());
    // A fresh request while the page back is outstanding is not sent.
    d->getKLineWithCycle(6, "PMAG");
    EXPECT_EQ(sent.size(), 2u);
    post("KlineDraw", klineReply(bars(300, 201301010000)));
    // Joining 300 older bars to the 300 held gives 599, not 600: one bar is dropped at the join.
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 599u);
    EXPECT_EQ(d->klineStart, 201301010000);
    // The window keeps showing the same bars. It was 180 to 299, and 299 bars were added in front,
    // so it becomes 479 to 598.
    EXPECT_EQ(d->startViewNum, 479);
    EXPECT_EQ(d->endViewNum, 598);
    EXPECT_FALSE(d->isloadingMoreKline);
}

TEST_F(DrawLineDataTest, UnansweredPageBackTimesOut) {
    auto d = quotesModel();
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(10)));
    d->getMoreKline();
    EXPECT_TRUE(d->isloadingMoreKline);
    // Checking at 14 and then 16 seconds brackets the timeout without fixing its exact moment.
    loop.advance(platform::seconds(14));
    EXPECT_TRUE(d->isloadingMoreKline);
    loop.advance(platform::seconds(2));
    EXPECT_FALSE(d->isloadingMoreKline);
    d->getKLineWithCycle(2, "PMAU");
    // Three packets: the first load, the page back that went unanswered, and this request, which
    // goes out because the timeout cleared the flag.
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(DrawLineDataTest, TruncatedReplyReadsWholeBarsOnly) {
    auto d = quotesModel();
    d->getKLineWithCycle(6, "PMAU");
    auto body = klineReply(bars(5));
    // Cutting three bytes leaves the fifth bar incomplete, so four are kept instead of one with
    // partial values.
    body.resize(body.size() - 3);  // the last bar is cut short
    post("KlineDraw", body);
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 4u);
    // The earlier reply used up its request, so a new one is needed for the next reply to be
    // looked at.
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", {0, 0});  // no count at all
    // A reply without a readable count empties the list; the four bars from before do not survive
    // it.
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 0u);
}

TEST_F(DrawLineDataTest, LiveBarsMatchedInShanghaiTime) {
    // A device zone other than Shanghai makes the test fail if bar times were ever taken from the
    // device's clock settings.
    platform::Dates::setDeviceTimeZoneForTesting("Europe/Berlin");
    auto d = quotesModel();
    bool replacedSeen = true;
    d->klineNowDataComeback = [&](const platform::Dict&, bool replaced) {
        replacedSeen = replaced;
    };
    d->getKLineWithCycle(1, "PMAU");
    // 2014-12-15 10:30 in Shanghai is 02:30 UTC = 1418610600.
    post("KlineDraw",
         klineReply({{11, 9, 10, 10.5f, 201412151029}, {11, 9, 10, 10.5f, 201412151030}}));
    const int end = d->endViewNum;
    const std::string json =
        R"({"Code":"PMAU","High":12,"Low":9,"Open":10,"Last":11.5,"LastClose":10,"QuoteTime":1418610600})";
    post("KLINE_NOWDATA", liveBar(json));
    // 10:30 equals the time of the last bar held, so the live bar takes its place and neither the
    // count nor the window moves.
    EXPECT_TRUE(replacedSeen);
    EXPECT_EQ(d->endViewNum, end);
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 2u);
    auto last = d->KLineLoaclSaveArray->lastObject().dictValue();
    EXPECT_EQ(last->objectForKey("last").string(), "11.500000");
    // "close" holds the LastClose of the live bar, while the latest price is under "last".
    EXPECT_EQ(last->objectForKey("close").string(), "10.000000");
    post(
        "KLINE_NOWDATA",
        liveBar(
            R"({"Code":"PMAU","High":12,"Low":9,"Open":10,"Last":11,"LastClose":10,"QuoteTime":1418610660})"));
    // Sixty seconds later is 10:31, a minute not held yet, so the bar is appended and the window's
    // end moves with it.
    EXPECT_FALSE(replacedSeen);
    EXPECT_EQ(d->endViewNum, end + 1);
    EXPECT_EQ(d->KLineLoaclSaveArray->lastObject().dictValue()->objectForKey("time").string(),
              "201412151031");
    // Another instrument, a broken JSON and a count past the end are dropped.
    post("KLINE_NOWDATA", liveBar(R"({"Code":"PMAG","QuoteTime":1418610720})"));
    post("KLINE_NOWDATA", liveBar("{nope"));
    auto cut = liveBar(json);
    cut.resize(cut.size() - 5);
    post("KLINE_NOWDATA", cut);
    // Still the two original bars plus the appended one, so none of the three bodies above left a
    // trace.
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 3u);
    platform::Dates::setDeviceTimeZoneForTesting("");
}

TEST_F(DrawLineDataTest, TakesOnlyTheAnswersToItsOwnRequests) {
    auto d = quotesModel();
    int replies = 0;
    d->klineDataComeback = [&](const platform::List&) { ++replies; };
    // Asked nothing: another chart's reply is not this one's.
    post("KlineDraw", klineReply(bars(10), "PMAU"));
    EXPECT_EQ(replies, 0);
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(20), "PMAG"));  // another chart's instrument
    // A reply for another instrument is ignored without using up the request, which is why the
    // PMAU reply below is still taken.
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 0u);
    post("KlineDraw", klineReply(bars(30), "PMAU"));
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 30u);
    // Answered once: the same reply again is another chart's.
    post("KlineDraw", klineReply(bars(40), "PMAU"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 30u);
    // A request whose reply was lost is not waited for: the next request's reply is taken,
    // and the lost one's, coming late, is not.
    d->getKLineWithCycle(6, "XAG");
    d->getKLineWithCycle(6, "XAU");
    post("KlineDraw", klineReply(bars(50), "XAU"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 50u);
    post("KlineDraw", klineReply(bars(60), "XAG"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 50u);
    // Live bars of another instrument than the bars held are dropped.
    d->kLineCodeArray = {"1", "XAG", "6"};
    // kLineCodeArray now says XAG while the bars held came from the XAU reply. Dropping this live
    // bar shows that the model tracks the instrument of its bars apart from kLineCodeArray.
    post("KLINE_NOWDATA",
         liveBar(R"({"Code":"XAG","High":12,"Low":9,"Open":10,"Last":11,"QuoteTime":1418610600})"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 50u);
}

TEST_F(DrawLineDataTest, RoomStartKeepsItsXauBarsApartFromThePmauItRecords) {
    auto d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    // Requests "XAU" while recording "PMAU" in kLineCodeArray, so from here the name on record and
    // the bars held differ.
    d->getOldKLine();
    post("KlineDraw", klineReply(bars(100, 201501010000), "XAU"));
    ASSERT_EQ(d->KLineLoaclSaveArray->count(), 100u);
    // The recorded "PMAU" neither joins its live bars nor its older bars to the "XAU" ones.
    post("KLINE_NOWDATA",
         liveBar(R"({"Code":"PMAU","High":300,"Low":200,"Open":250,"Last":260,"QuoteTime":1})"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 100u);
    d->getMoreKline();
    // Paging back uses the recorded name, so its answer cannot fit the bars on display.
    ASSERT_EQ(sent.back()->objectForKey("kcode").string(), "PMAU");
    post("KlineDraw", klineReply(bars(300, 201301010000), "PMAU"));
    EXPECT_EQ(d->KLineLoaclSaveArray->count(), 100u);
    // The reply still ends the page back although its bars are thrown away; otherwise later
    // requests would be held up until the timeout.
    EXPECT_FALSE(d->isloadingMoreKline);
    EXPECT_EQ(d->klineStart, 201501010000);
}

TEST_F(DrawLineDataTest, MovingAverages) {
    auto d = quotesModel();
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(4)));
    // Four bars are too few for a five-bar average, and the result is an empty list, not one of
    // zeros.
    EXPECT_TRUE(d->getMa(5).empty());
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(5)));
    auto ma = d->getMa(5);
    ASSERT_EQ(ma.size(), 5u);
    // The result has one entry per bar. Places 0 to 3 have fewer than five bars up to and
    // including them and hold 0, so index 4 is the first real average.
    EXPECT_EQ(ma[3], 0);
    EXPECT_NEAR(ma[4], 10.2, 1e-5);
}

TEST_F(DrawLineDataTest, WindowClampsAndTimeTexts) {
    auto d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    d->getOldKLine();
    EXPECT_EQ(sent[0]->objectForKey("kcode").string(), "XAU");
    EXPECT_EQ(d->kLineCodeArray[1], "PMAU");
    post("KlineDraw", klineReply(bars(200, 201412151030), "XAU"));
    d->redrawWithLeft(-3, 500);
    // The window is held to the 200 bars present, 0 to 199, but the frame keeps the limits as
    // asked: left stays -3 and right is 500 + 1.
    EXPECT_EQ(d->startViewNum, 0);
    EXPECT_EQ(d->endViewNum, 199);
    EXPECT_EQ(d->chart1Frame->left, -3);
    EXPECT_EQ(d->chart1Frame->right, 501);
    EXPECT_EQ(d->startTime, "2014/12/15");
    // The cycle selects the label format: the same bar reads as a date before this line and as
    // month, day and time after it.
    d->klineCycle = 2;
    d->redrawWithLeft(0, 10);
    EXPECT_EQ(d->startTime, "12/15 10:30");
    EXPECT_EQ(DrawLineData::getTime("201412151030"), "2014/12/15 10:30");
    // Text too short to hold a full time gives a placeholder.
    EXPECT_EQ(DrawLineData::getTime("2014121"), "--");
    // A non-finite window draws nothing and changes nothing.
    d->redrawWithLeft(std::nanf(""), 3);
    // 10 is the end set by the call before, so the NaN window did not replace it.
    EXPECT_EQ(d->endViewNum, 10);
}

// Keeps the order of the entries, so comparing with an expected list also checks the drawing
// order.
std::vector<std::string> statuses(const DrawList& list) {
    std::vector<std::string> out;
    for (auto& p : list) out.push_back(p->status);
    return out;
}

// Pins down which entries each indexType yields and in which order. In quotes mode drawKLine
// returns at once, so these lists are built by drawKLineQuote.
TEST_F(DrawLineDataTest, DrawItemCatalogueByIndexType) {
    auto d = quotesModel();
    DrawList got;
    d->reDrawFunction = [&](const DrawList& l) { got = l; };
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(80)));
    struct Case {
        int type;
        std::vector<std::string> items;
    } cases[] = {
        {1, {"BACKLINE", "KLINE", "MA5", "MA10", "MACDCENTER", "BAR", "DIF", "DEA"}},
        {2, {"BACKLINE", "KLINE", "MA5", "MA10", "KDJD", "KDJK", "KDJJ"}},
        {4, {"BACKLINE", "KLINE", "MACDCENTER", "BAR", "DIF", "DEA", "UP", "MB", "ND"}},
        {5, {"BACKLINE", "KLINE", "KDJD", "KDJK", "KDJJ", "UP", "MB", "ND"}},
    };
    for (const auto& c : cases) {
        d->indexType = c.type;
        // The end of 80 lies one past the last of the 80 bars and is held to 79, which leaves 60
        // bars in the window.
        d->redrawWithLeft(20, 80);
        EXPECT_EQ(statuses(got), c.items) << "indexType " << c.type;
        for (auto& item : got) {
            // Just the first entry of each indicator carries the helper object; the others of its
            // group must have none.
            const bool carries =
                item->status == "MACDCENTER" || item->status == "KDJD" || item->status == "UP";
            EXPECT_EQ(bool(item->klineIndex), carries) << item->status;
            EXPECT_EQ(item->startIndex, 20);
            EXPECT_EQ(item->endIndex, 79);
        }
    }
    EXPECT_EQ(got[0]->tag, 91001);
    EXPECT_EQ(got[1]->tag, 90010);
    // One point list per visible bar, 20 to 79, with four points for each candle.
    EXPECT_EQ(got[1]->pointArray.size(), 60u);
    EXPECT_EQ(got[1]->pointArray[0].size(), 4u);
    EXPECT_FLOAT_EQ(got[0]->klineWidth, 4.0f);  // 240 / 60
    // A window of one bar has no second candle to measure against, so the 4 here is the fallback
    // and not 240 / 60.
    d->redrawWithLeft(5, 5);
    EXPECT_FLOAT_EQ(got[0]->klineWidth, 4.0f);  // one bar: width 4
}

// The indicators of one draw list get the bars as each would have converted them itself,
// an entry that is no dictionary skipped, and a later draw list sees bars added or replaced
// since; their series are the ones each would have computed itself.
TEST_F(DrawLineDataTest, IndicatorsShareTheConvertedBars) {
    auto d = quotesModel();
    DrawList got;
    d->reDrawFunction = [&](const DrawList& l) { got = l; };
    d->getKLineWithCycle(6, "PMAU");
    post("KlineDraw", klineReply(bars(40)));
    // Sits behind the 40 bars as an entry that no conversion can turn into a bar; both sides of
    // the comparison have to skip it.
    d->KLineLoaclSaveArray->addObject(platform::Value("not a bar"));
    // The reference is computed anew from the current list at each call, so it cannot be out of
    // date after the list changes.
    auto expected = [&] {
        CKlineMACD own;
        own.setData(d->KLineLoaclSaveArray);
        return own._klines;
    };
    auto same = [](const std::vector<CKLine>& a, const std::vector<CKLine>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].m_nTime != b[i].m_nTime || a[i].m_nClosePrice != b[i].m_nClosePrice ||
                a[i].m_nOpenPrice != b[i].m_nOpenPrice || a[i].m_nMaxPrice != b[i].m_nMaxPrice ||
                a[i].m_nMinPrice != b[i].m_nMinPrice)
                return false;
        }
        return true;
    };
    // The series an indicator computes itself from the list's bars.
    auto ownSeries = [&](const CKLineIndex& shown) {
        // The concrete class of the shown indicator picks the kind to build; whatever is neither
        // MACD nor KDJ is taken to be BOLL.
        std::shared_ptr<CKLineIndex> own = KLineHelper::CreateKLineIndexWithType(
            dynamic_cast<const CKlineMACD*>(&shown)  ? "macd"
            : dynamic_cast<const CKlineKDJ*>(&shown) ? "kdj"
                                                     : "boll");
        own->setData(d->KLineLoaclSaveArray);
        return own;
    };
    // Both arguments must be of the same concrete class, since the casts of `b` are not checked.
    // ownSeries ensures that by building the same kind.
    auto sameSeries = [](const CKLineIndex& a, const CKLineIndex& b) {
        if (auto m = dynamic_cast<const CKlineMACD*>(&a)) {
            auto n = dynamic_cast<const CKlineMACD*>(&b);
            return m->_curves1 == n->_curves1 && m->_curves2 == n->_curves2 &&
                   m->_result == n->_result;
        }
        if (auto k = dynamic_cast<const CKlineKDJ*>(&a)) {
            auto l = dynamic_cast<const CKlineKDJ*>(&b);
            return k->_curves_k == l->_curves_k && k->_curves_d == l->_curves_d &&
                   k->_curves_j == l->_curves_j;
        }
        auto u = dynamic_cast<const CKlineBOLL*>(&a);
        auto v = dynamic_cast<const CKlineBOLL*>(&b);
        return u->_resultUB == v->_resultUB && u->_resultMA == v->_resultMA &&
               u->_resultLB == v->_resultLB;
    };
    // Round 0 uses the list as loaded, round 1 sees an added bar and round 2 a replaced one. Each
    // draw must match a fresh conversion, so converted bars kept from the round before would show
    // up as a difference.
    for (int round = 0; round < 3; ++round) {
        d->indexType = round == 2 ? 5 : 4;  // MACD and BOLL, then KDJ and BOLL
        d->redrawWithLeft(0, 39);
        int indicators = 0;
        for (auto& item : got) {
            if (!item->klineIndex) continue;
            ++indicators;
            EXPECT_TRUE(same(item->klineIndex->_klines, expected())) << item->status;
            EXPECT_TRUE(sameSeries(*item->klineIndex, *ownSeries(*item->klineIndex)))
                << item->status << " in round " << round;
        }
        // Types 4 and 5 each have two carriers: UP together with MACDCENTER or KDJD. The count
        // also guards against a loop that compared nothing.
        EXPECT_EQ(indicators, 2);
        if (round == 0) {
            d->KLineLoaclSaveArray->addObject(d->KLineLoaclSaveArray->objectAtIndex(3));
        } else {
            // A bar replaced by another dictionary (as a live bar replaces the last one).
            auto moved = d->KLineLoaclSaveArray->objectAtIndex(5).dictValue()->mutableCopy();
            moved->setObject(platform::Value("1234.5"), "last");
            d->KLineLoaclSaveArray->replaceObjectAtIndex(5, platform::Value(moved));
        }
    }
    ASSERT_FALSE(got.empty());
}

// The indicators take the bar width in whole points, held within 32 bits after a huge zoom.
TEST_F(DrawLineDataTest, IndicatorBarWidthStaysInRange) {
    auto d = quotesModel();
    d->getKLineWithCycle(6, "PMAU");
    // Bars are required, because drawKLineView attaches an indicator only when the list is not
    // empty.
    post("KlineDraw", klineReply(bars(80)));
    const struct {
        float width;
        int32_t whole;
    } cases[] = {{4.5f, 4}, {0.5f, 0}, {3e9f, INT32_MAX}, {1e38f, INT32_MAX}, {-3e9f, INT32_MIN}};
    for (const auto& c : cases) {
        // drawKLineView appends, so without clearing, the entry checked below would be the one
        // from the first case.
        d->drawArray.clear();
        d->kLineWidth = c.width;
        d->drawKLineView({}, "KDJD", 90004);
        ASSERT_EQ(d->drawArray.size(), 1u);
        ASSERT_TRUE(d->drawArray[0]->klineIndex);
        EXPECT_EQ(d->drawArray[0]->klineIndex->_LineWidth(), c.whole) << c.width;
    }
}

// One model goes through a whole session, so the steps depend on each other: every command needs a
// sequence number unlike the last applied one, and redraws, indexType and the window carry over.
TEST_F(DrawLineDataTest, RoomModeCommands) {
    struct Room : DrawLineDataTimeDelegate {
        std::vector<std::pair<std::string, std::string>> shown;
        bool looking = false;
        bool isShowLookingAt() override { return looking; }
        void viewPingzhong(const std::string& c, const std::string& t) override {
            shown.push_back({c, t});
        }
    };
    auto room = std::make_shared<Room>();
    auto d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    d->roomIds = "88";
    // The model keeps only a weak reference, so the local `room` has to live until the end of the
    // test.
    d->timeDelegate = room;
    // 270 points divided by the 4.5-point bars of the zoom step below gives 60.
    d->topFrame = {0, 0, 270, 150};
    int redraws = 0;
    DrawList got;
    d->reDrawFunction = [&](const DrawList& l) {
        ++redraws;
        got = l;
    };
    // Without bars nothing is handed over.
    d->indexType = 2;
    d->drawKLine();
    EXPECT_EQ(redraws, 0);
    EXPECT_TRUE(d->drawArray.empty());

    d->getOldKLine();
    post("KlineDraw", klineReply(bars(200), "XAU"));
    EXPECT_EQ(redraws, 1);
    // Taken after the initial load, so later checks count only requests caused by commands.
    const size_t requests = sent.size();

    auto cmd = [&](int room, int seq, const std::string& statesJson) {
        // The final argument fills the unused text field. Its non-ASCII characters take several
        // bytes each, so the JSON is found only if the count is in bytes.
        post("KLINECHANGE",
             chartCommand(room, seq, R"({"changeStates":[],"states":)" + statesJson + "}", "备注"));
    };
    // Same instrument and cycle: no reload, but the room hears of it.
    cmd(88, 5, R"(["{\"type\":7,\"markettype\":1,\"kindtype\":\"PMAU\",\"klinecycle\":6}"])");
    EXPECT_EQ(sent.size(), requests);
    ASSERT_EQ(room->shown.size(), 1u);
    EXPECT_EQ(room->shown[0], (std::pair<std::string, std::string>{"PMAU", "6"}));
    // One redraw came from the bars and one from this command; a state of type 7 redraws even when
    // it changes nothing.
    EXPECT_EQ(redraws, 2);
    // The same sequence number applies nothing and does not redraw.
    cmd(88, 5, R"(["{\"type\":4,\"indextype\":3}"])");
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(d->indexType, 2);
    // Another room is ignored.
    cmd(89, 6, R"(["{\"type\":4,\"indextype\":3}"])");
    EXPECT_EQ(d->indexType, 2);
    cmd(88, 6, R"(["{\"type\":4,\"indextype\":3}"])");
    // 3 is added to the current 2, giving KDJ with BOLL. Sending it again under number 7 leaves 5
    // as it is.
    EXPECT_EQ(d->indexType, 5);
    cmd(88, 7, R"(["{\"type\":4,\"indextype\":3}"])");
    EXPECT_EQ(d->indexType, 5);
    // Set back so that the draw list counted further down has the seven entries of type 2 before
    // the lines.
    d->indexType = 2;
    // Zoom 9: 4.5-point bars, 60 bars centred on the analyst's time.
    const int64_t mid = 201401010000 + 100 * 10000;
    cmd(88, 8,
        R"(["{\"type\":8,\"screenfirstdatetime\":0,\"screenlastdatetime\":0,\"time\":)" +
            std::to_string(mid) + R"(}","{\"type\":6,\"zoom\":9}"])");
    EXPECT_FLOAT_EQ(d->kLineWidth, 4.5f);
    // The type 8 state stores the time and the zoom then recentres: 60 bars around bar 100 run
    // from 100 - 30 to 100 + 30.
    EXPECT_EQ(d->startViewNum, 70);
    EXPECT_EQ(d->endViewNum, 130);
    // Drawn lines: 17 items in all with indexType 2.
    cmd(88, 9,
        R"(["{\"type\":1,\"list\":[{\"starty\":10,\"startindex\":1,\"starttime\":0,\"endy\":11,\"endindex\":5,\"endtime\":0}]}"])");
    // BACKLINE, KLINE, two averages and three KDJ entries make seven, and the lines add ten. The
    // first line entry is therefore at index 7.
    ASSERT_EQ(got.size(), 17u);
    EXPECT_EQ(got[7]->status, "linePoint");
    EXPECT_EQ(got[8]->status, "twoPoint");
    std::vector<int> tags;
    for (size_t i = 9; i < 16; ++i) tags.push_back(got[i]->tag);
    EXPECT_EQ(tags, (std::vector<int>{90014, 90014, 90015, 90016, 90017, 90018, 90019}));
    EXPECT_EQ(got[16]->status, "JIANGENLINE");
    ASSERT_TRUE(got[7]->lineIndex);
    // The command's list has a single element, so the overlay holds a single line.
    EXPECT_EQ(got[7]->lineIndex->indexLines.size(), 1u);
    // Entries 9 and 10 share status and tag but must not share an overlay.
    EXPECT_NE(got[9]->lineIndex, got[10]->lineIndex);
    // A new instrument reloads.
    cmd(88, 10, R"(["{\"type\":7,\"markettype\":1,\"kindtype\":\"PMAG\",\"klinecycle\":2}"])");
    // A changed instrument sends exactly one request. The market and cycle arrive as JSON numbers
    // and go out as text.
    ASSERT_EQ(sent.size(), requests + 1);
    EXPECT_EQ(sent.back()->objectForKey("kcode").string(), "PMAG");
    EXPECT_EQ(sent.back()->objectForKey("mtype").string(), "1");
    EXPECT_EQ(sent.back()->objectForKey("ktype").string(), "2");
    EXPECT_TRUE(d->isChangeCycle);
    // While the room shows its own panel, commands are ignored; short bodies are skipped.
    room->looking = true;
    cmd(88, 11, R"(["{\"type\":4,\"indextype\":1}"])");
    // The command is turned away before its number is recorded, so 10 remains the last one
    // applied.
    EXPECT_EQ(d->kAssRow, 10);
    room->looking = false;
    auto shortBody = chartCommand(88, 12, R"({"states":[]})");
    // Two bytes less than the JSON's count says, so the body is rejected before its sequence
    // number is stored.
    shortBody.resize(shortBody.size() - 2);
    post("KLINECHANGE", shortBody);
    EXPECT_EQ(d->kAssRow, 10);
}

TEST_F(DrawLineDataTest, ScreenRangePagesBackOnce) {
    auto d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    d->roomIds = "1";
    d->getOldKLine();
    post("KlineDraw", klineReply(bars(100, 201501010000), "XAU"));
    const size_t before = sent.size();
    // The range starts a year before the oldest bar held, which triggers a page back for the
    // missing part.
    auto range = chartCommand(
        1, 3,
        R"({"states":["{\"type\":8,\"screenfirstdatetime\":201401010000,\"screenlastdatetime\":201501010000}"]})");
    post("KLINECHANGE", range);
    EXPECT_EQ(sent.size(), before + 1);
    EXPECT_TRUE(d->isloadingMoreKline);
    // A new sequence number is needed here, otherwise the command would be skipped as a repeat and
    // prove nothing about paging.
    post(
        "KLINECHANGE",
        chartCommand(
            1, 4,
            R"({"states":["{\"type\":8,\"screenfirstdatetime\":201401010000,\"screenlastdatetime\":0}"]})"));
    // The second range also begins before the oldest bar, but the first page back is still
    // unanswered, so no further request goes out.
    EXPECT_EQ(sent.size(), before + 1);
}

}  // namespace
