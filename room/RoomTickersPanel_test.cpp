// The room's tickers against the stand-in: the quote request and the ticker's names, prices
// and changes, its rolling offsets, the watch panel's quote, and the news line: its request,
// the first five items, pushes in front, the crawl and its bound.
#include "core/net/RequestManage.h"
#include "core/util/Utils.h"
#include "market/views/KlineFsView.h"
#include "platform/render/Color.h"
#include "room/RoomTestSupport_test.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

// One quote record of the text form: market id, trade id, code, name, time, then last, max,
// min, open, close and six more figures.
struct TextQuote {
    std::string code, name;
    double last, close;
};

std::string quoteListText(const std::vector<TextQuote>& quotes) {
    std::string text;
    for (const auto& q : quotes) {
        text += "1,1," + q.code + "," + q.name + ",1418610600," + std::to_string(q.last) +
                ",0,0,0," + std::to_string(q.close) + ",0,0,0,0,0,0;";
    }
    std::string body;
    for (int s = 24; s >= 0; s -= 8) body.push_back(char((text.size() >> s) & 0xff));
    return body + text;
}

class RoomTickersTest : public RoomRequestsTest {
  protected:
    RoomTickersPanel& tickers() { return room->tickers(); }
    std::shared_ptr<Label> label(int tag) {
        return std::dynamic_pointer_cast<Label>(tickers().zhishuTable()->viewWithTag(tag));
    }
    // The ticker's three labels of a slot.
    std::vector<std::string> slot(int row, int col) {
        return {label(100 * (row + 1) + col)->text(), label(1000 * (row + 1) + col)->text(),
                label(10000 * (row + 1) + col)->text()};
    }
    // Pushes a quote list and turns the loop until the room has read it.
    void pushQuotes(const std::vector<TextQuote>& quotes) {
        int seen = 0;
        auto owner = std::make_shared<int>(0);
        NotificationCenter::defaultCenter().addObserver(owner, "QUOTELISTSDATA",
                                                        [&](const Notification&) { ++seen; });
        svc.push(service::Link::kMain, {.type = 10035, .body = quoteListText(quotes)});
        EXPECT_TRUE(loop().runUntil([&] { return seen > 0; }));
        NotificationCenter::defaultCenter().removeObserver(owner);
    }
    // The codes of the room's quote requests (10035: the type, then the codes behind a count).
    std::vector<std::string> quoteRequests() {
        std::vector<std::string> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == 10035 && p.packet.body.size() >= 6)
                out.push_back(p.packet.body.substr(6));
        return out;
    }
    void waitForNews() {
        ASSERT_TRUE(loop().runUntil([&] { return !tickers().quickNews()->text().empty(); }));
    }
    std::string newsPiece(const Value& item) {
        return Utils::calcCreateTime(item["Time"].description()) + " " +
               item["Content"].description() + "  ";
    }
    double newsX() { return tickers().quickNews()->frame().x(); }
};

TEST_F(RoomTickersTest, NamesPricesAndChangesByDirection) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return quoteRequests().size() == 1; }));
    ASSERT_EQ(quoteRequests(),
              std::vector<std::string>{"PMUDI,IXNECLA0,PMGT,GSL93S,PMAU,PMAG,DSL0S,ZAUCNY,ZAGCNY"});
    // The stand-in's answer to the request starts the rolling.
    ASSERT_TRUE(loop().runUntil([&] { return tickers().flag() == 1; }));
    pushQuotes({{"IXNECLA0", "美原油连续", 60, 50},
                {"PMAU", "现货黄金", 240, 250},
                {"PMGT", "铂金", 30, 30},
                {"ZAUCNY", "纸黄金人民币", 5, 0},
                {"ZAGCNY", "纸白银人民币", 0, 0}});
    EXPECT_EQ(slot(0, 1), (std::vector<std::string>{"美原油", "60.00", "20.00%"}));
    EXPECT_EQ(label(1001)->textColor(), Color::rgb(184, 25, 37));
    EXPECT_EQ(label(10001)->textColor(), Color::rgb(184, 25, 37));
    EXPECT_EQ(slot(1, 1), (std::vector<std::string>{"现货黄金", "240.00", "-4.00%"}));
    EXPECT_EQ(label(2001)->textColor(), Color::rgb(50, 127, 20));
    EXPECT_EQ(slot(0, 2), (std::vector<std::string>{"铂金", "30.00", "0.00%"}));
    EXPECT_EQ(label(10002)->textColor(), Color::lightGray());
    // Without a previous close there is no change figure.
    EXPECT_EQ(slot(2, 1), (std::vector<std::string>{"纸黄金", "5.00", "--"}));
    EXPECT_EQ(slot(2, 2), (std::vector<std::string>{"纸白银", "0.00", "--"}));

    // A list without the ticker's codes leaves every slot as it was.
    const auto before = slot(0, 1);
    pushQuotes({{"XAU", "伦敦金", 1200, 1100}});
    EXPECT_EQ(slot(0, 1), before);
}

