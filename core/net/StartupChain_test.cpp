// The start-up chain and the request manager against the local service stand-in,
// over real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "core/net/CommonObject.h"
#include "core/net/InitDataClass.h"
#include "core/net/NetReport.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/net/UtilsPacket.h"
#include "core/store/SaveRoom.h"
#include "core/ui/NetReportThroughAlert.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/testing/UiTestScope.h"
#include "service/Service.h"

namespace {

// Real sockets, but timers on the loop move by advance(), so the tests pass limits of 15 and 30
// seconds without waiting that long.
class StandInTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override {
        // The chain reports through the alert, as the application wires it at launch.
        reportNetworkThroughAlert();
        ASSERT_TRUE(svc.start().ok());
        // Comes after start(), as the endpoint is taken from the running service, and before a
        // test sends its first request.
        RequestManage::setEndpointURL(svc.endpoint());
    }
    void TearDown() override {
        // The shared report object outlives the test, so it goes back to its default state; SetUp
        // wires the alert again for the next one. The links and the HTTP client are dropped before
        // the service stops, so that none of them is left to react to its going.
        NetReport::shared() = NetReport{};
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
    }
    platform::RunLoop& loop() { return scope.loop().loop(); }
    // The time-out toasts on screen: the chain's own time-out and the loading indicator's
    // limit fall due together, and the user is told once.
    size_t timeOutToasts() {
        return scope.ui()
            .findAll([](platform::View& v) { return v.displayText() == "数据请求超时"; })
            .size();
    }
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        for (const auto& r : svc.recorder().requests()) out.push_back(r.code);
        return out;
    }
    // Gives the parameters of the first request with this code, or an empty string when none came;
    // a repeated code hides its later requests.
    std::string jsonOf(const std::string& code) {
        for (const auto& r : svc.recorder().requests()) {
            if (r.code == code) return r.json;
        }
        return {};
    }
};

TEST_F(StandInTest, RequestCarriesItsParametersAsCompactJson) {
    bool done = false;
    auto params =
        platform::Dictionary::make({{"OwnerId", "u1"}, {"PageSize", "999999"}, {"PageIndex", "1"}});
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "32234", [&](const platform::Value&) { done = true; },
        nullptr);
    ASSERT_TRUE(loop().runUntil([&] { return done; }));
    ASSERT_EQ(codes(), std::vector<std::string>{"32234"});
    // Pins the keys in the order they were given to make(), with no spaces, and numbers given as
    // text staying quoted.
    EXPECT_EQ(jsonOf("32234"), "{\"OwnerId\":\"u1\",\"PageSize\":\"999999\",\"PageIndex\":\"1\"}");
}

TEST_F(StandInTest, RepliesReachTheRightBlock) {
    svc.setCannedReply("1", "[{\"a\":1},{\"b\":2}]");
    // The HTTP status 500 is no transport error: a reply did come, so the failed block stays
    // silent and the text is dropped for not being JSON. "3" is valid JSON but neither an object
    // nor an array, and ends the same way.
    svc.setCannedReply("2", "not json", 500);
    svc.setCannedReply("3", "42");
    std::vector<std::pair<std::string, platform::Value>> finished;
    int failed = 0;
    std::vector<std::string> completed;  // the complete block runs for every reply, last
    for (const char* code : {"1", "2", "3"}) {
        // Each block captures its own copy of the code, because the blocks run after this loop has
        // ended.
        std::string c = code;
        RequestManage::requestWithParams(
            platform::Dictionary::make(), RequestManage::endpointURL(), c,
            [&finished, c](const platform::Value& v) { finished.emplace_back(c, v); },
            [&failed](const platform::Status&) { ++failed; },
            [&completed, &finished, c] {
                // True only if the finish block of this same request ran before its complete
                // block, which is the order callers rely on when they hide an indicator last.
                const bool afterFinish = !finished.empty() && finished.back().first == c;
                completed.push_back(c + (afterFinish ? " after finish" : ""));
            });
    }
    ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(failed, 0);
    // The three exchanges may end in any order, so the list is sorted before it is compared.
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed, (std::vector<std::string>{"1 after finish", "2", "3"}));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].first, "1");
    ASSERT_TRUE(finished[0].second.isList());
    EXPECT_EQ(finished[0].second.count(), 2u);
    EXPECT_TRUE(finished[0].second.objectAtIndex(0).isDict());
    // The reply's containers are mutable.
    finished[0].second.asList()->objectAtIndex(0).asDict()->setObject(3, "c");
    EXPECT_EQ(finished[0].second.objectAtIndex(0)["c"].intValue(), 3);
}

