// Whose time-sharing replies and pushed points are: replies answer the requests in the order
// they were sent, an empty answer answers one too, a lost one is given up, and pushes are of
// the latest subscription's instrument. Replies over a real link: market/views'
// FSViewLink_test.cpp.
#include "market/data/TimeSharingFeed.h"

#include <gtest/gtest.h>

#include <optional>

#include "market/data/LiveTradeDataHelper.h"
#include "platform/foundation/TestLoop.h"

namespace {

class TimeSharingFeedTest : public ::testing::Test {
  protected:
    platform::TestLoop loop;

    static platform::Notification reply() {
        return {"RecvFsdata", platform::Value(platform::Dictionary::make()), nullptr};
    }
    static void post(const platform::Notification& n) {
        platform::NotificationCenter::defaultCenter().postNotification(n);
    }
};

TEST_F(TimeSharingFeedTest, RepliesAnswerTheRequestsInOrder) {
    const auto a = TimeSharingFeed::requestSent();
    const auto b = TimeSharingFeed::requestSent();
    const auto first = reply(), second = reply();
    // Every observer of one reply hears the same answer, whoever asks first.
    EXPECT_EQ(TimeSharingFeed::answered(first), a);
    EXPECT_EQ(TimeSharingFeed::answered(first), a);
    post(first);
    EXPECT_EQ(TimeSharingFeed::answered(first), a);
    // The feed counts a reply no chart asked about.
    post(second);
    EXPECT_EQ(TimeSharingFeed::answered(second), b);
    EXPECT_EQ(TimeSharingFeed::answered(reply()), 0u);

    // A reply that is no JSON object answers the oldest request, for no chart.
    const auto c = TimeSharingFeed::requestSent();
    const auto d = TimeSharingFeed::requestSent();
    const platform::Notification junk{"RecvFsdata", platform::Value(), nullptr};
    EXPECT_EQ(TimeSharingFeed::answered(junk), 0u);
    post(junk);
    EXPECT_NE(c, d);
    EXPECT_EQ(TimeSharingFeed::answered(reply()), d);
}

TEST_F(TimeSharingFeedTest, AnUnansweredRequestIsGivenUp) {
    (void)TimeSharingFeed::requestSent();
    loop.advance(platform::secondsF(TimeSharingFeed::kReplyWaitSeconds + 1));
    const auto next = TimeSharingFeed::requestSent();
    EXPECT_EQ(TimeSharingFeed::answered(reply()), next);
}

TEST_F(TimeSharingFeedTest, AnEmptyAnswerAnswersItsRequest) {
    const auto a = TimeSharingFeed::requestSent();
    const auto b = TimeSharingFeed::requestSent();
    EXPECT_TRUE(TimeSharingFeed::isWaiting(a));
    post({"EmptyFsdata", platform::Value(), nullptr});
    EXPECT_FALSE(TimeSharingFeed::isWaiting(a));
    EXPECT_TRUE(TimeSharingFeed::isWaiting(b));
    EXPECT_EQ(TimeSharingFeed::answered(reply()), b);
    EXPECT_FALSE(TimeSharingFeed::isWaiting(b));
}

// The pushed points are of the instrument the latest subscription was made for: the last code
// of a type-1 request; a category page or the push switch names none.
TEST_F(TimeSharingFeedTest, PushesAreOfTheLatestSubscription) {
    EXPECT_FALSE(TimeSharingFeed::pushedInstrument());
    LiveTradeDataHelper helper;
    struct Case {
        int32_t type;  // 0: the push switch (10034)
        const char* request;
        std::optional<std::string> pushed;
    };
    const std::string room = "PMUDI,IXNECLA0,PMGT,GSL93S,PMAU,PMAG,DSL0S,ZAUCNY,ZAGCNY,XAU";
    for (const Case& c :
         {Case{1, "PMAG", "PMAG"}, Case{1, room.c_str(), "XAU"}, Case{2, "1,0,20", std::nullopt},
          Case{1, "PMAU", "PMAU"}, Case{1, "", std::nullopt}, Case{1, "XAU,XAG,", "XAG"},
          Case{0, "", std::nullopt}, Case{1, "PMAU,PMAG,PMUDI,IXNECLA0", "IXNECLA0"}}) {
        helper.setRequestString(std::string(c.request));
        if (c.type == 0)
            (void)helper.requestPackage();
        else
            (void)helper.requestPackageWithType(c.type);
        EXPECT_EQ(TimeSharingFeed::pushedInstrument(), c.pushed) << c.type << " " << c.request;
    }
}

}  // namespace