TEST(RoomTickerChange, PercentOfThePreviousCloseWithoutANegativeZero) {
    const struct {
        double last, close;
        const char* text;
    } cases[] = {
        {60, 50, "20.00%"},
        {240, 250, "-4.00%"},
        {30, 30, "0.00%"},
        // A fall that rounds to nothing shows no sign; one just big enough keeps it.
        {99.999, 100, "0.00%"},
        {1.19999, 1.2, "0.00%"},
        {99.994, 100, "-0.01%"},
        {5, 0, "--"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoomTickersPanel::tickerChange(c.last, c.close), c.text)
            << c.last << " against " << c.close;
}

TEST_F(RoomTickersTest, FirstListStartsTheRollingEvenWithoutTickerCodes) {
    // The stand-in answers in the binary form here, which holds no text records.
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        service::setQuoteBodyForm(svc.state(), "binary");
    }
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return tickers().flag() == 1; }));
    for (int tag : {101, 1001, 10001, 302, 3002, 30002}) EXPECT_EQ(label(tag)->text(), "") << tag;
    // Every 5 s the next row slides up; after the last row the first comes in from below an
    // empty strip.
    auto offset = [&] { return tickers().zhishuTable()->contentOffset().y; };
    EXPECT_EQ(offset(), 0);
    ui().advance(4.9);
    EXPECT_EQ(offset(), 0);
    ui().advance(0.7);
    EXPECT_NEAR(offset(), 30, 0.01);
    ui().advance(5);
    EXPECT_NEAR(offset(), 60, 0.01);
    ui().advance(4.4);
    ui().advance(0.2);
    EXPECT_LT(offset(), 0);
    ui().advance(0.5);
    EXPECT_NEAR(offset(), 0, 0.01);
    // A second list does not start a second rolling.
    pushQuotes({{"XAU", "伦敦金", 1200, 1100}});
    ui().advance(5);
    EXPECT_NEAR(offset(), 30, 0.01);
}

TEST_F(RoomTickersTest, RoomInstrumentFeedsOnlyTheWatchPanel) {
    open(row(0, 1, "PMAG,PMAU"));
    ASSERT_TRUE(loop().runUntil([&] { return quoteRequests().size() == 1; }));
    EXPECT_EQ(quoteRequests()[0], "PMUDI,IXNECLA0,PMGT,GSL93S,PMAU,PMAG,DSL0S,ZAUCNY,ZAGCNY,PMAG");
    ASSERT_TRUE(loop().runUntil([&] { return tickers().flag() == 1; }));
    pushQuotes({{"PMAG", "现货白银", 4.5, 4}});
    ASSERT_TRUE(room->market().klineFsView() && room->market().klineFsView()->pankou);
    EXPECT_EQ(room->market().klineFsView()->pankou->stringForKey("kind"), "PMAG");
    EXPECT_NEAR(room->market().klineFsView()->pankou->objectForKey("last").doubleValue(), 4.5,
                1e-6);
    // A list without it leaves the panel's quote as it was.
    const auto shown = room->market().klineFsView()->pankou;
    pushQuotes({{"PMAU", "现货黄金", 240, 250}});
    EXPECT_EQ(room->market().klineFsView()->pankou, shown);
}

