// Three clients, each a process of its own with its own data folder and headless screen, go
// through a group's life through the stand-in: the owner creates it with one user and
// invites another, both accept from their conversation lists, everyone chats in the group,
// the owner removes the first member and then dissolves the group. The parent runs the
// stand-in, starts this test binary three times in the client role (the disabled test
// below) and then reads the three message databases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/wines_model.h"
#include "core/ui/Pages.h"
#include "messages/ChatMessageBody.h"
#include "messages/ManageGroupPackage.h"
#include "messages/MessageViewController.h"
#include "messages/TalkCell.h"
#include "messages/TalkViewController.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/ChildTest.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"
#include "service/Service.h"

extern char** environ;

namespace {

constexpr const char* kOwner = "100001";
constexpr const char* kFirst = "100002";
constexpr const char* kSecond = "100003";

std::string groupEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- The client role ----

class GroupClient {
  public:
    explicit GroupClient(const std::string& me) : me_(me) {
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavManual, "", 1.0, true});
        RequestManage::setEndpointURL(groupEnv("FL_GROUP_ENDPOINT"));
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(groupEnv("FL_GROUP_MAIN_PORT")), "TCP_KLINE_PORT");
        d.setObject(platform::Value(me), "UserId");
        d.setObject(platform::Value("用户" + me), "NickName");
        Pages::registerPage("TalkViewController",
                            [] { return std::make_shared<TalkViewController>(); });
        CommonObject::groupManageHandler = [this](std::span<const uint8_t> body) {
            ManageGroupPackage::groupInfoResult(body);
            ++groupPackets_;
        };
        CommonObject::sharedInstance()->reslutDelegate = [this](const platform::Bytes&) {
            ++packets_;
        };
        CommonObject::sharedInstance()->initTcp();
        // Nothing goes out before the stand-in has answered our identify packet.
        EXPECT_TRUE(scope_.loop().loop().runUntil([this] { return packets_ > 0; }));
        // What was sent to us before we were connected waits at the stand-in: fetch it, as
        // the chat page does.
        const auto body = ChatMessageBody::userIdBody(me);
        CommonObject::sharedInstance()->postData(
            Utils::packageWithBody(body, ChatMessageBody::kFetchStored, 1));
        list = std::make_shared<MessageViewController>();
        nav_ = std::make_shared<platform::NavigationController>(list);
        scope_.show(nav_);
        ui().advance(0.5);
        EXPECT_TRUE(waitFor([] { return RequestManage::requestsInFlight() == 0; }));
    }
    ~GroupClient() {
        CommonObject::groupManageHandler = nullptr;
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
    }

    platform::UiDriver& ui() { return scope_.ui(); }
    bool waitFor(const std::function<bool()>& done) {
        return scope_.loop().loop().runUntil([&] {
            if (done()) return true;
            ui().advance(0.1);
            return false;
        });
    }
    std::vector<PrivateDataPtr> rows(const std::string& room) {
        return wines_model::shareObject()->getPrivateOnePerson(room, me_);
    }
    bool hasRow(const std::string& room, const std::string& content, int type = -1) {
        for (const auto& r : rows(room))
            if (r->content.value_or("") == content && (type < 0 || r->type == type)) return true;
        return false;
    }
    int countRows(const std::string& room, const std::string& content) {
        int n = 0;
        for (const auto& r : rows(room)) n += r->content.value_or("") == content;
        return n;
    }
    // Waits for a pending invitation in the conversation list and accepts it; the group id.
    std::string acceptInvitation() {
        std::string group;
        EXPECT_TRUE(waitFor([&] {
            for (const auto& r : list->messageArray)
                if (r->type == 1 || r->type == 2) group = r->roomId.value_or("");
            return !group.empty();
        }));
        int row = 0;
        while (row < int(list->messageArray.size()) &&
               list->messageArray[size_t(row)]->roomId.value_or("") != group)
            ++row;
        auto cell = std::dynamic_pointer_cast<TalkCell>(
            list->talkTableView->cellForRowAtIndexPath(platform::IndexPath{0, row}));
        EXPECT_TRUE(cell && ui().tap(cell->agreeButton));
        EXPECT_TRUE(
            waitFor([&] { return hasRow(group, "加入群：" + groupName(group) + "成功", 8); }));
        return group;
    }
    std::string groupName(const std::string& group) {
        for (const auto& r : rows(group))
            if (r->userNickName) return *r->userNickName;
        return {};
    }
    // Opens the group's chat and sends a text.
    void say(const std::string& group, const std::string& text) {
        auto chat = std::make_shared<TalkViewController>();
        chat->setTalkAnaId(group);
        chat->setRoomId(group);
        chat->setIsGroup(true);
        chat->setAnaHeadNickName(groupName(group));
        chat->setGroupDict(
            platform::Dictionary::make({{"Id", group}, {"GroupName", groupName(group)}}));
        nav_->pushViewController(chat, false);
        ui().advance(0.5);
        // A toast of the group results may still cover the input bar: send directly.
        chat->messageTextField->setText(text);
        chat->sendMessage();
        ui().advance(0.5);
        nav_->popToRootViewController(false);
        ui().advance(0.5);
    }
    void send(int type, int group, const std::string& info) {
        ManageGroupPackage::sendManageGroupType(type, group, std::stoi(me_), "用户" + me_,
                                                platform::Value(info));
    }
    int groupPackets() const { return groupPackets_; }

    std::shared_ptr<MessageViewController> list;

  private:
    std::string me_;
    platform::UiTestScope scope_;
    std::shared_ptr<platform::NavigationController> nav_;
    int groupPackets_ = 0;
    int packets_ = 0;
};

