// Whose time-sharing replies and pushed points are: replies answer the requests in the order
// they were sent, a lost one is given up, and pushes are the single-instrument
// subscription's.
#include "market/data/TimeSharingFeed.h"

#include <gtest/gtest.h>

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

TEST_F(TimeSharingFeedTest, PushesAreTheSingleInstrumentSubscriptions) {
    EXPECT_FALSE(TimeSharingFeed::pushedInstrument());
    LiveTradeDataHelper helper;
    struct Case {
        int32_t type;
        const char* request;
        const char* pushed;
    };
    for (const Case c : {Case{1, "PMAG", "PMAG"}, Case{1, "XAU,XAG,PMAU", "PMAG"},
                         Case{2, "1,0,20", "PMAG"}, Case{1, "", "PMAG"}, Case{1, "PMAU", "PMAU"}}) {
        helper.setRequestString(std::string(c.request));
        (void)helper.requestPackageWithType(c.type);
        EXPECT_EQ(TimeSharingFeed::pushedInstrument(), c.pushed) << c.type << " " << c.request;
    }
}

}  // namespace
