// The stand-in's room commands on the main link (enter, leave, like, chat) and the video rooms'
// stream over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <set>
#include <thread>

#include "platform/foundation/Base64.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

using testing::clientPacket;
using testing::TcpPeer;

// One server packet's type and body, read from the peer.
struct RoomPush {
    int type = 0;
    JsonDoc envelope;
    JsonDoc json;  // the envelope's "Json" text, parsed
};

std::optional<RoomPush> readPush(TcpPeer& peer) {
    auto head = peer.read(24);
    if (!head) return std::nullopt;
    auto u = [&](int at) { return static_cast<uint8_t>((*head)[at]); };
    const uint32_t inner = (u(16) << 24) | (u(17) << 16) | (u(18) << 8) | u(19);
    auto body = peer.read(inner - 8);
    if (!body) return std::nullopt;
    RoomPush push;
    push.type = (u(20) << 8) | u(21);
    if (!parseJson(*body, push.envelope)) return std::nullopt;
    if (!parseJson(textOf(member(push.envelope, "Json")), push.json)) return std::nullopt;
    return push;
}

std::string command(const char* kind, const char* cmd, const char* extra = "") {
    return clientPacket(10005, std::string(R"({"MsgId":"0","SendKind":)") + kind +
                                   R"(,"SendCommand":)" + cmd + R"(,"RoomNumber":"50001")" + extra +
                                   "}");
}

class RoomLinkTest : public ::testing::Test {
  protected:
    Service svc;
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // Enters the room and reads the three answers; the listener count of the last.
    long long enter(TcpPeer& peer, rapidjson::SizeType historySize = 2) {
        EXPECT_TRUE(peer.send(command(R"("1")", R"("3")", R"(,"Json":"{'identity':'3'}")")));
        auto confirm = readPush(peer);
        auto history = readPush(peer);
        auto counts = readPush(peer);
        if (!confirm || !history || !counts) return -1;
        EXPECT_EQ(confirm->type, 10005);
        EXPECT_EQ(intOf(member(confirm->envelope, "SendCommand")), 4);
        EXPECT_EQ(intOf(member(confirm->envelope, "RoomNumber")), 50001);
        EXPECT_EQ(intOf(member(history->envelope, "SendCommand")), 12);
        EXPECT_EQ(member(history->json, "chart_records").Size(), historySize);
        EXPECT_EQ(intOf(member(counts->envelope, "SendCommand")), 18);
        return intOf(member(counts->json, "lineuses"));
    }
    long long likeCount(TcpPeer& peer) {
        auto push = readPush(peer);
        if (!push) return -1;
        EXPECT_EQ(intOf(member(push->envelope, "SendCommand")), 17);
        return intOf(member(push->json, "count"));
    }
    void identify(TcpPeer& peer, const std::string& user) {
        ASSERT_TRUE(peer.send(clientPacket(10001, testing::longStringBytes(user))));
        ASSERT_TRUE(peer.readPacket());  // the answer, a 10001
    }
    size_t members() {
        std::lock_guard lock(svc.state().mutex());
        return member(svc.state().data("roomMembers"), "50001").Size();
    }
};

