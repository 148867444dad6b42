// The stand-in over real sockets, driven by the small peer of TestPeer_test.h.
#include "service/Service.h"

#include <gtest/gtest.h>
#include <netinet/tcp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "service/TestPeer_test.h"

namespace service {
namespace {

using testing::clientPacket;
using testing::kHeartbeat;
using testing::longStringBytes;
using testing::postRequest;
using testing::TcpPeer;

// Each test gets a new service on free ports with freshly loaded seed data; destroying the fixture
// stops it.
class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    JsonDoc request(const std::string& code, const std::string& json) {
        JsonDoc reply;
        // A failed request marks the test but does not end it, so the caller goes on with whatever
        // `reply` holds.
        EXPECT_TRUE(postRequest(svc.ports().http, code, json, reply)) << code;
        return reply;
    }

    Service svc;
};

TEST_F(ServiceTest, AddressListHandsOutItsOwnLinksAndPages) {
    JsonDoc reply = request("90385", R"({"IsFormal":"true"})");
    ASSERT_EQ(intOf(member(reply, "Code")), 0);
    std::map<std::string, std::string> values;
    for (const auto& row : member(reply, "Data").GetArray()) {
        values[textOf(member(row, "Key"))] = textOf(member(row, "Value"));
    }
    const auto p = svc.ports();
    EXPECT_EQ(values["LIVE_SHARE_SERVICE"], "127.0.0.1:" + std::to_string(p.main));
    EXPECT_EQ(values["LIVE_SESSION_SERVICE"], "127.0.0.1:" + std::to_string(p.second));
    EXPECT_EQ(values.count("LIVE_AUDIO_SERVICE"), 1u);
    for (const char* key : {"IOS_ABOUT_URL", "IOS_HELP_URL", "IOS_FEEDBACK_URL"}) {
        const std::string url = values[key];
        const std::string prefix = "http://127.0.0.1:" + std::to_string(p.http);
        // rfind with position 0 matches only at the start, so this is a prefix check. The rest of
        // the address is the path for the client.
        ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
        httplib::Client web("127.0.0.1", p.http);
        auto page = web.Get(url.substr(prefix.size()));
        ASSERT_TRUE(page) << url;
        EXPECT_EQ(page->status, 200) << url;
    }
    // The app opens the feedback address with the user's id and "/" appended.
    httplib::Client web("127.0.0.1", p.http);
    const std::string feedback = values["IOS_FEEDBACK_URL"] + "10001/";
    auto page = web.Get(feedback.substr(feedback.find("/web/")));
    ASSERT_TRUE(page) << feedback;
    EXPECT_EQ(page->status, 200) << feedback;
    // The advertised links accept connections.
    TcpPeer mainLink(p.main), secondLink(p.second);
    EXPECT_TRUE(mainLink.connected());
    EXPECT_TRUE(secondLink.connected());
}

TEST_F(ServiceTest, BadRequestsGetAFailingCodeAndAReason) {
    struct Case {
        std::string code, json;
        const char* what;
    };
    // The first two fail the code checks in handleRequest with -1, the last one the JSON parsing
    // with -2.
    const Case cases[] = {{"424242", "{}", "unknown code"},
                          {"", "{}", "no code"},
                          {"90385", "{not json", "parameters that are not JSON"}};
    for (const auto& c : cases) {
        JsonDoc reply = request(c.code, c.json);
        ASSERT_TRUE(reply.IsObject()) << c.what;
        EXPECT_NE(intOf(member(reply, "Code")), 0) << c.what;
        EXPECT_FALSE(textOf(member(reply, "Des")).empty()) << c.what;
    }
}

TEST_F(ServiceTest, GuestIdentitiesCountUpDeterministically) {
    // The order matters: the fixture's service is new, so the first guest gets 900001 and the next
    // 900002, although both send the same device id.
    for (const char* expected : {"900001", "900002"}) {
        JsonDoc reply = request("10014", R"({"DeviceId":"1700000000000","ClientType":"1500"})");
        ASSERT_EQ(intOf(member(reply, "Code")), 0);
        const Json& row = member(reply, "Data")[0];
        EXPECT_EQ(textOf(member(row, "UserId")), expected);
        EXPECT_EQ(textOf(member(row, "UserName")), std::string("游客") + expected);
    }
}

TEST_F(ServiceTest, StartUpListsComeFromTheSeedData) {
    JsonDoc follows = request(
        "150060", R"({"PageSize":"2000000","PageIndex":"1","OwnerId":"100001","Query":""})");
    // This reply is a bare array, while the room list below wraps its rows in "Data" beside a
    // "Code".
    ASSERT_TRUE(follows.IsArray());
    ASSERT_EQ(follows.Size(), 2u);
    EXPECT_EQ(intOf(member(follows[0], "UId")), 2001);
    EXPECT_EQ(intOf(member(follows[1], "UId")), 2003);
    // A user without follows gets an empty list, not an error.
    EXPECT_EQ(request("150060", R"({"OwnerId":"900001"})").Size(), 0u);

    JsonDoc rooms = request("32234", R"({"OwnerId":"100001","PageSize":"999999","PageIndex":"1"})");
    ASSERT_EQ(intOf(member(rooms, "Code")), 0);
    ASSERT_EQ(member(rooms, "Data").Size(), 2u);
    EXPECT_EQ(intOf(member(member(rooms, "Data")[0], "LiveId")), 30001);
    EXPECT_EQ(member(request("32234", R"({"OwnerId":"900001"})"), "Data").Size(), 0u);

    JsonDoc kinds = request("150624", R"({"edittime":"0"})");
    ASSERT_EQ(intOf(member(kinds, "Code")), 0);
    int topLevel = 0;
    for (const auto& kind : member(kinds, "Data").GetArray()) {
        // Entries whose parentCode is -1 are the top level; the test needs at least one and does
        // not fix the number.
        if (intOf(member(kind, "parentCode")) == -1) ++topLevel;
    }
    EXPECT_GT(topLevel, 0);
}

TEST_F(ServiceTest, IdentifyIsRecordedAndAnswered) {
    TcpPeer peer(svc.ports().main);
    ASSERT_TRUE(peer.connected());
    // Both packets go out in one write, so the link has to split them itself.
    ASSERT_TRUE(peer.send(clientPacket(10001, longStringBytes("900001")) + kHeartbeat));
    // The answer: a server packet of type 10001 whose body is the stand-in's word that it keeps
    // messages until they are acknowledged (27 bytes of text).
    auto answer = peer.readPacket();
    ASSERT_TRUE(answer);
    // The length 24 is passed because the literal holds zero bytes, at the first of which a plain
    // C string would end. The 27 bytes of text give the inner length 27 + 8 = 35 (0x23) and the
    // outer one 36 (0x24).
    EXPECT_EQ(*answer, std::string("\xCA\xFE\xBA\xBE\xFE\x00\x00\x00\x01\x00\x00\x00\x24\x01\x00"
                                   "\x00\x00\x00\x00\x23\x27\x11\x00\x00",
                                   24) +
                           "keeps messages until stored");
    // The answer is sent from inside the handler, before the packet is recorded, so having read it
    // is not enough.
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, 2));
    auto packets = svc.recorder().packets(Link::kMain);
    EXPECT_EQ(packets[0].packet.type, 10001);
    EXPECT_EQ(packets[0].packet.sessionId, 1u);
    EXPECT_EQ(packets[0].packet.body, longStringBytes("900001"));
    EXPECT_EQ(packets[1].packet.command, 2);
    // The heartbeat carries no type, which shows as -1, and is still recorded without a problem.
    EXPECT_EQ(packets[1].packet.type, -1);
    EXPECT_TRUE(packets[1].packet.problem.empty());
    auto open = svc.recorder().openConnections(Link::kMain);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].identity, "900001");
    // Pushing by identity reaches that client.
    EXPECT_EQ(svc.pushToIdentity(Link::kMain, "900001", {.type = 10015}), 1u);
    // Nobody identified as 100001, so nothing is queued.
    EXPECT_EQ(svc.pushToIdentity(Link::kMain, "100001", {.type = 10015}), 0u);
}

