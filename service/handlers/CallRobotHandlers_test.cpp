// The call robot's calls as each user may see them: the pushed call (10038) over real main-link
// connections and the history (90365) over HTTP, by the seed data's access and after a user is
// entitled.
#include <memory>

#include "platform/foundation/Json.h"
#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/HandlerHttpTest_test.h"
#include "service/handlers/Handlers.h"

namespace {

using service::testing::TcpPeer;

class CallRobotHandlersTest : public HandlerHttpTest {
  protected:
    // A main-link client that announced `user`; the answer read, so the identity is taken.
    std::unique_ptr<TcpPeer> identified(const std::string& user) {
        auto peer = std::make_unique<TcpPeer>(svc.ports().main);
        EXPECT_TRUE(peer->send(
            service::testing::clientPacket(10001, service::testing::longStringBytes(user))));
        EXPECT_TRUE(peer->readPacket());
        return peer;
    }
    // The next pushed call a client reads, as a value (none when it is no 10038).
    static platform::Value pushedCall(TcpPeer& peer) {
        auto packet = peer.readPacket();
        if (!packet) return {};
        const int type = uint8_t((*packet)[20]) << 8 | uint8_t((*packet)[21]);
        if (type != 10038) return {};
        auto v = platform::Json::parse(packet->substr(24));
        return v ? v.value() : platform::Value();
    }
    size_t historyRows(const std::string& user) {
        auto reply = ask("90365", R"({"PageIndex":1,"PageSize":20,"roomId":"50005","robotId":"12",)"
                                  R"("workingMode":0,"uId":")" +
                                      user + R"("})");
        EXPECT_TRUE(reply["Data"].isList()) << user;
        return reply["Data"].count();
    }
};

TEST_F(CallRobotHandlersTest, EachConnectionGetsTheCallsItsUserMaySee) {
    auto entitled = identified("100001");
    auto agency = identified("100002");
    auto guest = identified("900001");
    auto stranger = identified("123456");
    TcpPeer anonymous(svc.ports().main);  // connected, never identified
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(service::Link::kMain, 5));

    // The round of seed calls: a sell call, a buy call, a call without entry and stop.
    const struct {
        int status;
        const char* name;
    } round[] = {{0, "美原油"}, {0, "现货黄金"}, {3, "现货白银"}, {0, "美原油"}};
    for (const auto& call : round) {
        ASSERT_EQ(service::pushCallPiece(svc), 5u);
        const platform::Value full = pushedCall(*entitled);
        EXPECT_EQ(full["status"].integerValue(), call.status);
        EXPECT_EQ(full["name"].string(), call.name);
        EXPECT_TRUE(full["average"].isNumber());
        // The others learn that there was a call and nothing of it.
        const std::pair<TcpPeer*, int> notices[] = {
            {agency.get(), 2}, {guest.get(), 1}, {stranger.get(), 1}, {&anonymous, 1}};
        for (const auto& [peer, status] : notices) {
            const platform::Value notice = pushedCall(*peer);
            ASSERT_TRUE(notice.isDict());
            EXPECT_EQ(notice.count(), 1u) << notice.description();
            EXPECT_EQ(notice["status"].integerValue(), status);
        }
    }

    // A guest who is given access gets the next call in full.
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        service::entitleToCalls(svc.state(), "900001");
    }
    ASSERT_EQ(service::pushCallPiece(svc), 5u);
    EXPECT_EQ(pushedCall(*entitled)["name"].string(), "现货黄金");
    EXPECT_EQ(pushedCall(*guest)["name"].string(), "现货黄金");
    EXPECT_EQ(pushedCall(*agency).count(), 1u);
}

TEST_F(CallRobotHandlersTest, HistoryOnlyForUsersWhoMaySeeTheCalls) {
    EXPECT_EQ(historyRows("100001"), 20u);
    for (const char* user : {"100002", "900001", "123456", ""}) EXPECT_EQ(historyRows(user), 0u);
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        service::entitleToCalls(svc.state(), "900001");
        service::entitleToCalls(svc.state(), "900001");
    }
    EXPECT_EQ(historyRows("900001"), 20u);
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        EXPECT_EQ(service::callNoticeFor(svc.state(), "900001"), 0);
        EXPECT_EQ(service::member(service::member(svc.state().data("roommarket"), "callAccess"),
                                  "entitled")
                      .Size(),
                  2u);
    }
}

TEST_F(CallRobotHandlersTest, WithoutAccessDataEveryoneGetsTheChargeNotice) {
    std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
    svc.state().data("roommarket").SetObject();
    EXPECT_EQ(service::callNoticeFor(svc.state(), "100001"), 1);
    service::entitleToCalls(svc.state(), "100001");
    EXPECT_EQ(service::callNoticeFor(svc.state(), "100001"), 0);
    EXPECT_EQ(service::callNoticeFor(svc.state(), "100002"), 1);
}

}  // namespace