TEST_F(RoomLinkTest, EnterLikeChatAndLeaveFollowMembership) {
    TcpPeer a(svc.ports().main), b(svc.ports().main);
    identify(b, "7");
    EXPECT_EQ(enter(a), 356 + 1);
    EXPECT_EQ(enter(b), 356 + 2);
    // A like reaches every member with the new count (numbers or texts as kind and command).
    ASSERT_TRUE(a.send(command("1", "16")));
    EXPECT_EQ(likeCount(a), 1);
    EXPECT_EQ(likeCount(b), 1);
    // Chat goes to the others only: B's next packet is the next like, not its own chat.
    ASSERT_TRUE(b.send(clientPacket(
        10005,
        R"({"SendKind":2,"SendCommand":7,"RoomNumber":50001,"Json":"{\"accountFrom\":7}"})")));
    auto chat = readPush(a);
    ASSERT_TRUE(chat);
    EXPECT_EQ(intOf(member(chat->json, "accountFrom")), 7);
    ASSERT_TRUE(a.send(command("1", "16")));
    EXPECT_EQ(likeCount(a), 2);
    EXPECT_EQ(likeCount(b), 2);
    // Leaving takes A out; entering twice keeps one membership.
    ASSERT_TRUE(a.send(command(R"("1")", R"("5")")));
    ASSERT_TRUE(b.send(command("1", "16")));
    EXPECT_EQ(likeCount(b), 3);
    EXPECT_EQ(members(), 1u);
    EXPECT_EQ(enter(b, 3), 356 + 1);
    EXPECT_EQ(members(), 1u);
    // A connection that closed is no longer counted.
    ConnectionId closed = 0;
    {
        TcpPeer c(svc.ports().main);
        EXPECT_EQ(enter(c, 3), 356 + 2);
        closed = svc.recorder().openConnections(Link::kMain).back().id;
    }
    ASSERT_TRUE(svc.recorder().waitForClosed(closed));
    EXPECT_EQ(enter(b, 3), 356 + 1);
}

std::string chatPacket(int from, int number, const char* room = "50001") {
    return clientPacket(10005, std::string(R"({"SendKind":2,"SendCommand":7,"RoomNumber":)") +
                                   room + R"(,"Json":"{\"accountFrom\":)" + std::to_string(from) +
                                   R"(,\"chatMsg\":\")" + std::to_string(number) + R"(\"}"})");
}

// Likes count only from members of the room, like the other room commands: a connection that
// never entered changes no count and reaches no member.
TEST_F(RoomLinkTest, LikesComeOnlyFromMembers) {
    TcpPeer member1(svc.ports().main), member2(svc.ports().main), outsider(svc.ports().main);
    identify(member1, "7");
    identify(member2, "8");
    identify(outsider, "9");
    EXPECT_GT(enter(member1), 0);
    EXPECT_GT(enter(member2), 0);
    const auto before = svc.recorder().packetCount(Link::kMain);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(outsider.send(command("1", "16")));
    ASSERT_TRUE(svc.recorder().waitForPackets(Link::kMain, before + 1000));
    {
        std::lock_guard lock(svc.state().mutex());
        const Json& praises = svc.state().data("roomPraises");
        EXPECT_TRUE(!praises.IsObject() || intOf(member(praises, "50001")) == 0);
    }
    // The first member's next push is the second's chat, not a count.
    ASSERT_TRUE(member2.send(clientPacket(
        10005,
        R"({"SendKind":2,"SendCommand":7,"RoomNumber":50001,"Json":"{\"accountFrom\":8}"})")));
    auto next = readPush(member1);
    ASSERT_TRUE(next);
    EXPECT_EQ(intOf(member(next->envelope, "SendCommand")), 7);
    ASSERT_TRUE(member1.send(command("1", "16")));
    EXPECT_EQ(likeCount(member1), 1);
}

// Members that never read while another floods the room are closed once what waits for each
// stays over the bound, and what waited is let go; a member that reads keeps up and stays.
TEST_F(RoomLinkTest, MembersThatDoNotReadAreClosedAndLetGo) {
    svc.stop();
    Service::Options options;
    options.maxQueuedBytes = 1u << 20;
    options.overBoundFor = std::chrono::milliseconds(200);
    ASSERT_TRUE(svc.start(options).ok());
    TcpPeer flooder(svc.ports().main), reader(svc.ports().main);
    identify(flooder, "7");
    identify(reader, "8");
    EXPECT_GT(enter(flooder), 0);
    EXPECT_GT(enter(reader), 0);
    std::vector<std::unique_ptr<TcpPeer>> idle;
    std::vector<ConnectionId> idleIds;
    for (const char* user : {"21", "22", "23"}) {
        idle.push_back(std::make_unique<TcpPeer>(svc.ports().main));
        identify(*idle.back(), user);
        EXPECT_GT(enter(*idle.back()), 0);
        for (const auto& c : svc.recorder().openConnections(Link::kMain))
            if (c.identity == user) idleIds.push_back(c.id);
    }
    ASSERT_EQ(idleIds.size(), 3u);
    // The reader reads everything until the like that follows the flood.
    std::atomic<int> chats{0};
    std::thread reading([&] {
        while (auto packet = reader.readPacket()) {
            if (packet->find(R"("SendCommand":17)") != std::string::npos) break;
            if (packet->find(R"("SendCommand":7)") != std::string::npos) ++chats;
        }
    });
    const std::string chat = clientPacket(
        10005, R"({"SendKind":2,"SendCommand":7,"RoomNumber":50001,"Json":"{\"accountFrom\":7,)"
               R"(\"chatMsg\":\")" +
                   std::string(4000, 'x') + R"(\"}"})");
    auto idleOpen = [&] {
        size_t n = 0;
        for (const auto& c : svc.recorder().openConnections(Link::kMain))
            n += std::count(idleIds.begin(), idleIds.end(), c.id);
        return n;
    };
    int sent = 0;
    // Until the idle ones are closed (a bound on a hang: 30 s), as fast as the reader reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (idleOpen() > 0 && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(flooder.send(chat));
        sent += 100;
        while (chats < sent - 100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    for (ConnectionId id : idleIds) EXPECT_TRUE(svc.recorder().waitForClosed(id));
    ASSERT_TRUE(flooder.send(command("1", "16")));
    reading.join();
    EXPECT_EQ(chats, sent);
    EXPECT_EQ(svc.recorder().openConnections(Link::kMain).size(), 2u);
    EXPECT_LT(svc.queuedBytes(Link::kMain), options.maxQueuedBytes);
    EXPECT_EQ(likeCount(flooder), 1);
}

TEST_F(RoomLinkTest, ChatIsKeptPerRoomNewestFirstAndBounded) {
    TcpPeer a(svc.ports().main), outsider(svc.ports().main);
    identify(a, "7");
    identify(outsider, "99");
    enter(a);
    // Not a member of 50001: neither relayed nor kept.
    ASSERT_TRUE(outsider.send(chatPacket(99, 0)));
    for (int i = 1; i <= 60; ++i) ASSERT_TRUE(a.send(chatPacket(7, i)));
    // A record in another account's name: neither relayed nor kept.
    ASSERT_TRUE(a.send(chatPacket(8, 61)));
    // A's like comes back after all of A's chat has been taken.
    ASSERT_TRUE(a.send(command("1", "16")));
    EXPECT_EQ(likeCount(a), 1);
    TcpPeer b(svc.ports().main);
    EXPECT_EQ(enter(b, 50), 356 + 2);
    std::lock_guard lock(svc.state().mutex());
    JsonDoc history;
    ASSERT_TRUE(parseJson(roomChatHistory(svc.state(), 50001), history));
    const Json& kept = member(history, "chart_records");
    ASSERT_EQ(kept.Size(), 50u);
    EXPECT_EQ(textOf(member(kept[0], "chatMsg")), "60");
    EXPECT_EQ(textOf(member(kept[49], "chatMsg")), "11");
    EXPECT_EQ(svc.state().roomChat().count(50002), 0u);
}

TEST_F(RoomLinkTest, PictureUploadAnswersAddressesItServes) {
    const auto png =
        platform::Image::withColor(platform::Color::rgb(9, 9, 9), {400, 100})->encodeJpeg(60);
    httplib::Client client("127.0.0.1", svc.ports().http);
    auto post = [&](const std::string& json) {
        auto res = client.Post("/req.aspx", httplib::Params{{"CMDId", "110205"}, {"JSon", json}});
        JsonDoc doc;
        EXPECT_TRUE(res && parseJson(res->body, doc));
        return doc;
    };
    const std::string b64 = platform::Base64::encode(png);
    EXPECT_EQ(intOf(member(post(R"({"userId":"","orgImg":")" + b64 + R"(","tag":1})"), "Code")), 1);
    EXPECT_EQ(
        intOf(member(post(R"({"userId":"7","orgImg":"bm90IGEgcGljdHVyZQ==","tag":1})"), "Code")),
        1);
    JsonDoc ok = post(R"({"userId":"7","orgImg":")" + b64 + R"(","tag":"4"})");
    ASSERT_EQ(intOf(member(ok, "Code")), 0);
    const Json& row = ok["Data"][0];
    EXPECT_EQ(intOf(member(row, "tag")), 4);
    for (const char* key : {"img", "orgimg"}) {
        const std::string address = textOf(member(row, key));
        const std::string path = address.substr(address.find("/pictures/"));
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << path;
        auto picture = platform::Image::fromData(reinterpret_cast<const uint8_t*>(res->body.data()),
                                                 res->body.size());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), std::string(key) == "img" ? 200 : 400);
    }
}

// The name in an upload's addresses: "/pictures/upload/<name>.png".
std::string uploadedName(Service& svc, httplib::Client& client, const std::string& b64) {
    auto res = client.Post("/req.aspx", httplib::Params{{"CMDId", "110205"},
                                                        {"JSon", R"({"userId":"7","orgImg":")" +
                                                                     b64 + R"(","tag":1})"}});
    JsonDoc doc;
    if (!res || !parseJson(res->body, doc) || intOf(member(doc, "Code")) != 0) return {};
    const std::string address = textOf(member(doc["Data"][0], "orgimg"));
    const std::string prefix = svc.pictureURL("upload", "");
    const std::string stem = prefix.substr(0, prefix.size() - 4);  // without ".png"
    if (address.rfind(stem, 0) != 0 || !address.ends_with(".png")) return {};
    return address.substr(stem.size(), address.size() - stem.size() - 4);
}

// Upload names count up within a run and never come again in another: a stand-in started
// again (in-process, or a new program) gives names the first run never gave.
TEST(UploadNames, NeverRepeatAcrossRestarts) {
    const std::string b64 = platform::Base64::encode(
        platform::Image::withColor(platform::Color::rgb(200, 0, 0), {8, 8})->encodePng());
    Service svc;
    Service::Options tagged;
    tagged.uploadTag = "runA";
    ASSERT_TRUE(svc.start(tagged).ok());
    {
        httplib::Client client("127.0.0.1", svc.ports().http);
        EXPECT_EQ(uploadedName(svc, client, b64), "runA-1");
        EXPECT_EQ(uploadedName(svc, client, b64), "runA-2");
    }
    svc.stop();

    std::set<std::string> seen = {"runA-1", "runA-2"};
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(svc.start().ok());
        httplib::Client client("127.0.0.1", svc.ports().http);
        const std::string name = uploadedName(svc, client, b64);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(name.ends_with("-1")) << name;
        EXPECT_TRUE(seen.insert(name).second) << name << " came again";
        // The name is one the stand-in serves.
        auto res = client.Get("/pictures/upload/" + name + ".png");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        svc.stop();
    }
}

TEST_F(RoomLinkTest, VideoRoomStreamIsLiveAndTheClipEnds) {
    httplib::Client client("127.0.0.1", svc.ports().http);
    client.set_read_timeout(60, 0);
    auto clip = client.Get("/clip/50002");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->status, 200);
    EXPECT_EQ(clip->get_header_value("Content-Type"), "video/x-flv");
    EXPECT_EQ(clip->body.substr(0, 3), "FLV");
    EXPECT_GT(clip->body.size(), 10000u);
    EXPECT_LT(clip->body.size(), 200000u);

    // The live stream goes on past the clip: the reader stops it.
    std::string live;
    auto res = client.Get("/live/50002", [&](const char* data, size_t n) {
        live.append(data, n);
        return live.size() < clip->body.size() + 1000;
    });
    EXPECT_FALSE(res);  // cancelled by the reader
    EXPECT_EQ(live.substr(0, 3), "FLV");
    EXPECT_GE(live.size(), clip->body.size() + 1000);
}

}  // namespace
}  // namespace service
