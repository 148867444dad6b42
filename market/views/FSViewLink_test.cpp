// Time-sharing charts over the main link to a test peer on 127.0.0.1: a request answered with
// an empty body, or lost with a dropped link, hands no later reply to the wrong chart, and the
// charts that lack their day ask again once the link is back.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/net/MainLinkTest_test.h"
#include "market/views/FSView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Window.h"

namespace {

using namespace mainlinktest;

class FSViewLinkTest : public MainLinkTest {
  protected:
    // A chart of one instrument, its trading time set, as its container leaves it.
    static std::shared_ptr<FSView> chart(const std::string& code) {
        auto v = std::make_shared<FSView>(platform::Rect(0, 0, 320, 200));
        v->setKindCode(code);
        v->setDicTimeCount(platform::Dictionary::make({{"Roots", 240}}));
        return v;
    }
    // The codes of the time-sharing requests the peer has read since the last take().
    std::vector<std::string> requests() {
        const Bytes more = peer.take();
        wire_.insert(wire_.end(), more.begin(), more.end());
        std::vector<std::string> out;
        for (const auto& p : linktest::clientPackets(wire_)) {
            if (p.type != 10036) continue;
            auto json = platform::Json::parse(std::string(p.body.begin(), p.body.end()));
            out.push_back(json.isOk() ? json.value()["code"].description() : "?");
        }
        return out;
    }
    // Waits until the peer has read n time-sharing requests since the last forget().
    std::vector<std::string> waitRequests(size_t n) {
        std::vector<std::string> seen;
        EXPECT_TRUE(testLoop.loop().runUntil([&] { return (seen = requests()).size() >= n; }));
        return seen;
    }
    // Forgets what the peer has read (a new connection starts afresh).
    void forget() {
        (void)peer.take();
        wire_.clear();
    }
    // The reply to a time-sharing request: two minutes at the instrument's price.
    static Bytes reply(double price) {
        const std::string p = std::to_string(price);
        return serverPacket(10036, R"({"data":[{"close":)" + p + R"(,"average":)" + p +
                                       R"(,"quoteTime":1},{"close":)" + p + R"(,"average":)" + p +
                                       R"(,"quoteTime":2}]})");
    }
    static Bytes emptyReply() { return serverPacket(10036, ""); }
    static bool holds(const FSView& v, double price) {
        return v.fsData && v.fsData->size() == 2 &&
               std::abs(v.fsData->front().close - price) < 1e-3;
    }
    // Drops the link and lets it come back (the first retry).
    void dropAndReconnect() {
        peer.close();
        ASSERT_TRUE(testLoop.loop().runUntil(
            [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
        forget();
    }
    void reconnect() {
        testLoop.advance(CommonObject::kFirstRetry);
        ASSERT_TRUE(testLoop.loop().runUntil(
            [] { return CommonObject::linkState() == CommonObject::LinkState::Connected; }));
    }

  private:
    Bytes wire_;
};

// Chart A's instrument has no points; its empty answer comes before or after gold asks: either
// way gold's reply is gold's, and A takes nothing.
TEST_F(FSViewLinkTest, AnEmptyAnswerEndsItsRequest) {
    connect();
    for (const bool answeredFirst : {true, false}) {
        SCOPED_TRACE(answeredFirst ? "answered before gold asks" : "both ask first");
        forget();
        auto a = chart("NOPOINTS");
        auto gold = chart("PMAU");
        Observed empty({"EmptyFsdata"});
        a->fetchFsData();
        if (answeredFirst) {
            ASSERT_EQ(waitRequests(1), std::vector<std::string>{"NOPOINTS"});
            deliver(emptyReply(), [&] { return empty.seen.size() == 1; });
        }
        gold->fetchFsData();
        ASSERT_EQ(waitRequests(2), (std::vector<std::string>{"NOPOINTS", "PMAU"}));
        if (answeredFirst)
            deliver(reply(300), [&] { return gold->fsData.has_value(); });
        else
            deliver(concat(emptyReply(), reply(300)), [&] { return gold->fsData.has_value(); });
        EXPECT_TRUE(holds(*gold, 300));
        EXPECT_FALSE(a->fsData);
    }
}

// Gold's chart is on screen and its request is lost with the link; XAU's holds its day on
// screen (the minutes pushed meanwhile are missing), silver's holds its day off screen, and
// copper's is asked for while the link is down. Back, gold, XAU and copper ask again (silver
// does not) and each takes its own reply; the lost request takes none.
TEST_F(FSViewLinkTest, ChartsThatLackTheirDayAskAgainWhenTheLinkIsBack) {
    const std::map<std::string, double> prices = {
        {"PMAU", 300}, {"XAU", 1200}, {"PMAG", 4}, {"HGC", 8}};
    connect();
    auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 320, 568));
    auto gold = chart("PMAU"), xau = chart("XAU"), silver = chart("PMAG"), copper = chart("HGC");
    window->addSubview(gold);
    window->addSubview(xau);
    for (const auto& v : {silver, xau}) {
        v->fetchFsData();
        ASSERT_EQ(waitRequests(1).back(), *v->kindCode);
        deliver(reply(prices.at(*v->kindCode)), [&] { return v->fsData.has_value(); });
        forget();
    }
    gold->fetchFsData();
    ASSERT_EQ(waitRequests(1), std::vector<std::string>{"PMAU"});

    dropAndReconnect();
    copper->fetchFsData();
    testLoop.loop().runUntilIdle();
    EXPECT_TRUE(requests().empty());
    reconnect();
    auto asked = waitRequests(3);
    Bytes answers;
    for (const std::string& code : asked) answers = concat(answers, reply(prices.at(code)));
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"HGC", "PMAU", "XAU"}));
    deliver(answers, [&] { return gold->fsData && copper->fsData; });
    for (const auto& v : {gold, xau, silver, copper})
        EXPECT_TRUE(holds(*v, prices.at(*v->kindCode))) << *v->kindCode;
    testLoop.loop().runUntilIdle();
    EXPECT_EQ(requests().size(), 3u);
}

}  // namespace
