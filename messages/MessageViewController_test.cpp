// The conversation list: unread badges, notice rows with agree and reject, group rows,
// deleting, opening a chat, and the groups request on first appearance (the stored list shows
// at once, whatever the request comes to and however slowly).
#include "messages/MessageViewController.h"

#include <sys/socket.h>

#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>
#include <future>
#include <thread>

#include "core/store/DamagedCarry.h"
#include "core/store/GroupInfo.h"
#include "core/store/SaveRoom.h"
#include "core/util/Utils.h"
#include "messages/ManageGroupPackage.h"
#include "messages/MessagesTestSupport_test.h"
#include "messages/TalkCell.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/ui/Screen.h"

namespace {

class MessageListTest : public ChatTest {
  protected:
    std::shared_ptr<MessageViewController> list;

    void SetUp() override {
        ChatTest::SetUp();
        SaveRoom::deleteUnread();
        MessageViewController::resetForTesting();
        Pages::registerPage("TalkViewController",
                            [] { return std::make_shared<TalkViewController>(); });
        list = std::make_shared<MessageViewController>();
        nav->pushViewController(list, false);
        ui().advance(0.5);
        settle();
    }
    void TearDown() override {
        list.reset();
        MessageViewController::resetForTesting();
        ChatTest::TearDown();
    }
    void storeAndAnnounce(const PrivateData& row) {
        ASSERT_TRUE(store()->insertOnePrivateMessage(row, std::string(kOwn)));
        platform::NotificationCenter::defaultCenter().postNotificationName(
            "RecvMessage", platform::Value::object(std::make_shared<PrivateData>(row)));
    }
    std::shared_ptr<TalkCell> cell(int row) {
        return std::dynamic_pointer_cast<TalkCell>(
            list->talkTableView->cellForRowAtIndexPath(platform::IndexPath{0, row}));
    }
    void receive(const std::string& json) {
        ManageGroupPackage::groupInfoResult(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    }
};

TEST_F(MessageListTest, FirstAppearanceAsksForTheGroups) {
    EXPECT_EQ(countOf("140418"), 1u);
    // The stand-in lists group 6001 for user 100001.
    EXPECT_EQ(store()->fetchGroupInfo(6001)->GroupName.value_or(""), "黄金交流群");
    EXPECT_TRUE(list->placeHolderImage && !list->placeHolderImage->isHidden());
    EXPECT_EQ(list->placeHolderImage->label().text(), "您还未联系过任何人喔~");
}

TEST_F(MessageListTest, MessagesCountUntilTheConversationIsOpened) {
    auto row = storedRow("80001", "100002", "1", "你好");
    row.userNickName = "金市新手";
    storeAndAnnounce(row);
    row.isvoice = "2";
    row.createTime = "1700000001000";
    storeAndAnnounce(row);
    ui().advance(0.1);
    ASSERT_EQ(list->messageArray.size(), 1u);
    auto c = cell(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->unReadCount->text(), "2");
    EXPECT_FALSE(c->unReadCount->isHidden());
    EXPECT_EQ(c->unReadCount->frame().width(), 15);
    EXPECT_EQ(c->contentLable->text(), "[语音]");
    EXPECT_EQ(c->userName->text(), "金市新手");
    EXPECT_TRUE(c->agreeButton->isHidden());
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("80001"), 2);

    ASSERT_TRUE(ui().tap(c));
    ui().advance(0.5);
    auto chat = std::dynamic_pointer_cast<TalkViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->roomId, "80001");
    EXPECT_EQ(chat->talkAnaId, "100002");
    EXPECT_FALSE(chat->isGroup);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("80001"), 0);
}

// A burst of messages in one turn: each counts, the list is read again once, at the end of
// the turn.
TEST_F(MessageListTest, ABurstCountsEveryMessage) {
    auto row = storedRow("80001", "100002", "1", "你好");
    for (int i = 0; i < 300; ++i) {
        row.createTime = std::to_string(1700000000000LL + i);
        storeAndAnnounce(row);
    }
    EXPECT_TRUE(list->messageArray.empty());  // not yet read again
    ui().advance(0.1);
    ASSERT_EQ(list->messageArray.size(), 1u);
    auto c = cell(0);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->unReadCount->text(), "300");
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("80001"), 300);
}

