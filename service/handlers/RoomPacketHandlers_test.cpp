// The stand-in's red packets and gifts over HTTP: a pushed packet is snatched once per user
// until its shares are gone, and gifts spend the giver's wallet.
#include "platform/foundation/Json.h"
#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/HandlerHttpTest_test.h"
#include "service/handlers/Handlers.h"

namespace {

// Drives the room requests over HTTP through the fixture's ask and checks the Code and Data of
// each reply. The first test pushes packets straight into the service, reads their id and password
// back with 32239 and spends them with 32240, while TCP peers supply the users who are in the
// room. The second test sends gifts of money and of props and then reads the wallet. The table
// rows share one service and run in order, so the expected codes depend on the rows before them.
class RoomPacketHandlersTest : public HandlerHttpTest {
  protected:
    std::string snatchJson(const platform::Value& packet, const std::string& user,
                           const std::string& password) {
        // The sendId goes in unquoted, as a JSON number, and the password goes in as a string. The
        // userName is "u" plus the id, which is the "u1" the ranking is later checked for.
        return R"({"roomId":"50001","roomName":"r","userId":")" + user + R"(","userName":"u)" +
               user + R"(","sendId":)" + packet["id"].description() + R"(,"password":")" +
               password + R"("})";
    }
};

// A main-link client identified as `user` that has entered room 50001.
std::unique_ptr<service::testing::TcpPeer> inRoom(service::Service& svc, const std::string& user) {
    using service::testing::clientPacket;
    // The peer comes back only after all the answers have been read, so the server has handled the
    // entry before the caller snatches.
    auto peer = std::make_unique<service::testing::TcpPeer>(svc.ports().main);
    EXPECT_TRUE(peer->send(clientPacket(10001, service::testing::longStringBytes(user))));
    EXPECT_TRUE(
        peer->send(clientPacket(10005, R"({"SendKind":1,"SendCommand":3,"RoomNumber":50001})")));
    // The identify answer and the three answers to entering.
    for (int i = 0; i < 4; ++i) {
        auto head = peer->read(24);
        EXPECT_TRUE(head);
        // EXPECT_TRUE records a failure but carries on, so this break keeps an empty head from
        // being dereferenced below.
        if (!head) break;
        // The byte is made unsigned before it is widened; where char is signed, 0xF0 would
        // otherwise become 0xFFFFFFF0 and spoil the length.
        const auto u = [&](int at) { return uint32_t(uint8_t((*head)[at])); };
        // Bytes 16 to 19 hold a big-endian length that counts 8 bytes of the head already read: a
        // length of 20 leaves 12 to read.
        EXPECT_TRUE(peer->read((u(16) << 24 | u(17) << 16 | u(18) << 8 | u(19)) - 8));
    }
    return peer;
}

TEST_F(RoomPacketHandlersTest, PushedPacketIsSharedOutOncePerUser) {
    EXPECT_EQ(ask("32239", R"({"roomId":"50001"})")["Code"].integerValue(), 0);
    // The count returned is 0, yet the packet is kept, as the next request lists it. It has two
    // shares, 2.5 and 1.
    EXPECT_EQ(service::pushRoomRedPacket(svc, "50001", 0, {2.5, 1}), 0u);  // nobody connected
    auto room = ask("32239", R"({"roomId":"50001"})");
    ASSERT_EQ(room["Code"].integerValue(), 1);
    const platform::Value packet = room["Data"].objectAtIndex(0);
    const std::string password = packet["password"].description();
    EXPECT_EQ(packet["diffSeconds"].integerValue(), 0);

    // Users 1 to 3 are in the room; 4 is connected elsewhere, 5 not at all.
    auto one = inRoom(svc, "1"), two = inRoom(svc, "2"), three = inRoom(svc, "3");
    // This peer identifies itself but sends no 10005, so user 4 is connected without being in the
    // room.
    service::testing::TcpPeer elsewhere(svc.ports().main);
    ASSERT_TRUE(elsewhere.send(
        service::testing::clientPacket(10001, service::testing::longStringBytes("4"))));
    ASSERT_TRUE(elsewhere.readPacket());  // the identify answer
    // The first four rows are refused and must use up no share. User 1 then takes one share and is
    // refused a second, user 2 takes the last, and user 3 finds none left.
    const std::tuple<std::string, std::string, long long> table[] = {
        {"1", "wrong", -4}, {"", password, -4},  {"4", password, -4}, {"5", password, -4},
        {"1", password, 1}, {"1", password, -2}, {"2", password, 1},  {"3", password, -3},
    };
    for (const auto& [user, pass, code] : table)
        EXPECT_EQ(ask("32240", snatchJson(packet, user, pass))["Code"].integerValue(), code)
            << user << " " << pass;
    auto ranking = ask("132246", R"({"sendId":)" + packet["id"].description() + "}");
    ASSERT_EQ(ranking["Data"].count(), 2u);
    EXPECT_EQ(ranking["Data"].objectAtIndex(0)["user_name"].description(), "u1");
    EXPECT_EQ(ranking["Data"].objectAtIndex(0)["money"].doubleValue(), 2.5);
    EXPECT_TRUE(ranking["Data"].objectAtIndex(0)["userId"].isNil());

    // A start 600 seconds away makes even a valid snatch by a user in the room answer -1. The
    // check against 590 allows ten seconds for the test to run.
    service::pushRoomRedPacket(svc, "50001", 600, {1});
    auto later = ask("32239", R"({"roomId":"50001"})")["Data"].objectAtIndex(0);
    EXPECT_GT(later["diffSeconds"].integerValue(), 590);
    EXPECT_EQ(ask("32240", snatchJson(later, "1", later["password"].description()))["Code"]
                  .integerValue(),
              -1);
}