// The exchange under the blocks: every outcome is a value, and a request may turn the reply's
// text before it is parsed (a raw line break inside a text is no JSON as it came).
TEST_F(StandInTest, SendHandsEveryOutcomeAsAResult) {
    svc.setCannedReply("1", "{\"Data\":\"a\nb\"}");
    svc.setCannedReply("2", "not json", 500);
    svc.setCannedReply("3", "{\"Data\":\"a\nb\"}");
    auto escapeLineFeeds = [](std::string& body) {
        // Each line feed becomes two characters, and `at` moves past both. In a text "a", line
        // feed, "b", the feed is found at 1 and the search resumes at 3, on the "b". This suits a
        // reply with line feeds inside its texts only: one between two JSON tokens would become
        // invalid.
        for (size_t at = 0; (at = body.find('\n', at)) != std::string::npos; at += 2)
            body.replace(at, 1, "\\n");
    };
    std::map<std::string, platform::Result<platform::Value>> outcomes;
    auto keep = [&outcomes](std::string code) {
        // `code` is captured by value since keep() has returned long before the reply comes;
        // `outcomes` is by reference and must live until the waiting below is over.
        return [&outcomes, code](platform::Result<platform::Value> r) {
            outcomes.emplace(code, std::move(r));
        };
    };
    // The empty address in the options means the current endpoint; only this request has its text
    // turned, so "3" gets the same reply and fails to parse.
    RequestManage::send("1", platform::Dictionary::make(), keep("1"), {{}, escapeLineFeeds});
    RequestManage::send("2", platform::Dictionary::make(), keep("2"));
    RequestManage::send("3", platform::Dictionary::make(), keep("3"));
    auto bytes = platform::Dictionary::make({{"b", platform::Value(platform::Bytes{1, 2})}});
    // Refused before anything is sent, yet its failure comes through the same callback, so the
    // wait below counts four outcomes for three requests.
    RequestManage::send("4", bytes, keep("4"));
    ASSERT_TRUE(loop().runUntil([&] { return outcomes.size() == 4; }));
    ASSERT_TRUE(outcomes.at("1").isOk());
    EXPECT_EQ(outcomes.at("1").value()["Data"].string(), "a\nb");
    EXPECT_EQ(outcomes.at("2").error().code(), RequestManage::kErrorNotJson);
    EXPECT_EQ(outcomes.at("3").error().code(), RequestManage::kErrorNotJson);
    EXPECT_EQ(outcomes.at("4").error().code(), RequestManage::kErrorParameters);
    EXPECT_EQ(codes().size(), 3u);  // parameters JSON cannot carry are not sent
    // With the service gone nothing accepts the next connection, which gives a transport error
    // instead of a reply that cannot be read.
    svc.stop();
    std::optional<platform::Result<platform::Value>> stopped;
    RequestManage::send("5", platform::Dictionary::make(),
                        [&](platform::Result<platform::Value> r) { stopped = std::move(r); });
    ASSERT_TRUE(loop().runUntil([&] { return stopped.has_value(); }));
    EXPECT_EQ(stopped->error().code(), platform::HttpClient::kErrorNoConnection);
}