TEST_F(MessageListTest, AWideCountWidensTheBadge) {
    TalkCell c;
    c.setUnread(0);
    EXPECT_TRUE(c.unReadCount->isHidden());
    c.setUnread(123456);
    EXPECT_FALSE(c.unReadCount->isHidden());
    EXPECT_GT(c.unReadCount->frame().width(), 15);
}

TEST_F(MessageListTest, NoticeRowAgreeBecomesAGroupRow) {
    receive(
        R"({"Type":2,"GroupId":6001,"GroupName":"G","FromId":100002,"Nick":"金市新手","Time":1700000000,"Info":""})");
    ui().advance(0.1);
    ASSERT_EQ(list->messageArray.size(), 1u);
    auto c = cell(0);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->agreeButton->isHidden());
    EXPECT_EQ(c->contentLable->text(), "邀请您加入群");
    // Tapping a notice opens nothing.
    ASSERT_TRUE(ui().tap(c->userName));
    ui().advance(0.5);
    EXPECT_EQ(nav->topViewController(), list);

    ASSERT_TRUE(ui().tap(c->agreeButton));
    auto bodies = waitForBodies(10040, 1);
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = platform::Json::parse(bodies[0]).value().asDict();
    EXPECT_EQ(sent->intForKey("Type"), 5);
    EXPECT_EQ(sent->intForKey("GroupId"), 6001);
    EXPECT_EQ(sent->intForKey("FromId"), 100001);
    EXPECT_TRUE(c->agreeButton->isHidden());
    list->reloadTable();
    ASSERT_EQ(list->messageArray.size(), 1u);
    EXPECT_EQ(list->messageArray[0]->type, 8);
    // A group row shows the group table's name.
    EXPECT_EQ(cell(0)->userName->text(), "黄金交流群");
}

// The last message takes the row's free width: up to the right margin in a conversation row,
// up to the agree button in a notice row; a reused cell follows its new row's kind.
TEST_F(MessageListTest, TheLastMessageTakesTheRowsFreeWidth) {
    const double W = platform::Screen::main().size().width;
    auto group = storedRow("6001", "6001", "0", "加入群：黄金交流群成功");
    group.type = 8;
    storeAndAnnounce(group);
    ui().advance(0.1);
    receive(
        R"({"Type":2,"GroupId":7005,"GroupName":"G","FromId":100002,"Nick":"金市新手","Time":1700000001,"Info":""})");
    ui().advance(0.1);
    ui().settle();
    ASSERT_EQ(list->messageArray.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        auto c = cell(row);
        ASSERT_TRUE(c);
        const bool notice = !c->agreeButton->isHidden();
        SCOPED_TRACE(c->contentLable->text());
        const double end = c->contentLable->frame().maxX();
        if (notice)
            EXPECT_DOUBLE_EQ(end, c->agreeButton->frame().x());
        else
            EXPECT_DOUBLE_EQ(end, W - 10);
    }
    // Nothing in the list is cut, the group's message least of all.
    for (const auto& f : platform::checkLayout(scope.window()))
        EXPECT_NE(f.kind, platform::LayoutFault::Kind::TextCut) << f.describe();
    // The same cell for the other kind of row.
    auto c = cell(0);
    const bool wasNotice = !c->agreeButton->isHidden();
    c->setNoticeButtonsShown(!wasNotice);
    EXPECT_DOUBLE_EQ(c->contentLable->frame().maxX(),
                     wasNotice ? W - 10 : c->agreeButton->frame().x());
}

// The name takes the row up to the time's text, whatever the time says: a long group name
// shows whole beside an old date, and next to a short time there is more room still.
TEST_F(MessageListTest, TheNameTakesTheRoomUpToTheTime) {
    GroupInfo g;
    g.GroupId = 7001;
    g.GroupName = "用户1000001的群组";
    g.Type = 8;
    ASSERT_TRUE(store()->insertOneGroupInfo(g));
    auto group = storedRow("7001", "7001", "0", "创建群：用户1000001的群组成功");
    group.type = 8;
    storeAndAnnounce(group);
    auto recent = storedRow("80001", "100002", "1", "你好");
    recent.userNickName = "金市新手";
    recent.createTime = Utils::getNowTime();
    storeAndAnnounce(recent);
    ui().advance(0.1);
    ui().settle();
    ASSERT_EQ(list->messageArray.size(), 2u);
    std::vector<double> ends;
    for (int row = 0; row < 2; ++row) {
        auto c = cell(row);
        ASSERT_TRUE(c);
        SCOPED_TRACE(c->userName->text() + " / " + c->timeLable->text());
        const auto& time = *c->timeLable;
        const double timeStart = time.frame().maxX() - time.font().measure(time.text()).width;
        EXPECT_LE(c->userName->frame().maxX(), timeStart - 4);
        EXPECT_GE(c->userName->frame().maxX(), timeStart - 12);
        ends.push_back(c->userName->frame().maxX());
    }
    EXPECT_NE(ends[0], ends[1]);
    EXPECT_TRUE(ui().find("用户1000001的群组"));
    for (const auto& f : platform::checkLayout(scope.window()))
        EXPECT_NE(f.kind, platform::LayoutFault::Kind::TextCut) << f.describe();
}