TEST_F(RoomPacketHandlersTest, GiftsSpendTheGiversWallet) {
    auto analysts =
        ask("32218", R"({"OwnerId":2001,"PageIndex":1,"PageSize":999999,"RoomId":"50001"})");
    ASSERT_EQ(analysts["Data"].count(), 4u);
    EXPECT_EQ(analysts["Data"].objectAtIndex(1)["nickname"].description(), "张三");
    // A room not listed offers its own analyst.
    auto own = ask("32218", R"({"OwnerId":2002,"PageIndex":1,"PageSize":10,"RoomId":"50002"})");
    ASSERT_EQ(own["Data"].count(), 1u);
    EXPECT_EQ(own["Data"].objectAtIndex(0)["invitedid"].integerValue(), 2002);

    auto packet = [](const char* user, const char* analyst, const char* money) {
        return std::string(R"({"userId":")") + user + R"(","roomId":"50001","analystId":)" +
               analyst + R"(,"orgId":"11","money":")" + money + R"("})";
    };
    // Only the first row may spend: 68 is left below, which is 80.5 less 12.5.
    const std::tuple<std::string, long long> table[] = {
        {packet("100001", "2101", "12.5"), 1},   {packet("100001", "2101", "0.5"), 2003},
        {packet("100001", "2101", "500"), 2002}, {packet("100001", "9999", "5"), -1},
        {packet("100001", "2101", "5x"), -1},    {packet("424242", "2101", "5"), 1002},
    };
    for (const auto& [json, code] : table)
        EXPECT_EQ(ask("32241", json)["Code"].integerValue(), code) << json;
    EXPECT_EQ(ask("32244", R"({"userId":"100001"})")["Data"]["availBalance"].doubleValue(), 68);

    auto gift = [](const char* prop, const char* receiver) {
        return std::string(R"({"InvestorId":"100001","PropId":)") + prop +
               R"(,"orgId":"11","RoomId":"50001","ReceiveId":)" + receiver + "}";
    };
    // Two pieces of prop 1 are owned, so the third gift of it is short. The refused gift of prop 2
    // must leave that prop in the wallet.
    const std::tuple<std::string, long long> gifts[] = {
        {gift("1", "2101"), 1},    {gift("1", "2102"), 1},  {gift("1", "2101"), 2001},
        {gift("3", "2101"), 2001}, {gift("2", "9999"), -1},
    };
    for (const auto& [json, code] : gifts)
        EXPECT_EQ(ask("32250", json)["Code"].integerValue(), code) << json;
    auto props = ask("32249", R"({"InvestorId":"100001","orgId":0})");
    ASSERT_EQ(props["Data"].count(), 1u);  // the flowers are all given
    EXPECT_EQ(props["Data"].objectAtIndex(0)["name"].description(), "掌声");
}

}  // namespace
