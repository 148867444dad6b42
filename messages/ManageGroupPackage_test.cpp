// The group-management packet: the request body, own results (toast, row, notifications)
// and other members' notices, and the main link handing a 10040 packet to it.
#include "messages/ManageGroupPackage.h"

#include "messages/MessagesTestSupport_test.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

class GroupPackageTest : public ChatTest {
  protected:
    std::vector<std::string> posted;
    std::vector<size_t> rowsAtResult;
    std::shared_ptr<int> owner = std::make_shared<int>(0);

    void SetUp() override {
        ChatTest::SetUp();
        auto& c = platform::NotificationCenter::defaultCenter();
        for (const char* name : {"ResultSuccess", "RecvMessage"}) {
            c.addObserver(owner, name, [this, name](const platform::Notification&) {
                posted.push_back(name);
                rowsAtResult.push_back(store()->getTalkUser(std::string(kOwn)).size());
            });
        }
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(owner);
        ChatTest::TearDown();
    }
    void receive(const std::string& json) {
        ManageGroupPackage::groupInfoResult(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    }
    static std::string packet(int type, int from, const std::string& info,
                              const std::string& extra = "") {
        return R"({"Type":)" + std::to_string(type) +
               R"(,"GroupId":6002,"GroupName":"G","GroupImage":"http://h/g.png","FromId":)" +
               std::to_string(from) + R"(,"Nick":"老王","Time":1700000000)" +
               (info.empty() ? "" : R"(,"Info":)" + info) + extra + "}";
    }
    std::vector<PrivateDataPtr> rows() { return store()->getPrivateOnePerson("6002", kOwn); }
};

TEST_F(GroupPackageTest, CreateBodyCarriesEveryKey) {
    ManageGroupPackage::sendManageGroupType(1, 0, 7, std::string("小七"), platform::Value("12,34"));
    auto bodies = waitForBodies(10040, 1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find('\n'), std::string::npos);  // pretty-printed
    auto v = platform::Json::parse(bodies[0]).value().asDict();
    EXPECT_EQ(v->objectForKey("Type"), platform::Value(1));
    EXPECT_TRUE(v->objectForKey("Type").isInteger());
    EXPECT_EQ(v->objectForKey("GroupId"), platform::Value(0));
    EXPECT_EQ(v->objectForKey("FromId"), platform::Value(7));
    EXPECT_EQ(v->objectForKey("Time"), platform::Value(0));
    EXPECT_EQ(v->objectForKey("GroupName").string(), "");
    EXPECT_EQ(v->objectForKey("GroupImage").string(), "");
    EXPECT_EQ(v->objectForKey("Nick").string(), "小七");
    EXPECT_EQ(v->objectForKey("Info").string(), "12,34");
}

TEST_F(GroupPackageTest, MissingNickAndInfoLeaveTheKeysOut) {
    auto v = platform::Json::parse(ManageGroupPackage::bodyFor(4, 9, 7, std::nullopt, {}))
                 .value()
                 .asDict();
    EXPECT_TRUE(v->objectForKey("Nick").isNone());
    EXPECT_TRUE(v->objectForKey("Info").isNone());
    // A member id handed over as a number goes out as a number.
    auto n = platform::Json::parse(
                 ManageGroupPackage::bodyFor(3, 9, 7, std::nullopt, platform::Value(12)))
                 .value()
                 .asDict();
    EXPECT_TRUE(n->objectForKey("Info").isInteger());
}

TEST_F(GroupPackageTest, IntegerValueOfTexts) {
    const std::pair<const char*, int64_t> cases[] = {{"5", 5},   {"  -1", -1}, {"+3x", 3},
                                                     {"abc", 0}, {"", 0},      {"12,34", 12}};
    for (const auto& [t, want] : cases)
        EXPECT_EQ(ManageGroupPackage::integerValue(std::string(t)), want) << t;
    EXPECT_EQ(ManageGroupPackage::integerValue(std::nullopt), 0);
}

// Own results: toast, stored row, notifications (ResultSuccess once the row is stored).
TEST_F(GroupPackageTest, OwnResults) {
    struct Case {
        int type;
        std::string info;
        const char* toast;    // nullptr: none
        const char* content;  // nullptr: no row
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {1, R"("5")", "创建群成功", "创建群：G成功", {"ResultSuccess", "RecvMessage"}},
        {1, "1", "创建群成功", "创建群：G成功", {"ResultSuccess", "RecvMessage"}},
        {1, R"("0")", "创建群失败", nullptr, {"ResultSuccess"}},
        {1, R"("-1")", "创建群失败", nullptr, {"ResultSuccess"}},
        {3, R"("x")", "踢人失败", nullptr, {"ResultSuccess"}},
        {3, R"("")", nullptr, "踢人成功", {"ResultSuccess", "RecvMessage"}},
        {5, R"("1")", "加入群成功", "加入群：G成功", {"ResultSuccess"}},
        {4, R"("1")", "解散群成功", nullptr, {"ResultSuccess"}},
        {7, R"("1")", "退出成功", nullptr, {"ResultSuccess"}},
        {6, R"("0")", "拒绝失败", nullptr, {"ResultSuccess"}},
        {2, R"("1")", "邀请发送成功,等待好友处理", nullptr, {"ResultSuccess"}},
        {9, R"("1")", nullptr, nullptr, {"ResultSuccess"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.info);
        ASSERT_TRUE(store()->deletePrivateMessage("6002", std::string(kOwn)));
        posted.clear();
        rowsAtResult.clear();
        ui().advance(3);  // earlier toasts gone
        receive(packet(c.type, 100001, c.info));
        ui().advance(0.1);
        if (c.toast) {
            EXPECT_TRUE(ui().exists(c.toast));
        }
        for (const char* t : {"创建群成功", "创建群失败", "踢人成功", "踢人失败", "加入群成功"})
            if (!c.toast || std::string(t) != c.toast) {
                EXPECT_FALSE(ui().exists(t)) << t;
            }
        EXPECT_EQ(posted, c.notes);
        auto stored = rows();
        if (!c.content) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(rowsAtResult.front(), 1u);
        EXPECT_EQ(stored[0]->content.value_or(""), c.content);
        EXPECT_EQ(stored[0]->type, 8);
        EXPECT_EQ(stored[0]->ownerId, 100001);
        EXPECT_EQ(stored[0]->ownerName.value_or(""), "稳健投资者");
        EXPECT_EQ(stored[0]->createTime.value_or(""), "1700000000000");
        EXPECT_EQ(stored[0]->userNickName.value_or(""), "G");
    }
}

TEST_F(GroupPackageTest, NoticesBecomePendingRows) {
    const std::pair<int, const char*> cases[] = {
        {1, "被邀请创建群"}, {2, "邀请您加入群"}, {3, "被踢除群"}, {5, "接受邀请"},
        {6, "拒绝邀请"},     {7, "退出群"},       {12, ""}};
    for (const auto& [type, content] : cases) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(store()->deletePrivateMessage("6002", std::string(kOwn)));
        posted.clear();
        receive(packet(type, 100002, R"("7")", R"(,"Time":0)"));
        EXPECT_EQ(posted, std::vector<std::string>{"RecvMessage"});
        auto stored = rows();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0]->type, type);
        EXPECT_EQ(stored[0]->content.value_or("?"), content);
        EXPECT_EQ(stored[0]->ownerId, 100002);
        EXPECT_EQ(stored[0]->ownerName.value_or(""), "老王");
        EXPECT_EQ(stored[0]->userid.value_or(""), "6002");
        EXPECT_EQ(stored[0]->createTime.value_or(""), "0000");
    }
}