TEST_F(StandInTest, SilentServerTimesOutAfter15Seconds) {
    svc.setHttpSilent(true);
    std::optional<platform::Status> error;
    bool completed = false;
    // The finish block may be null. The complete block stores whether the error was already there,
    // so `completed` is true only if the failed block ran first.
    RequestManage::requestWithParams(
        platform::Dictionary::make(), RequestManage::endpointURL(), "90385", nullptr,
        [&](const platform::Status& s) { error = s; }, [&] { completed = error.has_value(); });
    // The request must have reached the service before the clock is moved; the two steps of 14 and
    // 1 seconds then show that the limit is neither early nor late.
    ASSERT_TRUE(svc.recorder().waitForRequests(1));
    scope.loop().advance(std::chrono::seconds(14));
    EXPECT_FALSE(error);
    scope.loop().advance(std::chrono::seconds(1));
    ASSERT_TRUE(error);
    EXPECT_TRUE(completed);
    EXPECT_EQ(error->code(), platform::HttpClient::kErrorTimedOut);
}

TEST_F(StandInTest, FirstStartRunsTheWholeChain) {
    bool finished = false;
    // Registered before the chain starts, so the notification cannot be missed.
    platform::NotificationCenter::defaultCenter().addObserver(
        "finishLoading", [&](const platform::Notification&) { finished = true; });
    auto chain = InitDataClass::create();
    chain->getUserHost();
    EXPECT_TRUE(scope.ui().exists("请稍等..."));
    // The chain's last requests run side by side: "finishLoading" (the quote kinds'
    // reply) may come before the stand-in has even read the rooms request, so the wait
    // is for every exchange to be over as well.
    ASSERT_TRUE(loop().runUntil([&] {
        // One open connection on each link, and the two packets on the main link that are read by
        // index further down.
        return finished && RequestManage::requestsInFlight() == 0 &&
               svc.recorder().openConnections(service::Link::kMain).size() == 1 &&
               svc.recorder().openConnections(service::Link::kSecond).size() == 1 &&
               svc.recorder().packets(service::Link::kMain).size() >= 2;
    }));
    auto& d = platform::UserDefaults::standardUserDefaults();
    // The test never sets these ports: the service chose them, and the chain must have learnt and
    // stored them for the links to connect.
    EXPECT_EQ(d.stringForKey("TCP_KLINE_PORT"), std::to_string(svc.ports().main));
    EXPECT_EQ(d.stringForKey("TCP_MESSAGE_PORT"), std::to_string(svc.ports().second));
    const std::string guest = d.objectForKey("TempUserId").description();
    EXPECT_FALSE(guest.empty());

    const auto requests = codes();
    ASSERT_GE(requests.size(), 4u);
    // Only the first two requests have a fixed place. The later ones run side by side, so they are
    // counted instead of being looked up by position.
    EXPECT_EQ(requests[0], "90385");
    EXPECT_EQ(requests[1], "10014");
    // No user id is stored on a first start, so the followed analysts are not asked for.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "150060"), 0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "32234"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "150624"), 1);
    auto rooms = platform::Json::parse(jsonOf("32234"));
    ASSERT_TRUE(rooms.isOk());
    // The guest id stored during the chain is the one the rooms request must carry, which shows
    // that the request waited for it.
    EXPECT_EQ(rooms.value()["OwnerId"].description(), guest);

    // Identify with the guest id, then the heartbeat; nothing is written on the second link.
    const auto packets = svc.recorder().packets(service::Link::kMain);
    EXPECT_EQ(packets[0].packet.type, 10001);
    EXPECT_EQ(packets[0].packet.body, platform::toString(Utils::longStringToBytes(guest)));
    EXPECT_EQ(packets[1].packet.command, 2);
    EXPECT_TRUE(svc.recorder().packets(service::Link::kSecond).empty());
    EXPECT_FALSE(scope.ui().exists("请稍等..."));
    // Goes past the chain's 30 second limit: a finished chain must have stopped its time-out, or
    // the toast would appear now.
    scope.loop().advance(std::chrono::seconds(31));
    EXPECT_FALSE(scope.ui().exists("数据请求超时"));
}