TEST_F(ServiceTest, SilentLinkDoesNotAnswerIdentify) {
    svc.setLinkSilent(Link::kMain, true);
    TcpPeer peer(svc.ports().main);
    ASSERT_TRUE(peer.send(clientPacket(10001, longStringBytes("100001"))));
    // Once the packet shows, its handler has finished, so an answer would already be queued ahead
    // of the marker pushed next.
    ASSERT_TRUE(svc.recorder().waitForPacketType(Link::kMain, 10001));
    // The first thing the client gets is the marker pushed after the identify was handled.
    ASSERT_EQ(svc.push(Link::kMain, {.type = 10002}), 1u);
    auto first = peer.read(24);
    ASSERT_TRUE(first);
    // Byte 21 is the low byte of the type: 0x12 for 10002 (0x2712). An answer to the identify
    // would show 0x11 here.
    EXPECT_EQ(static_cast<unsigned char>((*first)[21]), 10002 & 0xff);
}

TEST_F(ServiceTest, PushedPacketsArriveByteExact) {
    TcpPeer peer(svc.ports().second);
    // Without this wait the push could run before the server has accepted the connection, and
    // would then return 0.
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kSecond, 1));
    const std::string body = R"({"SendKind":1,"SendCommand":7,"Content":"大家好"})";
    ASSERT_EQ(svc.push(Link::kSecond, {.type = 10005, .body = body, .sessionId = 7}), 1u);
    std::string expected("\xCA\xFE\xBA\xBE\xFE\x00\x00\x00\x07", 9);
    // size() counts bytes, not characters: the body is 52 bytes in UTF-8, so the inner length is
    // 60 and the outer one 61.
    const uint32_t inner = static_cast<uint32_t>(body.size() + 8);
    for (uint32_t v : {inner + 1}) {
        // From i = 3 down, the high byte goes first: 61 becomes 00 00 00 3D.
        for (int i = 3; i >= 0; --i) expected.push_back(static_cast<char>(v >> (8 * i)));
    }
    expected += std::string("\x01\x00\x00", 3);
    for (int i = 3; i >= 0; --i) expected.push_back(static_cast<char>(inner >> (8 * i)));
    expected += std::string("\x27\x15\x00\x00", 4) + body;
    auto got = peer.read(expected.size());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, expected);

    // Raw bytes and the control packet go out as given.
    ASSERT_EQ(svc.pushRaw(Link::kSecond, std::string("\x01\x02\x03", 3)), 1u);
    EXPECT_EQ(*peer.read(3), std::string("\x01\x02\x03", 3));
    ASSERT_EQ(svc.push(Link::kSecond, {.sessionId = 1, .command = kControlCommand}), 1u);
    // A control packet has neither inner length nor type, so it ends after 16 bytes.
    EXPECT_EQ(*peer.read(16),
              std::string("\xCA\xFE\xBA\xBE\xFD\x00\x00\x00\x01\x00\x00\x00\x01\x01\x00\x00", 16));
}