TEST_F(MessageListTest, RejectRemovesTheRowAtOnce) {
    receive(
        R"({"Type":1,"GroupId":7005,"GroupName":"G","FromId":100002,"Nick":"金市新手","Time":1700000000})");
    ui().advance(0.1);
    ASSERT_EQ(list->messageArray.size(), 1u);
    ASSERT_TRUE(ui().tap(cell(0)->rejectButton));
    EXPECT_TRUE(list->messageArray.empty());
    EXPECT_TRUE(store()->getPrivateOnePerson("7005", kOwn).empty());
    auto bodies = waitForBodies(10040, 1);
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = platform::Json::parse(bodies[0]).value().asDict();
    EXPECT_EQ(sent->intForKey("Type"), 6);
    EXPECT_EQ(sent->intForKey("GroupId"), 7005);
    EXPECT_EQ(sent->stringForKey("Info"), "");
}

TEST_F(MessageListTest, DeletingAConversationRemovesItsRows) {
    storeAndAnnounce(storedRow("80001", "100002", "1", "a"));
    storeAndAnnounce(storedRow("80002", "100003", "1", "b"));
    ui().advance(0.1);
    ASSERT_EQ(list->messageArray.size(), 2u);
    const std::string room = list->messageArray[0]->roomId.value_or("");
    list->commitEditingStyle(*list->talkTableView, platform::TableViewCellEditingStyle::Delete,
                             platform::IndexPath{0, 0});
    EXPECT_EQ(list->messageArray.size(), 1u);
    EXPECT_TRUE(store()->getPrivateOnePerson(room, kOwn).empty());
}

TEST_F(MessageListTest, GroupRowWithoutARecordShowsAnEmptyName) {
    auto row = storedRow("9999", "9999", "1", "群消息");
    row.type = 8;
    row.userNickName = "别名";
    storeAndAnnounce(row);
    ui().advance(0.1);
    ASSERT_TRUE(cell(0));
    EXPECT_EQ(cell(0)->userName->text(), "");
    auto dict = MessageViewController::groupDictFor(6001);
    EXPECT_EQ(dict->stringForKey("GroupName"), "黄金交流群");
    EXPECT_EQ(dict->intForKey("CreaterId"), 100001);
    EXPECT_EQ(dict->stringForKey("GroupMembers"), "");
}

// A group with no icon address (one just made) shows the default group icon.
TEST_F(MessageListTest, GroupWithoutAnIconShowsTheDefaultIcon) {
    auto row = storedRow("9999", "9999", "1", "群消息");
    row.type = 8;
    storeAndAnnounce(row);
    ui().advance(0.1);
    ASSERT_TRUE(cell(0));
    auto shown = cell(0)->headImage->image();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name(), platform::Image::named("GroupIcon")->name());
}

TEST_F(MessageListTest, OwnAcceptResultCountsAndRefreshesTheGroups) {
    receive(
        R"({"Type":5,"GroupId":6001,"GroupName":"G","FromId":100001,"Time":1700000000,"Info":"1"})");
    settle();
    EXPECT_EQ(countOf("140418"), 2u);
    EXPECT_EQ(SaveRoom::readUnreadMsg()->integerForKey("6001"), 1);
}

}  // namespace