TEST(ThreeClientsGroup, DISABLED_Client) {
    const std::string role = groupEnv("FL_GROUP_ROLE");
    platform::Paths::setDataDir(groupEnv("FL_GROUP_DIR"));
    platform::UserDefaults::resetStandardUserDefaults();
    SaveRoom::deleteUnread();
    MessageViewController::resetForTesting();
    wines_model::resetForTesting();
    if (role == "owner") {
        GroupClient c(kOwner);
        c.send(kGroupCreate, 0, kFirst);
        // The own result names the new group (an accept notice may already be its newest row).
        std::string group;
        ASSERT_TRUE(c.waitFor([&] {
            for (const auto& conversation : c.list->messageArray)
                for (const auto& r : c.rows(conversation->roomId.value_or("")))
                    if (r->type == 8 && r->content.value_or("").starts_with("创建群："))
                        group = conversation->roomId.value_or("");
            return !group.empty();
        }));
        ASSERT_TRUE(c.waitFor([&] { return c.countRows(group, "接受邀请") == 1; }));
        c.send(kGroupInvite, std::stoi(group), kSecond);
        ASSERT_TRUE(c.waitFor([&] { return c.countRows(group, "接受邀请") == 2; }));
        c.say(group, "大家好");
        ASSERT_TRUE(
            c.waitFor([&] { return c.hasRow(group, "收到一") && c.hasRow(group, "收到二"); }));
        c.send(kGroupRemove, std::stoi(group), kFirst);
        ASSERT_TRUE(c.waitFor([&] { return c.hasRow(group, "踢人成功", 8); }));
        const int before = c.groupPackets();
        c.send(kGroupDissolve, std::stoi(group), "");
        ASSERT_TRUE(c.waitFor([&] { return c.groupPackets() > before; }));
        ASSERT_TRUE(c.waitFor([] { return RequestManage::requestsInFlight() == 0; }));
    } else {
        const bool first = role == "first";
        GroupClient c(first ? kFirst : kSecond);
        const std::string group = c.acceptInvitation();
        ASSERT_TRUE(c.waitFor([&] { return c.hasRow(group, "大家好"); }));
        c.say(group, first ? "收到一" : "收到二");
        // Removed (first) or dissolved (second): the group's history goes.
        ASSERT_TRUE(c.waitFor([&] { return c.rows(group).empty(); }));
        ASSERT_TRUE(c.waitFor([] { return RequestManage::requestsInFlight() == 0; }));
    }
}

// ---- The parent ----

pid_t startGroupClient(const std::string& role, const std::string& dir,
                       const service::Service& svc) {
    return platform::startChildTest(
        "ThreeClientsGroup.DISABLED_Client",
        {"FL_GROUP_ROLE=" + role, "FL_GROUP_DIR=" + dir, "FL_GROUP_ENDPOINT=" + svc.endpoint(),
         "FL_GROUP_MAIN_PORT=" + std::to_string(svc.ports().main)},
        dir);
}

int waitGroupClient(pid_t pid, const std::string& dir) {
    return platform::waitChildTest(pid, dir);
}

// "type:content" of every stored row of the room, oldest first.
std::vector<std::string> groupRowsIn(const std::string& dir, const std::string& me,
                                     const std::string& room) {
    auto db = wines_model::createAtPath(dir + "/Documents/userMessage.sqlite");
    std::vector<std::string> out;
    for (const auto& r : db->getPrivateOnePerson(room, me))
        out.push_back(std::to_string(r->type) + ":" + r->content.value_or(""));
    return out;
}

TEST(ThreeClientsGroup, CreateInviteChatRemoveDissolve) {
    platform::TestDataDir dirO, dirF, dirS;
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    const pid_t po = startGroupClient("owner", dirO.path(), svc);
    const pid_t pf = startGroupClient("first", dirF.path(), svc);
    const pid_t ps = startGroupClient("second", dirS.path(), svc);
    EXPECT_EQ(waitGroupClient(po, dirO.path()), 0);
    EXPECT_EQ(waitGroupClient(pf, dirF.path()), 0);
    EXPECT_EQ(waitGroupClient(ps, dirS.path()), 0);
    svc.stop();

    // The stand-in numbers new groups from 7001.
    const std::string g = "7001";
    const std::string name = "用户100001的群组";
    auto owner = groupRowsIn(dirO.path(), kOwner, g);
    // The two members answer in either order.
    if (owner.size() > 5) std::sort(owner.begin() + 4, owner.begin() + 6);
    EXPECT_EQ(owner,
              (std::vector<std::string>{"8:创建群：" + name + "成功", "5:接受邀请", "5:接受邀请",
                                        "8:大家好", "8:收到一", "8:收到二", "8:踢人成功"}));
    EXPECT_TRUE(groupRowsIn(dirF.path(), kFirst, g).empty());
    EXPECT_TRUE(groupRowsIn(dirS.path(), kSecond, g).empty());
}

}  // namespace