TEST_F(ServiceTest, PushReachesOnlyTheAddressedConnection) {
    TcpPeer a(svc.ports().main), b(svc.ports().main);
    // Both must be registered before the list is taken, or open[1] might not exist.
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kMain, 2));
    auto open = svc.recorder().openConnections(Link::kMain);
    // open[1] is taken to be `b`, so the test relies on the list being in the order of connecting.
    ASSERT_EQ(svc.push(Link::kMain, {.type = 10015, .body = "A"}, open[1].id), 1u);
    ASSERT_EQ(svc.push(Link::kMain, {.type = 10015, .body = "all"}), 2u);
    // The first client sees only the broadcast; the second the addressed packet first.
    EXPECT_EQ(a.read(27)->substr(24), "all");
    EXPECT_EQ(b.read(25)->substr(24), "A");
    EXPECT_EQ(b.read(27)->substr(24), "all");
}

TEST_F(ServiceTest, ClosingALinkDropsItsClients) {
    TcpPeer mainPeer(svc.ports().main), secondPeer(svc.ports().second);
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kMain, 1));
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kSecond, 1));
    const ConnectionId id = svc.recorder().openConnections(Link::kMain)[0].id;
    EXPECT_EQ(svc.closeLink(Link::kMain), 1u);
    EXPECT_TRUE(mainPeer.closedByPeer());
    EXPECT_TRUE(svc.recorder().waitForClosed(id));
    // The service still runs; 0 here means that no connection is open, and the push does not fail
    // in another way.
    EXPECT_EQ(svc.push(Link::kMain, {.type = 10002}), 0u);
    // The other link stays up.
    EXPECT_EQ(svc.push(Link::kSecond, {.type = 10005}), 1u);
    EXPECT_TRUE(secondPeer.read(24));
}