// Whatever the groups request comes to, the first appearance lists the stored conversations.
// The store found a damaged file to carry as it opened (the list's first read): the list shows
// the conversations its first step carried at once, and the others as the steps bring them, at
// turns of the run loop.
TEST_F(MessageListTest, ConversationsOfADamagedStoreShowAsTheyAreCarried) {
    constexpr int kRows = 3000, kPerRoom = 300, kStep = 500;
    const std::string waiting = platform::Paths::documents() + "/carry-source.sqlite";
    {
        auto source = wines_model::createAtPath(waiting);
        ASSERT_TRUE(source->inTransaction([&] {
            for (int i = 0; i < kRows; ++i) {
                PrivateData r = storedRow(std::to_string(90 + i / kPerRoom), "100002", "1",
                                          "carried " + std::to_string(i));
                r.createTime = std::to_string(1690000000000LL + i);
                if (!source->insertOnePrivateMessage(r, std::string(kOwn))) return false;
            }
            return true;
        }));
    }
    wines_model::resetForTesting();
    const std::string live = platform::Paths::documents() + "/userMessage.sqlite";
    ASSERT_EQ(std::rename(waiting.c_str(), (live + ".damaged.carry").c_str()), 0);
    struct Steps {
        Steps() {
            DamagedCarry::settings().rowsPerStep = kStep;
            DamagedCarry::settings().stepTime = std::chrono::milliseconds(0);
        }
        ~Steps() { DamagedCarry::settings() = {}; }
    } steps;
    list->reloadTable();
    const size_t first = list->messageArray.size();
    EXPECT_GE(first, 1u);
    EXPECT_LE(first, size_t(kStep / kPerRoom + 1));
    ui().advance(0.5);
    EXPECT_FALSE(store()->carrying());
    EXPECT_EQ(list->messageArray.size(), size_t(kRows / kPerRoom));
    ASSERT_FALSE(list->messageArray.empty());
    EXPECT_EQ(list->messageArray.front()->content.value_or(""),
              "carried " + std::to_string(kRows - 1));
}

TEST_F(ChatTest, StoredConversationsShowWhateverTheGroupsRequestAnswers) {
    struct Case {
        const char* name;
        const char* body;  // nullptr: the connection is refused
        int status;
    } cases[] = {
        {"connection refused", nullptr, 0},
        {"server error", "", 500},
        {"not JSON", "<html>busy</html>", 200},
        {"an error reply", R"({"Code":1,"Message":"失败"})", 200},
        {"no groups", R"({"Code":0,"Data":[]})", 200},
    };
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80001", "100002", "1", "a"), kOwn));
    ASSERT_TRUE(store()->insertOnePrivateMessage(storedRow("80002", "100003", "1", "b"), kOwn));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body) {
            RequestManage::setEndpointURL(svc.endpoint());
            svc.setCannedReply("140418", c.body, c.status);
        } else {
            RequestManage::setEndpointURL("http://127.0.0.1:1/req.aspx");  // nobody listens
        }
        const size_t asked = countOf("140418");
        MessageViewController::resetForTesting();
        auto list = std::make_shared<MessageViewController>();
        nav->pushViewController(list, false);
        ui().advance(0.5);
        settle();
        EXPECT_EQ(countOf("140418"), asked + (c.body ? 1 : 0));
        EXPECT_EQ(list->messageArray.size(), 2u);
        EXPECT_TRUE(list->placeHolderImage->isHidden());
        nav->popViewController(false);
        ui().advance(0.5);
    }
    MessageViewController::resetForTesting();
}

namespace {

// A slow HTTP peer on its own thread for one request: it accepts and says nothing, or sends the
// headers and nothing more, or the headers and part of the body and the rest only when the test
// releases it.
class SlowHttpPeer {
  public:
    enum class Pace { Silent, HeadersOnly, Trickle };

    SlowHttpPeer(Pace pace, std::string body)
        : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}),
          pace_(pace),
          body_(std::move(body)),
          released_(release_.get_future().share()) {
        thread_ = std::thread([this] { serve(); });
    }
    ~SlowHttpPeer() {
        releaseRest();
        // Wakes a blocking accept() when no client came, and a read of a client that stays.
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lock(mu_);
            if (client_) ::shutdown(client_, SHUT_RDWR);
        }
        thread_.join();
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) +
               "/req.aspx";
    }
    void releaseRest() {
        std::call_once(releasedOnce_, [this] { release_.set_value(); });
    }

  private:
    void serve() {
        asio::error_code ec;
        asio::ip::tcp::socket s(io_);
        acceptor_.accept(s, ec);
        if (ec) return;
        {
            std::lock_guard<std::mutex> lock(mu_);
            client_ = s.native_handle();
        }
        std::string data;
        asio::read_until(s, asio::dynamic_buffer(data), "\r\n\r\n", ec);
        if (pace_ != Pace::Silent) {
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                "Content-Length: " +
                std::to_string(body_.size()) + "\r\n\r\n";
            const std::string first =
                head + (pace_ == Pace::Trickle ? body_.substr(0, body_.size() / 2) : "");
            asio::write(s, asio::buffer(first), ec);
        }
        if (pace_ == Pace::Trickle) {
            released_.wait();
            asio::write(s, asio::buffer(body_.substr(body_.size() / 2)), ec);
        }
        // Stays until the client goes.
        char buf[256];
        while (!ec) s.read_some(asio::buffer(buf), ec);
        std::lock_guard<std::mutex> lock(mu_);
        client_ = 0;
    }

    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    Pace pace_;
    std::string body_;
    std::promise<void> release_;
    std::shared_future<void> released_;
    std::once_flag releasedOnce_;
    std::mutex mu_;
    int client_ = 0;
    std::thread thread_;
};

}  // namespace

