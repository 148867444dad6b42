// The two links against the stand-in stopped for 7 s and started again on the same ports, over
// real sockets: they come back by themselves within 10 s of the service, and what the client
// had is restored: its identity, the room it was in, its quote subscription and its fetch of
// kept messages (a message kept during the outage is stored without a user's action). Waits
// run on the loop's virtual clock; the socket work between them is real.
#include <gtest/gtest.h>

#include <random>

#include "core/net/CommonObject.h"
#include "core/net/TcpObject.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace {

class LinkOutageTest : public ::testing::Test {
  protected:
    platform::TestLoop testLoop;
    platform::TestDataDir dataDir;
    service::Service svc;

    // Ports below the system's range for outgoing connections, so that none of the client's
    // own connections (nor one to itself while nothing listens) can hold one of them while the
    // service is away and keep it from coming back.
    void SetUp() override {
        std::mt19937 pick(std::random_device{}());
        std::uniform_int_distribution<int> base(20000, 32000 - 4);
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int first = base(pick);
            const service::Service::Options options{.httpPort = first,
                                                    .mainPort = first + 1,
                                                    .secondPort = first + 2,
                                                    .audioPort = first + 3};
            if (svc.start(options).ok()) return;
            svc.stop();
        }
        FAIL() << "no four free ports for the stand-in";
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        wines_model::resetForTesting();
        svc.stop();
    }
    platform::RunLoop& loop() { return testLoop.loop(); }
    // Moves virtual time in steps of 100 ms while the links only wait for their next attempt,
    // until `done` or `limit` has passed; an attempt under way, and the exchanges once both
    // links are up, take their real time (virtual time stands still meanwhile). The virtual
    // time it took.
    platform::Duration advanceUntil(const std::function<bool()>& done, platform::Duration limit) {
        auto attemptUnderWay = [] {
            return (CommonObject::connected() &&
                    CommonObject::linkState() != CommonObject::LinkState::Connected) ||
                   (TcpObject::connected() && TcpObject::reconnecting());
        };
        auto bothUp = [] {
            return CommonObject::linkState() == CommonObject::LinkState::Connected &&
                   TcpObject::connected() && !TcpObject::reconnecting();
        };
        platform::Duration passed{};
        while (!done() && passed < limit) {
            if (bothUp()) {
                (void)loop().runUntil(done);
                break;
            }
            if (attemptUnderWay()) {
                (void)loop().runUntil([&] { return done() || !attemptUnderWay(); });
                continue;
            }
            testLoop.advance(std::chrono::milliseconds(100));
            passed += std::chrono::milliseconds(100);
        }
        return passed;
    }
    bool identified() {
        for (const auto& c : svc.recorder().openConnections(service::Link::kMain))
            if (c.identity == "100002") return true;
        return false;
    }
    bool inRoom() {
        std::lock_guard lock(svc.state().mutex());
        return service::identityInRoom(svc, "100002", 50001);
    }
    size_t storedMessages() {
        return wines_model::shareObject()->getPrivateOnePerson("88", std::string("100002")).size();
    }
};