TEST_F(ServiceTest, ClientClosingIsNoticed) {
    ConnectionId id = 0;
    {
        // The peer's socket closes at the end of this block, while the service stays up.
        TcpPeer peer(svc.ports().second);
        ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kSecond, 1));
        id = svc.recorder().openConnections(Link::kSecond)[0].id;
    }
    EXPECT_TRUE(svc.recorder().waitForClosed(id));
}

TEST_F(ServiceTest, SilentRequestsAreHeldUntilTheSilenceEnds) {
    svc.setCodeSilent("150624", true);
    JsonDoc reply;
    // A held request has no reply to wait for: the client gives up soon, and the test
    // waits until the stand-in has the request before going on.
    EXPECT_FALSE(postRequest(svc.ports().http, "150624", R"({"edittime":"0"})", reply, 200));
    ASSERT_TRUE(svc.recorder().waitForRequests(1));
    // A silence for one code leaves the others answered.
    EXPECT_TRUE(postRequest(svc.ports().http, "90385", "{}", reply));
    svc.setHttpSilent(true);
    EXPECT_FALSE(postRequest(svc.ports().http, "90385", "{}", reply, 200));
    // The count includes answered requests: the first was held, the second answered, and this is
    // the third.
    ASSERT_TRUE(svc.recorder().waitForRequests(3));
    // Both silences have to go: with either left on, 150624 would still be held.
    svc.setHttpSilent(false);
    svc.setCodeSilent("150624", false);
    EXPECT_TRUE(postRequest(svc.ports().http, "150624", R"({"edittime":"0"})", reply));
    EXPECT_EQ(intOf(member(reply, "Code")), 0);
    // Every request was recorded, answered or not.
    ASSERT_EQ(svc.recorder().requests().size(), 4u);
    EXPECT_EQ(svc.recorder().requests()[0].json, R"({"edittime":"0"})");
}

TEST_F(ServiceTest, CannedReplyReplacesTheHandler) {
    // Neither the body nor the status has to look like a normal reply; both go out as given.
    svc.setCannedReply("90385", "<html>busy</html>", 500);
    httplib::Client client("127.0.0.1", svc.ports().http);
    auto res = client.Post("/req.aspx", httplib::Params{{"CMDId", "90385"}, {"JSon", "{}"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, "<html>busy</html>");
    svc.clearCannedReply("90385");
    // With the canned reply gone, the code's own handler answers again.
    EXPECT_EQ(intOf(member(request("90385", "{}"), "Code")), 0);
}

TEST(ServiceLifecycle, StartsAndStopsRepeatedlyWithClientsAttached) {
    // One object serves all five rounds, so each start() has to clear what the last round left:
    // the silence set below and the recorder's counts, which the waits rely on.
    Service svc;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(svc.start().ok());
        TcpPeer peer(svc.ports().main);
        ASSERT_TRUE(peer.send(clientPacket(10001, longStringBytes("1"))));
        ASSERT_TRUE(svc.recorder().waitForPacketType(Link::kMain, 10001));
        // Neither a client that keeps its connection nor a held request blocks stop().
        httplib::Client keeper("127.0.0.1", svc.ports().http);
        keeper.set_keep_alive(true);
        ASSERT_TRUE(
            keeper.Post("/req.aspx", "CMDId=150624&JSon={}", "application/x-www-form-urlencoded"));
        // Set only after the keeper's request, which needs its answer.
        svc.setHttpSilent(true);
        // Runs on its own thread because the call blocks until stop() drops the request.
        std::thread held([&] {
            JsonDoc reply;
            (void)postRequest(svc.ports().http, "90385", "{}", reply);
        });
        // The held request has arrived (the keeper's was the first).
        ASSERT_TRUE(svc.recorder().waitForRequests(2));
        svc.stop();
        held.join();
        EXPECT_FALSE(svc.running());
        // After stop() the links are gone, and push reports 0 instead of touching them.
        EXPECT_EQ(svc.push(Link::kMain, {.type = 1}), 0u);
    }
}

TEST(ServiceLifecycle, TakenPortAndBrokenDataAreReported) {
    Service first;
    ASSERT_TRUE(first.start().ok());
    Service second;
    ServiceOptions options;
    // Only the main port is fixed; the others stay 0 and get free ports, so the failure can come
    // from this one alone.
    options.mainPort = first.ports().main;
    Status s = second.start(options);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error().find("main"), std::string::npos);
    // A failed start leaves the object ready for another try, and the taken port fails it again.
    EXPECT_FALSE(second.start(options).ok());
    // No port is shared with a stand-in already there.
    const struct {
        // A pointer to member lets one loop set a different port option in each case.
        int ServiceOptions::*port;
        int taken;
        const char* named;
    } cases[] = {
        {&ServiceOptions::httpPort, first.ports().http, "HTTP"},
        {&ServiceOptions::secondPort, first.ports().second, "second"},
        {&ServiceOptions::audioPort, first.ports().audio, "live-audio"},
    };
    for (const auto& c : cases) {
        ServiceOptions taken;
        taken.*c.port = c.taken;
        s = second.start(taken);
        EXPECT_FALSE(s.ok()) << c.named;
        if (!s.ok()) {
            EXPECT_NE(s.error().find(c.named), std::string::npos) << s.error();
        }
        // Stopping after a failed start must return at once: there is no I/O thread to join.
        second.stop();
    }

    const std::string dir = ::testing::TempDir() + "service_broken_data";
    std::filesystem::create_directories(dir);
    // An array cut off after its first brace, so parsing has to fail. The data is loaded before
    // any port is opened.
    std::ofstream(dir + "/rooms.json") << "[{";
    ServiceOptions broken;
    broken.dataDir = dir;
    s = second.start(broken);
    EXPECT_FALSE(s.ok());
    // The message must name the file, which tells this failure from a port's.
    EXPECT_NE(s.error().find("rooms.json"), std::string::npos);
}