TEST_F(GroupPackageTest, RemovalOfTheUserAndDissolutionWipeTheGroup) {
    for (int type : {3, 4}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("6002", "6002", "1", "hi"),
                                                     std::string(kOwn)));
        posted.clear();
        ui().advance(3);
        receive(packet(type, 100002, R"("2")"));
        ui().advance(0.1);
        EXPECT_TRUE(ui().exists(type == 3 ? "您被踢出群组G" : "老王解散了群组G"));
        EXPECT_TRUE(rows().empty());
        EXPECT_EQ(posted, std::vector<std::string>{"ResultSuccess"});
    }
}

TEST_F(GroupPackageTest, OwnRemovalResultKeepsTheGroup) {
    ASSERT_TRUE(
        store()->insertOnePrivateMessage(storedRow("6002", "6002", "1", "hi"), std::string(kOwn)));
    receive(packet(3, 100001, R"("2")"));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(GroupPackageTest, NonObjectBodiesAreIgnored) {
    for (const char* body : {"", "[1]", "{", "\"x\""}) receive(body);
    EXPECT_TRUE(posted.empty());
}

TEST_F(GroupPackageTest, MainLinkHandsThePacketOver) {
    handGroupPackets();
    svc.push(service::Link::kMain,
             service::OutPacket{.type = 10040, .body = packet(2, 100002, R"("0")")});
    ASSERT_TRUE(loop().runUntil([this] { return !rows().empty(); }));
    EXPECT_EQ(rows()[0]->content.value_or(""), "邀请您加入群");
    CommonObject::groupManageHandler = nullptr;
}

}  // namespace