TEST_F(LinkOutageTest, LinksComeBackAndRestoreWhatTheyHad) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(platform::Value("100002"), "UserId");
    d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
    d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
    d.setObject(platform::Value("127.0.0.1"), "TCP_MESSAGE_HOST");
    d.setObject(platform::Value(std::to_string(svc.ports().second)), "TCP_MESSAGE_PORT");
    auto link = CommonObject::sharedInstance();
    link->initTcp();
    TcpObject::sharedInstance()->initOtherTcp();
    // In a room, subscribed to a quote, and a chat has fetched its kept messages.
    link->postData(Utils::packageWithBody(
        platform::toBytes(R"({"SendKind":"1","SendCommand":"3","RoomNumber":"50001","Json":"{}"})"),
        10005, 1));
    platform::Bytes quote = {0, 0, 0, 1};
    const auto code = Utils::shortStringToBytes("XAU");
    quote.insert(quote.end(), code.begin(), code.end());
    link->postData(Utils::packageWithBody(quote, 10035, 0));
    link->postData(Utils::packageWithBody(Utils::longStringToBytes("100002"), 10012, 1));
    ASSERT_TRUE(loop().runUntil([&] {
        return identified() && inRoom() && TcpObject::connected() &&
               svc.recorder().openConnections(service::Link::kSecond).size() == 1;
    }));

    const service::Service::Options options{.httpPort = svc.ports().http,
                                            .mainPort = svc.ports().main,
                                            .secondPort = svc.ports().second,
                                            .audioPort = svc.ports().audio};
    int stateChanges = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        CommonObject::kLinkStateNotification,
        [&](const platform::Notification&) { ++stateChanges; });
    svc.stop();
    ASSERT_TRUE(loop().runUntil([] {
        return CommonObject::linkState() == CommonObject::LinkState::Reconnecting &&
               TcpObject::reconnecting();
    }));
    // Seven seconds away: the attempts fail and go on.
    (void)advanceUntil([] { return false; }, std::chrono::seconds(7));
    EXPECT_FALSE(CommonObject::connected() &&
                 CommonObject::linkState() == CommonObject::LinkState::Connected);

    ASSERT_TRUE(svc.start(options).ok());
    // A message for the user, kept while it is away.
    const std::string json =
        R"({"AddTime":1700000000000,"Content":"while away","RoomId":88,"UsersId":100001})";
    EXPECT_EQ(service::deliverToUser(svc, "100002", 10013,
                                     service::chatMessageBody("100001", "100002", json)),
              0u);
    const auto back = advanceUntil(
        [&] {
            return CommonObject::linkState() == CommonObject::LinkState::Connected &&
                   TcpObject::connected() && !TcpObject::reconnecting() && identified() &&
                   inRoom() && storedMessages() == 1 &&
                   svc.recorder().openConnections(service::Link::kSecond).size() == 1;
        },
        std::chrono::seconds(10));
    EXPECT_LT(back, std::chrono::seconds(10));
    EXPECT_EQ(storedMessages(), 1u);
    EXPECT_EQ(stateChanges, 2);  // lost, back

    // Quotes flow again on the restored subscription.
    bool quoted = false;
    auto quotes = platform::NotificationCenter::defaultCenter().addObserver(
        "QUOTELISTSDATA", [&](const platform::Notification&) { quoted = true; });
    ASSERT_TRUE(loop().runUntil([&] {
        std::lock_guard lock(svc.state().mutex());
        (void)service::pushQuoteRound(svc);
        return quoted;
    }));
    platform::NotificationCenter::defaultCenter().removeObserver(quotes);
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

// A thousand messages kept for the user while the app was away, fetched, and the app killed
// before storing what it read (that is gone with it): after the restart the
// next fetch brings what was not acknowledged, and every message is stored and announced once.
TEST_F(LinkOutageTest, NothingIsLostAcrossAQuitWhileStoring) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(platform::Value("100002"), "UserId");
    d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
    d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
    constexpr int kCount = 1000;
    for (int i = 0; i < kCount; ++i) {
        const std::string json = R"({"AddTime":)" + std::to_string(1700000000000LL + i) +
                                 R"(,"Content":"message )" + std::to_string(i) +
                                 R"(","RoomId":88,"UsersId":100001})";
        (void)service::deliverToUser(svc, "100002", 10013,
                                     service::chatMessageBody("100001", "100002", json));
    }
    size_t announced = 0;
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        "RecvMessage", [&](const platform::Notification&) { ++announced; });
    auto fetchOnce = [&] {
        auto link = CommonObject::sharedInstance();
        link->initTcp();
        ASSERT_TRUE(loop().runUntil([&] { return identified(); }));
        link->postData(Utils::packageWithBody(Utils::longStringToBytes("100002"), 10012, 1));
    };
    fetchOnce();
    // Killed with messages read and not stored yet: this run stores and acknowledges no more.
    ASSERT_TRUE(
        loop().runUntil([] { return CommonObject::sharedInstance()->waitingMessages() > 0; }));
    CommonObject::resetForTesting();
    ASSERT_LT(storedMessages(), size_t(kCount));
    ASSERT_TRUE(loop().runUntil(
        [&] { return svc.recorder().openConnections(service::Link::kMain).empty(); }));

    fetchOnce();
    ASSERT_TRUE(loop().runUntil([&] { return svc.messages().keptFor("100002") == 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(storedMessages(), size_t(kCount));
    EXPECT_EQ(announced, size_t(kCount));
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

}  // namespace
