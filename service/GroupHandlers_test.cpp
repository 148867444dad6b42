// The stand-in's group state: own results and notices of 10040 between raw clients of the
// main link, and the group requests that read and change it.
#include <gtest/gtest.h>

#include "service/Service.h"
#include "service/TestPeer_test.h"
#include "service/handlers/Handlers.h"

namespace {

using service::intOf;
using service::member;
using service::textOf;
using service::testing::clientPacket;
using service::testing::longStringBytes;
using service::testing::TcpPeer;

// Reads n bytes starting at the given offset, most significant first: 27 1F gives 0x27 * 256 +
// 0x1F = 10015. The cast to unsigned char keeps bytes above 7F from being sign-extended. The
// caller makes sure that the bytes exist and that n is at most 4.
uint32_t bigEndian(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// Every client reads its packets in the order they arrive, so a test has to take each expected
// result or notice before it can check the next one on that connection.
class GroupStateTest : public ::testing::Test {
  protected:
    service::Service svc;
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }

    // Connects and identifies as the user. The identify answer is consumed here, so the next
    // packet a test reads is already a group packet.
    std::unique_ptr<TcpPeer> client(const std::string& user) {
        auto peer = std::make_unique<TcpPeer>(svc.ports().main);
        EXPECT_TRUE(peer->send(clientPacket(10001, longStringBytes(user))));
        EXPECT_EQ(next(*peer).first, 10001);
        return peer;
    }
    // The next packet's type and body.
    static std::pair<int, std::string> next(TcpPeer& peer) {
        auto header = peer.read(24);
        if (!header) return {0, ""};
        // The length at offset 16 counts 8 header bytes besides the body: a value of 18 means 10
        // bytes of body remain.
        auto body = peer.read(bigEndian(*header, 16, 4) - 8);
        return {int(int16_t(bigEndian(*header, 20, 2))), body.value_or("")};
    }
    // The next 10040 packet as JSON.
    static service::JsonDoc nextGroupPacket(TcpPeer& peer) {
        auto [type, body] = next(peer);
        EXPECT_EQ(type, 10040);
        service::JsonDoc doc;
        EXPECT_TRUE(service::parseJson(body, doc));
        return doc;
    }
    // The sender's id is a parameter of its own, so a test can claim an id other than the one the
    // connection identified with. The info text goes into the JSON unescaped and must hold no
    // quotes or backslashes.
    static void request(TcpPeer& peer, int type, long long group, long long from,
                        const std::string& info) {
        const std::string json = R"({"Type":)" + std::to_string(type) + R"(,"GroupId":)" +
                                 std::to_string(group) + R"(,"FromId":)" + std::to_string(from) +
                                 R"(,"Nick":"N)" + std::to_string(from) + R"(","Info":")" + info +
                                 "\"}";
        EXPECT_TRUE(peer.send(clientPacket(10040, json)));
    }
    service::JsonDoc post(const std::string& code, const std::string& json) {
        service::JsonDoc reply;
        EXPECT_TRUE(service::testing::postRequest(svc.ports().http, code, json, reply));
        return reply;
    }
    // Asks for one page large enough for the whole list and keeps the reply's order, which the
    // tests compare as well.
    std::vector<long long> groupsOf(long long user) {
        auto reply = post("140418", R"({"UserId":")" + std::to_string(user) +
                                        R"(","PageSize":"2000000","PageIndex":"1"})");
        std::vector<long long> out;
        for (const auto& g : member(reply, "Data").GetArray())
            out.push_back(intOf(member(g, "Id")));
        return out;
    }
};

