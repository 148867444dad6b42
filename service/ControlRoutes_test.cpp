// The control interface over HTTP, against an in-process stand-in.
#include "service/ControlRoutes.h"

#include <gtest/gtest.h>

#include "service/Hex.h"
#include "service/Service.h"
#include "service/TestPeer_test.h"

namespace service {
namespace {

using testing::clientPacket;
using testing::longStringBytes;
using testing::postRequest;
using testing::TcpPeer;

// The fixture is built anew for each test, so every test has its own service with its own ports,
// recorded packets and silences, and nothing set through the control routes carries over.
class ControlRoutesTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the ports
    // that svc reports.
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // Posts a control body and hands back the parsed reply. The reply must be JSON whatever the
    // status, so a test expecting 400 also checks that the error body parses.
    JsonDoc call(const char* path, const std::string& body, int expectedStatus = 200) {
        httplib::Client client("127.0.0.1", svc.ports().http);
        auto res = client.Post(path, body, "application/json");
        JsonDoc doc;
        EXPECT_TRUE(res) << path;
        // Without a response there is nothing to dereference; the caller gets the null document
        // and the failure is already noted.
        if (!res) return doc;
        EXPECT_EQ(res->status, expectedStatus) << path << " " << res->body;
        EXPECT_TRUE(parseJson(res->body, doc)) << res->body;
        return doc;
    }

    JsonDoc get(const std::string& path) {
        httplib::Client client("127.0.0.1", svc.ports().http);
        auto res = client.Get(path.c_str());
        JsonDoc doc;
        EXPECT_TRUE(res && res->status == 200) << path;
        if (res) {
            EXPECT_TRUE(parseJson(res->body, doc));
        }
        return doc;
    }

    Service svc;
};

TEST_F(ControlRoutesTest, PushRawAndCloseReachTheClient) {
    TcpPeer peer(svc.ports().main);
    // The client's connect can finish before the service has registered the connection, and a push
    // sent in that gap would count no receiver.
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kMain, 1));
    JsonDoc sent = call("/control/push", R"({"link":"main","type":10015,"body":"快讯"})");
    EXPECT_EQ(intOf(member(sent, "sent")), 1);
    // A header of 24 bytes, then two characters of three UTF-8 bytes each.
    auto packet = peer.read(24 + 6);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->substr(24), "快讯");
    EXPECT_EQ(packet->substr(20, 2), "\x27\x1F");  // 10015

    // An explicit session of 0 replaces the default of 1, which shows as four zero bytes at offset
    // 5.
    call("/control/push", R"({"link":"main","type":30002,"bodyHex":"00ff","session":0})");
    packet = peer.read(26);
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->substr(5, 4), std::string(4, '\0'));
    // The length is given because the literal starts with a zero byte and would otherwise end
    // there.
    EXPECT_EQ(packet->substr(24), std::string("\x00\xff", 2));

    // Raw bytes travel without a packet header, so the client reads just these two.
    call("/control/raw", R"({"link":"main","hex":"CAFE"})");
    EXPECT_EQ(*peer.read(2), "\xCA\xFE");

    JsonDoc closed = call("/control/close", R"({"link":"main"})");
    EXPECT_EQ(intOf(member(closed, "closed")), 1);
    EXPECT_TRUE(peer.closedByPeer());
}

TEST_F(ControlRoutesTest, ReportsWhatWasReceived) {
    TcpPeer peer(svc.ports().main);
    ASSERT_TRUE(peer.send(clientPacket(10001, longStringBytes("100001"))));
    ASSERT_TRUE(peer.readPacket());  // the identify answer
    JsonDoc reply;
    ASSERT_TRUE(postRequest(svc.ports().http, "150624", R"({"edittime":"0"})", reply));

    JsonDoc received = get("/control/received?link=main");
    const Json& packets = member(received, "packets");
    // The identify answer went out on the same connection but is not counted: the list holds
    // received packets.
    ASSERT_EQ(packets.Size(), 1u);
    EXPECT_EQ(intOf(member(packets[0], "type")), 10001);
    EXPECT_EQ(textOf(member(packets[0], "bodyHex")), toHex(longStringBytes("100001")));
    JsonDoc connections = get("/control/connections?link=main");
    EXPECT_EQ(textOf(member(member(connections, "connections")[0], "identity")), "100001");
    JsonDoc requests = get("/control/requests");
    ASSERT_EQ(member(requests, "requests").Size(), 1u);
    EXPECT_EQ(textOf(member(member(requests, "requests")[0], "code")), "150624");
    JsonDoc ports = get("/control/ports");
    EXPECT_EQ(intOf(member(ports, "main")), svc.ports().main);

    call("/control/clear", "");
    EXPECT_EQ(member(get("/control/received?link=main"), "packets").Size(), 0u);
    EXPECT_EQ(member(get("/control/requests"), "requests").Size(), 0u);
}

TEST_F(ControlRoutesTest, SilenceAndCannedReplies) {
    call("/control/silence", R"({"code":"90385"})");
    JsonDoc reply;
    EXPECT_FALSE(postRequest(svc.ports().http, "90385", "{}", reply, 200));
    // The silence is lifted first, since the canned reply is only seen if the code is answered
    // again.
    call("/control/silence", R"({"code":"90385","silent":false})");
    call("/control/reply", R"({"code":"90385","body":"{\"Code\":7,\"Des\":\"维护中\"}"})");
    ASSERT_TRUE(postRequest(svc.ports().http, "90385", "{}", reply));
    EXPECT_EQ(intOf(member(reply, "Code")), 7);
    call("/control/reply", R"({"code":"90385","remove":true})");
    ASSERT_TRUE(postRequest(svc.ports().http, "90385", "{}", reply));
    // Code 0 instead of 7 shows that the canned reply is gone and the ordinary answer is back.
    EXPECT_EQ(intOf(member(reply, "Code")), 0);

    call("/control/silence", R"({"main":true})");
    EXPECT_TRUE(svc.linkSilent(Link::kMain));
    EXPECT_FALSE(svc.linkSilent(Link::kSecond));
}

// The bodies are, in turn, an unknown link, digits that are not hex (with no type either), an
// array in place of an object, and a reply without its code.
TEST_F(ControlRoutesTest, RejectsBadBodies) {
    call("/control/push", R"({"link":"third","type":1})", 400);
    call("/control/push", R"({"link":"main","bodyHex":"zz"})", 400);
    call("/control/raw", "[1]", 400);
    call("/control/reply", "{}", 400);
}

}  // namespace
}  // namespace service