TEST_F(RoomTickersTest, NewsLineShowsFiveItemsAndCrawls) {
    open(row(0));
    waitForNews();
    bool asked = false;
    for (const auto& r : svc.recorder().requests())
        if (r.code == "160601") {
            auto params = Json::parse(r.json).value().asDict();
            EXPECT_EQ(params->objectForKey("PageIndex").description(), "1");
            EXPECT_EQ(params->objectForKey("PageSize").description(), "5");
            asked = true;
        }
    ASSERT_TRUE(asked);
    ASSERT_EQ(tickers().quickData()->count(), 5u);
    std::string five;
    for (size_t i = 0; i < 5; ++i) five += newsPiece(tickers().quickData()->objectAtIndex(i));
    EXPECT_EQ(tickers().quickNews()->text(), five);
    EXPECT_EQ(newsX(), 0);
    const double width = tickers().quickNews()->frame().width();
    EXPECT_GT(width, 20);

    // The crawl starts 2 s after the first text, one point every 0.02 s.
    ui().advance(1.99);
    EXPECT_EQ(newsX(), 0);
    ui().advance(0.01);
    EXPECT_NEAR(newsX(), -1, 1e-9);
    ui().advance(1);
    EXPECT_NEAR(newsX(), -51, 1e-9);

    // A push comes first and the text starts again at the left edge; only five of the six
    // items are in the line.
    const Value oldest = tickers().quickData()->objectAtIndex(4);
    ASSERT_EQ(service::pushNewsFlash(svc), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return tickers().quickData()->count() == 6; }));
    EXPECT_EQ(tickers().quickData()->objectAtIndex(0)["Content"].description(),
              "现货黄金短线拉升，日内涨幅扩大至1%");
    EXPECT_EQ(newsX(), 0);
    const std::string text = tickers().quickNews()->text();
    EXPECT_EQ(text.rfind(newsPiece(tickers().quickData()->objectAtIndex(0)), 0), 0u);
    EXPECT_EQ(text.find(oldest["Content"].description()), std::string::npos);

    // Gone off on the left, the text comes in again at the right edge.
    Rect f = tickers().quickNews()->frame();
    tickers().quickNews()->setFrame({-f.width(), f.y(), f.width(), f.height()});
    ui().advance(0.02);
    EXPECT_NEAR(newsX(), 568, 1e-9);
    ui().advance(0.02);
    EXPECT_NEAR(newsX(), 567, 1e-9);
}

TEST_F(RoomTickersTest, NewsKeepsABoundedNumberOfItems) {
    open(row(0));
    waitForNews();
    for (int i = 0; i < 30; ++i)
        NotificationCenter::defaultCenter().postNotificationName(
            "QiuckNewsPush",
            Value(Dictionary::make({{"title", Value("快讯")},
                                    {"content", Value("第" + std::to_string(i) + "条")},
                                    {"issuetime", Value(1418612400 + i)}})));
    EXPECT_EQ(tickers().quickData()->count(), RoomTickersPanel::kMaxQuickNews);
    EXPECT_EQ(tickers().quickData()->objectAtIndex(0)["Content"].description(), "第29条");
    // A push that is not a dictionary is no news.
    NotificationCenter::defaultCenter().postNotificationName("QiuckNewsPush", Value());
    EXPECT_EQ(tickers().quickData()->objectAtIndex(0)["Content"].description(), "第29条");
}

// Null values, in the news reply and in a push, and a missing time show as no text.
TEST_F(RoomTickersTest, NullNewsValuesShowAsNoText) {
    svc.setCannedReply("160601", R"({"Code":0,"Data":{"list":[)"
                                 R"({"Title":null,"Content":null,"Time":null},)"
                                 R"({"Title":"快讯","Content":"金价","Time":"1418612400"}]}})");
    open(row(0));
    waitForNews();
    const std::string fromReply = "   " + Utils::calcCreateTime("1418612400") + " 金价  ";
    EXPECT_EQ(tickers().quickNews()->text(), fromReply);
    NotificationCenter::defaultCenter().postNotificationName(
        "QiuckNewsPush",
        Value(Dictionary::make({{"title", Value::null()}, {"content", Value::null()}})));
    EXPECT_EQ(tickers().quickNews()->text(), "   " + fromReply);
}

TEST_F(RoomTickersTest, LeavingStopsBothLoops) {
    open(row(0));
    waitForNews();
    ASSERT_TRUE(loop().runUntil([&] { return tickers().flag() == 1; }));
    ui().advance(2.5);
    ASSERT_TRUE(tickers().newsCrawlCall().isPending());
    ASSERT_TRUE(tickers().tickerRollCall().isPending());
    room->back();
    ui().settle();
    EXPECT_FALSE(tickers().newsCrawlCall().isPending());
    EXPECT_FALSE(tickers().tickerRollCall().isPending());
    const double x = newsX();
    ui().advance(6);
    EXPECT_EQ(newsX(), x);
}

}  // namespace