// With the groups request slow (a peer that accepts and stalls, that sends headers and then
// nothing, or whose reply trickles), the first appearance lists the 1,001 stored messages'
// conversations in the same turn, with no time passing; the groups come with their reply.
TEST_F(ChatTest, StoredConversationsShowAtOnceWhileTheGroupsRequestIsSlow) {
    constexpr int kRooms = 25;
    ASSERT_TRUE(store()->inTransaction([&] {
        for (int i = 0; i < 1000; ++i) {
            auto row = storedRow(std::to_string(80000 + i % kRooms), "100002", "1",
                                 "消息 " + std::to_string(i));
            row.createTime = std::to_string(1700000000000LL + i);
            if (!store()->insertOnePrivateMessage(row, kOwn)) return false;
        }
        return true;
    }));
    auto groupRow = storedRow("6001", "100002", "1", "群消息");
    groupRow.type = 8;
    ASSERT_TRUE(store()->insertOnePrivateMessage(groupRow, kOwn));
    ASSERT_TRUE(store()->deleteAllGroup());
    const std::string groups =
        R"({"Code":0,"Data":[{"Id":6001,"GroupName":"慢回复的群","GroupIcon":"","CreaterId":100001,"CreatorNickName":"稳健投资者"}]})";
    using Pace = SlowHttpPeer::Pace;
    struct Case {
        const char* name;
        Pace pace;
    } cases[] = {
        {"accepts and stalls", Pace::Silent},
        {"headers and then nothing", Pace::HeadersOnly},
        {"a reply that trickles", Pace::Trickle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowHttpPeer peer(c.pace, groups);
        RequestManage::setEndpointURL(peer.url());
        MessageViewController::resetForTesting();
        auto list = std::make_shared<MessageViewController>();
        const auto start = loop().clock().now();
        nav->pushViewController(list, false);
        loop().runUntilIdle();
        EXPECT_EQ(RequestManage::requestsInFlight(), 1u);
        ASSERT_EQ(list->messageArray.size(), size_t(kRooms + 1));
        EXPECT_TRUE(list->placeHolderImage->isHidden());
        EXPECT_EQ(loop().clock().now() - start, platform::Duration::zero());
        // The newest conversation is the group's; its name waits for the reply.
        ASSERT_EQ(list->messageArray[0]->roomId, "6001");
        auto first = std::dynamic_pointer_cast<TalkCell>(
            list->talkTableView->cellForRowAtIndexPath(platform::IndexPath{0, 0}));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->userName->text(), "");
        std::cout << "[ slow 140418 ] " << c.name << ": " << list->messageArray.size()
                  << " conversations shown after "
                  << std::chrono::duration<double>(loop().clock().now() - start).count()
                  << " s of the clock\n";

        if (c.pace == Pace::Trickle) {
            peer.releaseRest();
            ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
            loop().runUntilIdle();
            EXPECT_EQ(store()->fetchGroupInfo(6001)->GroupName.value_or(""), "慢回复的群");
            first = std::dynamic_pointer_cast<TalkCell>(
                list->talkTableView->cellForRowAtIndexPath(platform::IndexPath{0, 0}));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->userName->text(), "慢回复的群");
        } else {
            // The request times out: the list stays as it is.
            ui().advance(16);
            ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
            EXPECT_EQ(list->messageArray.size(), size_t(kRooms + 1));
            EXPECT_TRUE(list->placeHolderImage->isHidden());
        }
        nav->popViewController(false);
        ui().advance(0.5);
        ASSERT_TRUE(store()->deleteAllGroup());
    }
    MessageViewController::resetForTesting();
}