// Each action gives its sender an own result, with Info "1" for done and "0" for refused, while
// the other side gets a notice of the same Type. Both must be read to keep the connections in
// step.
TEST_F(GroupStateTest, CreateAcceptRejectRemoveDissolve) {
    auto owner = client("100001");
    auto two = client("100002");
    auto three = client("100003");
    // The group has no id yet, so 0 is sent; the id given to it comes back in the own result.
    request(*owner, 1, 0, 100001, "100002,100003");
    auto own = nextGroupPacket(*owner);
    EXPECT_EQ(textOf(member(own, "Info")), "1");
    const long long group = intOf(member(own, "GroupId"));
    EXPECT_EQ(group, 7001);
    for (TcpPeer* p : {two.get(), three.get()}) {
        auto notice = nextGroupPacket(*p);
        EXPECT_EQ(intOf(member(notice, "Type")), 1);
        EXPECT_EQ(intOf(member(notice, "FromId")), 100001);
        EXPECT_EQ(intOf(member(notice, "GroupId")), group);
        EXPECT_EQ(textOf(member(notice, "GroupName")), textOf(member(own, "GroupName")));
    }
    // An invitation alone does not make a member: the new group must not be listed before it is
    // accepted.
    EXPECT_TRUE(groupsOf(100002).empty() || groupsOf(100002) == std::vector<long long>{6001});

    request(*two, 5, group, 100002, "0");
    EXPECT_EQ(textOf(member(nextGroupPacket(*two), "Info")), "1");
    EXPECT_EQ(intOf(member(nextGroupPacket(*owner), "Type")), 5);
    request(*three, 6, group, 100003, "");
    EXPECT_EQ(textOf(member(nextGroupPacket(*three), "Info")), "1");
    EXPECT_EQ(intOf(member(nextGroupPacket(*owner), "Type")), 6);
    EXPECT_TRUE(groupsOf(100003).empty());
    // Accepting twice is refused.
    request(*three, 5, group, 100003, "");
    // This user has already rejected the invitation, so there is none left to accept.
    EXPECT_EQ(textOf(member(nextGroupPacket(*three), "Info")), "0");

    auto members = post("140412", R"({"GroupId":)" + std::to_string(group) + "}");
    // The owner and the one who accepted; the user who rejected is not listed.
    ASSERT_EQ(member(members, "Data").Size(), 2u);
    EXPECT_EQ(textOf(member(member(members, "Data")[1], "userId")), "100002");
    // The request carried the nickname "N100002", so this shows that the list takes the name from
    // elsewhere than the packet.
    EXPECT_EQ(textOf(member(member(members, "Data")[1], "nickName")), "金市新手");

    // Only the owner removes; the removed member's notice carries Info 2.
    request(*two, 3, group, 100002, "100001");
    EXPECT_EQ(textOf(member(nextGroupPacket(*two), "Info")), "0");
    request(*owner, 3, group, 100001, "100002");
    EXPECT_EQ(textOf(member(nextGroupPacket(*owner), "Info")), "1");
    auto removed = nextGroupPacket(*two);
    EXPECT_EQ(intOf(member(removed, "Type")), 3);
    EXPECT_EQ(textOf(member(removed, "Info")), "2");
    EXPECT_EQ(groupsOf(100001), (std::vector<long long>{6001, group}));

    request(*owner, 4, group, 100001, "");
    EXPECT_EQ(textOf(member(nextGroupPacket(*owner), "Info")), "1");
    EXPECT_EQ(groupsOf(100001), std::vector<long long>{6001});
}

TEST_F(GroupStateTest, ASenderThatIsNotTheConnectionIsDropped) {
    auto owner = client("100001");
    auto two = client("100002");
    // The connection identified as 100002, so this dissolve request gets no answer at all. That is
    // why the first packet read below belongs to the quit request.
    request(*two, 4, 6001, 100001, "");  // speaks for the owner
    request(*two, 7, 6001, 100002, "");  // quits: the owner hears of it
    auto own = nextGroupPacket(*two);
    EXPECT_EQ(intOf(member(own, "Type")), 7);
    EXPECT_EQ(textOf(member(own, "Info")), "1");
    EXPECT_EQ(intOf(member(nextGroupPacket(*owner), "Type")), 7);
    EXPECT_EQ(groupsOf(100002), std::vector<long long>{});
    // The group still exists for its owner, so the dropped request had no effect.
    EXPECT_EQ(groupsOf(100001), std::vector<long long>{6001});
}

TEST_F(GroupStateTest, RenameIconAndSearch) {
    auto renamed = post("140415", R"({"GroupId":6001,"GroupName":"新名字","UserId":"100001"})");
    EXPECT_EQ(textOf(member(member(renamed, "Data")[0], "GroupName")), "新名字");
    EXPECT_EQ(intOf(member(post("140415", R"({"GroupId":6001,"GroupName":"","UserId":"100001"})"),
                           "Code")),
              1);
    // Only the owner renames and changes the icon; a member, a stranger or no one is refused.
    for (const char* who : {R"(,"UserId":"100002")", R"(,"UserId":"100009")", ""}) {
        const std::string rest = std::string(who) + "}";
        EXPECT_EQ(
            intOf(member(post("140415", R"({"GroupId":6001,"GroupName":"x")" + rest), "Code")), 1)
            << who;
        EXPECT_EQ(
            intOf(member(post("140416", R"({"GroupId":6001,"GroupIcon":"AAAA")" + rest), "Code")),
            1)
            << who;
    }
    {
        // Handlers change this state on other threads with the mutex held, so a direct read needs
        // it too. The block releases it before the next post, whose handler would otherwise wait
        // for it while the test waits for the reply.
        std::lock_guard lock(svc.state().mutex());
        EXPECT_EQ(textOf(member(svc.state().data("groups")[0], "GroupName")), "新名字");
    }
    auto icon = post("140416", R"({"GroupId":6001,"GroupIcon":"AAAA","UserId":"100001"})");
    EXPECT_EQ(intOf(member(icon, "Code")), 0);
    // The reply holds an address in place of the posted picture text; only the part before the
    // port is compared.
    const std::string address = textOf(member(member(icon, "Data")[0], "GroupIcon"));
    EXPECT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
    // The search text is only the end of the nickname 金市新手, so a partial match is enough.
    auto found =
        post("140410", R"({"OwnerId":"100001","KeyQuery":"新手","PageSize":"20","PageIndex":1})");
    ASSERT_EQ(member(found, "Data").Size(), 1u);
    EXPECT_EQ(textOf(member(member(found, "Data")[0], "userId")), "100002");
}

}  // namespace