TEST_F(StandInTest, LoggedInUserLoadsFollowedAnalystsAndNoGuestIdentity) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    // Both ids are stored, so the OwnerId checks below show that the user id is preferred to the
    // guest id.
    d.setObject(platform::Value("g1"), "TempUserId");
    d.setObject(platform::Value("1001"), "UserId");
    bool finished = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        "finishLoading", [&](const platform::Notification&) { finished = true; });
    // The test keeps no handle to the chain, which has to reach its end without one.
    InitDataClass::create()->getUserHost();
    ASSERT_TRUE(loop().runUntil([&] {
        auto c = codes();
        // "finishLoading" may come before the request for the analysts has been read, so that
        // request is waited for by itself.
        return finished && std::count(c.begin(), c.end(), "150060") == 1 &&
               RequestManage::requestsInFlight() == 0;
    }));
    const auto requests = codes();
    EXPECT_EQ(requests[0], "90385");
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "10014"), 0);
    auto liked = platform::Json::parse(jsonOf("150060"));
    ASSERT_TRUE(liked.isOk());
    EXPECT_EQ(liked.value()["OwnerId"].string(), "1001");
    EXPECT_EQ(liked.value()["PageSize"].string(), "2000000");
    auto rooms = platform::Json::parse(jsonOf("32234"));
    EXPECT_EQ(rooms.value()["OwnerId"].string(), "1001");
}

TEST_F(StandInTest, SilentServiceShowsTheTimeOutAfter30Seconds) {
    svc.setHttpSilent(true);
    auto chain = InitDataClass::create();
    chain->getUserHost();
    ASSERT_TRUE(svc.recorder().waitForRequests(1));
    // The HTTP time-out of 15 seconds falls within this step and must not show the toast; the
    // chain's own limit does so at 30.
    scope.loop().advance(std::chrono::seconds(29));
    EXPECT_FALSE(scope.ui().exists("数据请求超时"));
    scope.loop().advance(std::chrono::seconds(1));
    EXPECT_EQ(timeOutToasts(), 1u);
    EXPECT_FALSE(scope.ui().exists("请稍等..."));
    // A moment later there is still a single toast, so a second timer has not added its own.
    scope.loop().advance(std::chrono::seconds(1));
    EXPECT_EQ(timeOutToasts(), 1u);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
}

TEST_F(StandInTest, SecondRunStopsTheFirstRunsTimeOut) {
    // Without the reply for the quote kinds the chain cannot end, so only its time-out can.
    svc.setCodeSilent("150624", true);
    auto chain = InitDataClass::create();
    chain->getUserHost();
    scope.loop().advance(std::chrono::seconds(20));
    chain->getUserHost();
    // The clock now stands at 20 + 11 = 31 seconds. The first run would have timed out at 30, so
    // the second start must have cancelled it. The next step leads to 50, which is 30 seconds
    // after the second start, and brings exactly one toast.
    scope.loop().advance(std::chrono::seconds(11));
    EXPECT_FALSE(scope.ui().exists("数据请求超时"));
    scope.loop().advance(std::chrono::seconds(19));
    EXPECT_EQ(timeOutToasts(), 1u);
}

TEST_F(StandInTest, QuoteKindsAsAnArrayEndTheChainWithoutStoringOrPosting) {
    // Valid JSON that reaches the finish block, but an array where the chain needs an object: the
    // indicator must go, while nothing is stored or posted.
    svc.setCannedReply("150624", "[{\"code\":\"1\"}]");
    bool finished = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        "finishLoading", [&](const platform::Notification&) { finished = true; });
    auto chain = InitDataClass::create();
    chain->getUserHost();
    // The wait is on the request and its exchange, since the notification is expected never to
    // come.
    ASSERT_TRUE(loop().runUntil([&] {
        auto c = codes();
        return std::count(c.begin(), c.end(), "150624") == 1 &&
               RequestManage::requestsInFlight() == 0;
    }));
    // Lets blocks still queued run first; otherwise the checks for things that did not happen
    // could pass too early.
    loop().runUntilIdle();
    EXPECT_FALSE(finished);
    EXPECT_FALSE(SaveRoom::getKindNames());
    EXPECT_FALSE(scope.ui().exists("请稍等..."));
    scope.loop().advance(std::chrono::seconds(31));
    EXPECT_FALSE(scope.ui().exists("数据请求超时"));
}

}  // namespace