// A client's connection serves more than one request.
TEST(ServiceLifecycle, ConnectionsAreKeptAlive) {
    Service svc;
    ASSERT_TRUE(svc.start().ok());
    httplib::Client client("127.0.0.1", svc.ports().http);
    client.set_keep_alive(true);
    for (int i = 0; i < 3; ++i) {
        auto res =
            client.Post("/req.aspx", "CMDId=150624&JSon={}", "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        // A "close" header would tell the client to open a new connection for the next request.
        EXPECT_NE(res->get_header_value("Connection"), "close") << i;
    }
    svc.stop();
}

// Replies on a kept-alive connection go out at once: the accepted sockets (HTTP and links)
// have Nagle's algorithm off, which otherwise waits for the client's delayed acknowledgement.
TEST(ServiceLifecycle, AcceptedSocketsSendWithoutDelay) {
    Service svc;
    ASSERT_TRUE(svc.start().ok());
    httplib::Client client("127.0.0.1", svc.ports().http);
    // Keeps the accepted HTTP socket open after the reply, so that the scan below can find it.
    client.set_keep_alive(true);
    ASSERT_TRUE(
        client.Post("/req.aspx", "CMDId=90385&JSon={}", "application/x-www-form-urlencoded"));
    TcpPeer link(svc.ports().main);
    ASSERT_TRUE(svc.recorder().waitForOpenConnections(Link::kMain, 1));
    std::map<int, int> accepted;  // local port -> sockets found with Nagle off
    // The service runs in this process, so the accepted sockets are among its own descriptors.
    // Linux lists these under this folder, each named by its number.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{}, peer{};
        socklen_t length = sizeof local, peerLength = sizeof peer;
        // Three kinds of descriptor drop out here: those that are not sockets, those of another
        // address family, and listening sockets, which have no peer.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        const int port = ntohs(local.sin_port);
        // The test's own client ends are connected too, but their local port is a different one;
        // only the server's ends have the service's ports.
        if (port != svc.ports().http && port != svc.ports().main) continue;
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_TRUE(noDelay) << "port " << port;
        ++accepted[port];
    }
    // Exactly one socket for each port: a scan that found none would otherwise pass without having
    // checked anything.
    EXPECT_EQ(accepted[svc.ports().http], 1);
    EXPECT_EQ(accepted[svc.ports().main], 1);
}

// A long run keeps only the newest packets and requests, and still counts all of them.
TEST(ServiceRecorder, KeepsOnlyTheNewest) {
    Recorder recorder;
    // Five more than the limit, so packets 0 to 4 fall out and the oldest one kept has type 5.
    const std::size_t n = Recorder::kMaxKept + 5;
    for (std::size_t i = 0; i < n; ++i) {
        InPacket packet;
        packet.type = static_cast<int>(i % 30000);
        recorder.addPacket({Link::kMain, 1, packet});
    }
    EXPECT_EQ(recorder.packetCount(Link::kMain), n);
    // With no time to wait, this passes only if the wait counts all packets received, not just
    // those still kept.
    EXPECT_TRUE(recorder.waitForPackets(Link::kMain, n, std::chrono::seconds(0)));
    const auto kept = recorder.packets(Link::kMain);
    ASSERT_EQ(kept.size(), Recorder::kMaxKept);
    EXPECT_EQ(kept.front().packet.type, 5);
    // Big bodies: the kept bytes stay under the limit.
    const std::string big(1u << 20, 'x');
    // 40 requests of 1 MiB each: the count reaches 40, while the number kept is limited by their
    // bytes.
    for (int i = 0; i < 40; ++i) recorder.addRequest({"150624", big});
    EXPECT_EQ(recorder.requestCount(), 40u);
    EXPECT_LE(recorder.requests().size() * big.size(), Recorder::kMaxKeptBytes);
    // The limit must not empty the list either: at least the newest eight remain.
    EXPECT_GE(recorder.requests().size(), 8u);
    recorder.clear();
    EXPECT_EQ(recorder.packetCount(Link::kMain), 0u);
}

// A message written to a connection that closes before acknowledging it waits for the next
// fetch, and so does one addressed from a list taken before the connection closed.
TEST(ServiceMessageKeeper, ClosedConnectionsHoldNothing) {
    MessageKeeper keeper;
    std::vector<std::pair<ConnectionId, std::string>> written;
    // Stands in for the service's writer and notes each connection and body, so the test can see
    // what was written where without any socket.
    auto write = [&](ConnectionId c, int, const std::string& body) {
        written.emplace_back(c, body);
    };
    keeper.opened(1);
    keeper.add("7", 10013, "a", {1}, write);
    keeper.released(1, true);
    keeper.add("7", 10013, "b", {1}, write);  // the list said 1 was open
    // Only "a" was written. "b" was kept, but not sent to the closed connection 1.
    ASSERT_EQ(written.size(), 1u);
    keeper.opened(2);
    // A fetch without a number acknowledges nothing, so both kept messages are written to
    // connection 2, oldest first.
    keeper.fetch("7", 2, std::nullopt, write);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1], (std::pair<ConnectionId, std::string>{2, "a"}));
    EXPECT_EQ(written[2], (std::pair<ConnectionId, std::string>{2, "b"}));
    // Numbers count on each connection: "a" is 1 and "b" is 2 on connection 2. Acknowledging 1
    // removes "a" alone.
    keeper.fetch("7", 2, 1u, write);  // "a" is stored
    EXPECT_EQ(keeper.keptFor("7"), 1u);
    keeper.fetch("7", 2, 2u, write);
    EXPECT_EQ(keeper.keptFor("7"), 0u);
    // The acknowledging fetches wrote nothing again: "b" had already gone out on this connection.
    EXPECT_EQ(written.size(), 3u);
}

TEST(ServiceLifecycle, HandlersCanBeAddedBeforeStart) {
    Service svc;
    svc.handlers().addRequest("777", [](const HttpCall& call, Service&) {
        JsonDoc reply = replyObject();
        // The allocator makes the document copy the text; the temporary string behind c_str() is
        // gone after this line.
        reply["Des"].SetString(call.text("Name").c_str(), reply.GetAllocator());
        return jsonReply(reply);
    });
    // start() clears silences and canned replies but keeps the handler table, so code 777 is still
    // known.
    ASSERT_TRUE(svc.start().ok());
    JsonDoc reply;
    ASSERT_TRUE(postRequest(svc.ports().http, "777", R"({"Name":"测试"})", reply));
    EXPECT_EQ(textOf(member(reply, "Des")), "测试");
}

}  // namespace
}  // namespace service
