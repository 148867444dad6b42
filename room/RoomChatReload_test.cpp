// The room chat's own messages across a reload of the chat (the history that answers every
// enter, also the one the main link sends again when it comes back), against the stand-in on
// 127.0.0.1: what the user sent and the history does not hold yet stays shown after it, once;
// once the history (or the service's echo) holds it, it is shown once, in the history's place.
#include <algorithm>
#include <cstdint>
#include <mutex>

#include "core/net/CommonObject.h"
#include "platform/foundation/Json.h"
#include "room/GroupTalkView.h"
#include "room/RoomChatSent.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

// A chat record's JSON text with its time moved by `seconds`, as a service that stamps its
// own time would keep or echo it.
std::string reloadRestamped(const std::string& recordJson, int64_t seconds) {
    const Dict record = Json::parse(recordJson).value().asDict();
    record->setObject(Value(record->objectForKey("chartTime").integerValue() + seconds),
                      "chartTime");
    return Json::write(Value(record)).value();
}

class RoomChatReloadTest : public RoomTest {
  protected:
    void SetUp() override {
        RoomTest::SetUp();
        NotificationCenter::defaultCenter().addObserver(
            reloadOwner_, "GROUNTALK_HISTORY", [this](const Notification&) { ++histories; });
        defaults().setObject(Value("7"), "UserId");
        defaults().setObject(Value("我自己"), "NickName");
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(reloadOwner_);
        RoomTest::TearDown();
    }
    GroupTalkView& panel() { return *room->chat().table(); }
    // Opens the room and waits for its history (the stand-in's two seed records).
    void openForReload() {
        open(row(0));
        ASSERT_TRUE(loop().runUntil([&] { return histories == 1; }));
        ASSERT_EQ(panel().groupTalkArray.size(), 2u);
        room->chatButtonAction(*room->leftBar().chatButton());
    }
    void reloadSend(const std::string& text) {
        ASSERT_TRUE(ui().tap(panel().messageTextField));
        ASSERT_TRUE(ui().type(text));
        ASSERT_TRUE(ui().tap(panel().sendButton));
    }
    // The rows that show this text.
    size_t reloadShown(const std::string& text) {
        const auto& rows = panel().groupTalkArray;
        return size_t(std::count_if(rows.begin(), rows.end(),
                                    [&](const auto& r) { return r->chatMsg == text; }));
    }
    // The chat messages of this text the stand-in received.
    size_t reloadReceived(const std::string& text) {
        size_t n = 0;
        for (const auto& body : roomBodies(2, 7)) {
            auto record = Json::parse(Json::parse(body).value().asDict()->stringForKey("Json"));
            n += record && record.value().asDict()->stringForKey("chatMsg") == text;
        }
        return n;
    }
    // Turns the loop, the clock going on, until done.
    bool reloadUntil(const std::function<bool()>& done) {
        return loop().runUntil([&] {
            if (done()) return true;
            ui().advance(0.25);
            return false;
        });
    }
    service::Service::Options samePorts() const {
        return {.httpPort = svc.ports().http,
                .mainPort = svc.ports().main,
                .secondPort = svc.ports().second,
                .audioPort = svc.ports().audio};
    }

    int histories = 0;

  private:
    std::shared_ptr<int> reloadOwner_ = std::make_shared<int>(0);
};

// Sent while the link is down: the message waits for the link, the link comes back and enters
// the room again before it sends the message, so the history that answers comes without it. The
// message stays shown, once, after the history; the next reload holds it and shows it once.
TEST_F(RoomChatReloadTest, SentWhileDownStaysThroughTheReloadThatLacksIt) {
    openForReload();
    const auto options = samePorts();
    svc.stop();
    ASSERT_TRUE(loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    reloadSend("掉线时说的");
    EXPECT_EQ(reloadShown("掉线时说的"), 1u);

    ASSERT_TRUE(svc.start(options).ok());
    ASSERT_TRUE(reloadUntil([&] { return histories == 2 && reloadReceived("掉线时说的") == 1; }));
    // The history came first (the room entered again, then the message went).
    std::vector<int> commands;
    for (const auto& p : roomPackets()) commands.push_back(int(p->intForKey("SendCommand")));
    EXPECT_EQ(commands, (std::vector<int>{3, 7}));
    ASSERT_EQ(panel().groupTalkArray.size(), 3u);
    EXPECT_EQ(reloadShown("掉线时说的"), 1u);
    EXPECT_EQ(panel().groupTalkArray.back()->chatMsg, "掉线时说的");
    EXPECT_EQ(panel().groupTalkArray.back()->status, "0");
    EXPECT_EQ(panel().groupTalkTable->numberOfRowsInSection(0), 3);

    // The next reload holds it: shown once, where the history has it.
    room->intoPlayNow();
    ASSERT_TRUE(reloadUntil([&] { return histories == 3; }));
    ASSERT_EQ(panel().groupTalkArray.size(), 3u);
    EXPECT_EQ(reloadShown("掉线时说的"), 1u);
    EXPECT_EQ(panel().groupTalkArray.back()->status, "0");
    EXPECT_EQ(room->chat().waitingForHistory(), 0u);
    EXPECT_EQ(reloadReceived("掉线时说的"), 1u);
}

// Sent with the link up and taken by the stand-in before the next enter: that reload already
// holds it, and it is shown once; a second message sent after the enter and before its answer
// stays after the history.
TEST_F(RoomChatReloadTest, AReloadThatHoldsItShowsItOnce) {
    openForReload();
    reloadSend("在线说的");
    ASSERT_TRUE(reloadUntil([&] { return reloadReceived("在线说的") == 1; }));
    room->intoPlayNow();
    reloadSend("进房后马上说的");
    ASSERT_TRUE(reloadUntil([&] { return histories == 2; }));
    std::vector<std::string> texts;
    for (const auto& r : panel().groupTalkArray) texts.push_back(r->chatMsg);
    ASSERT_EQ(texts.size(), 4u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[2], "在线说的");
    EXPECT_EQ(texts[3], "进房后马上说的");
    EXPECT_EQ(reloadShown("在线说的"), 1u);
    EXPECT_EQ(reloadShown("进房后马上说的"), 1u);
    ASSERT_TRUE(reloadUntil([&] { return reloadReceived("进房后马上说的") == 1; }));
    EXPECT_EQ(reloadReceived("在线说的"), 1u);
}

// The service's echo of one's own message is not shown; a reload that holds the message after
// the echo shows it once.
TEST_F(RoomChatReloadTest, TheEchoAndThenTheHistoryShowItOnce) {
    openForReload();
    reloadSend("回声");
    ASSERT_TRUE(reloadUntil([&] { return reloadReceived("回声") == 1; }));
    // The stand-in relays to the room's others only: echo the sent packet to this client.
    svc.push(service::Link::kMain, {.type = 10005, .body = roomBodies(2, 7).back()});
    ASSERT_TRUE(reloadUntil([&] { return room->chat().waitingForHistory() == 0; }));
    EXPECT_EQ(reloadShown("回声"), 1u);
    room->intoPlayNow();
    ASSERT_TRUE(reloadUntil([&] { return histories == 2; }));
    EXPECT_EQ(reloadShown("回声"), 1u);
    EXPECT_EQ(panel().groupTalkArray.size(), 3u);
}

}  // namespace

namespace {

using SentRecord = RoomChatSent::Record;

SentRecord sentRecordOf(const std::string& text, int64_t second = 1700000000, int from = 7) {
    auto r = LiveMessageBody::init();
    r->accountFrom = from;
    r->pattern = 1;
    r->chatMsg = text;
    r->chartTime = second;
    r->status = from == 7 ? "0" : "1";
    return r;
}

// The same message as the service's history carries it: a record of its own.
SentRecord sentCopyOf(const SentRecord& r) {
    return std::make_shared<LiveMessageBody>(*r);
}

std::vector<std::string> sentTexts(const std::vector<SentRecord>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r->chatMsg);
    return out;
}

// The rules by which a sent message waits for a history, on records alone.
TEST(RoomChatSent, WhatStaysAfterAHistory) {
    const auto a = sentRecordOf("A"), b = sentRecordOf("B"), c = sentRecordOf("C");
    const auto other = sentRecordOf("他人", 1700000000, 8);
    const std::vector<SentRecord> shown{other, a, b, c};
    struct Case {
        const char* name;
        std::vector<SentRecord> history;
        std::vector<std::string> kept;
        size_t waiting;
    } cases[] = {
        {"none held: all stay", {sentCopyOf(other)}, {"A", "B", "C"}, 3},
        {"the last held: the earlier ones are let go", {sentCopyOf(c)}, {}, 0},
        {"the first held: the later ones stay", {sentCopyOf(a)}, {"B", "C"}, 2},
        {"held out of order", {sentCopyOf(b), sentCopyOf(a)}, {"C"}, 1},
        {"another sender's equal text holds nothing",
         {sentRecordOf("A", 1700000000, 8)},
         {"A", "B", "C"},
         3},
        {"another time within the window holds it", {sentRecordOf("B", 1700000000 - 75)}, {"C"}, 1},
        {"a time past the window holds nothing",
         {sentRecordOf("B", 1700000000 + RoomChatSent::kClockWindow + 1)},
         {"A", "B", "C"},
         3},
    };
    for (const auto& k : cases) {
        RoomChatSent sent;
        for (const auto& r : {a, b, c}) sent.sent(r);
        EXPECT_EQ(sentTexts(sent.reload(k.history, shown, {})), k.kept) << k.name;
        EXPECT_EQ(sent.waiting(), k.waiting) << k.name;
    }
}

TEST(RoomChatSent, ASecondHistoryWithoutItLetsItGo) {
    const auto a = sentRecordOf("A");
    RoomChatSent sent;
    sent.sent(a);
    EXPECT_EQ(sentTexts(sent.reload({}, {a}, {})), std::vector<std::string>{"A"});
    EXPECT_EQ(sentTexts(sent.reload({}, {a}, {})), std::vector<std::string>{});
    EXPECT_EQ(sent.waiting(), 0u);
}

// Two equal messages sent in one second: a history that holds one leaves the other.
TEST(RoomChatSent, EqualMessagesAreCounted) {
    const auto first = sentRecordOf("看多"), second = sentRecordOf("看多");
    RoomChatSent sent;
    sent.sent(first);
    sent.sent(second);
    const auto kept = sent.reload({sentCopyOf(first)}, {first, second}, {});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], second);
    const auto none = sent.reload({sentCopyOf(first), sentCopyOf(second)}, {second}, {});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(sent.waiting(), 0u);
}

TEST(RoomChatSent, EchoesUploadsAndRowsNoLongerShown) {
    const auto a = sentRecordOf("A"), b = sentRecordOf("B"), c = sentRecordOf("C");
    auto placeholder = LiveMessageBody::init();
    placeholder->pattern = 3;
    placeholder->status = "0";
    RoomChatSent sent;
    for (const auto& r : {a, b, c}) sent.sent(r);
    // The echo of B: the service has it; an echo of no message changes nothing.
    sent.echoed({sentCopyOf(b), sentRecordOf("X")});
    EXPECT_EQ(sent.waiting(), 2u);
    // A is no longer shown (dropped past the row limit): it does not come back.
    const auto kept =
        sent.reload({}, {b, placeholder, c}, [&](const SentRecord& r) { return r == placeholder; });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], placeholder);
    EXPECT_EQ(kept[1], c);
    EXPECT_EQ(sent.waiting(), 1u);
}

TEST(RoomChatSent, SameMessageComparesWhatTheServiceKeeps) {
    const auto base = sentRecordOf("图");
    base->pattern = 3;
    base->imgUrl = "http://127.0.0.1:1/o.png";
    base->imgThumUrl = "http://127.0.0.1:1/t.png";
    base->voiceData = {1, 2, 3};
    base->voiceLong = 3;
    auto copy = sentCopyOf(base);
    copy->status = "1";
    copy->recordid = 99;
    copy->nickName = "改过的昵称";
    EXPECT_TRUE(RoomChatSent::sameMessage(*base, *copy));
    // The service's own time, either side of the client's within the window.
    for (const int64_t by :
         {int64_t(1), -int64_t(1), RoomChatSent::kClockWindow, -RoomChatSent::kClockWindow}) {
        auto stamped = sentCopyOf(base);
        stamped->chartTime += by;
        EXPECT_TRUE(RoomChatSent::sameMessage(*base, *stamped)) << by;
    }
    const std::function<void(LiveMessageBody&)> changes[] = {
        [](LiveMessageBody& r) { r.accountFrom = 8; },
        [](LiveMessageBody& r) { r.pattern = 1; },
        [](LiveMessageBody& r) { r.chartTime += RoomChatSent::kClockWindow + 1; },
        [](LiveMessageBody& r) { r.chartTime -= RoomChatSent::kClockWindow + 1; },
        [](LiveMessageBody& r) { r.chartTime = INT64_MIN; },
        [](LiveMessageBody& r) { r.chatMsg = "别的"; },
        [](LiveMessageBody& r) { r.imgUrl.clear(); },
        [](LiveMessageBody& r) { r.imgThumUrl.clear(); },
        [](LiveMessageBody& r) { r.voiceData.pop_back(); },
        [](LiveMessageBody& r) { r.voiceLong = 4; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        auto changed = sentCopyOf(base);
        changes[i](*changed);
        EXPECT_FALSE(RoomChatSent::sameMessage(*base, *changed)) << i;
    }
}

// A service that stamps the messages with its own clock: its history and its echo carry
// another time than the client sent. They still hold the message: it is shown once.
TEST_F(RoomChatReloadTest, TheServicesOwnTimeStillHoldsTheMessage) {
    openForReload();
    reloadSend("服务端的时间");
    ASSERT_TRUE(reloadUntil([&] { return reloadReceived("服务端的时间") == 1; }));
    {
        std::lock_guard<std::recursive_mutex> lock(svc.state().mutex());
        auto& kept = svc.state().roomChat()[50001];
        ASSERT_FALSE(kept.empty());
        kept.front() = reloadRestamped(kept.front(), 95);
    }
    room->intoPlayNow();
    ASSERT_TRUE(reloadUntil([&] { return histories == 2; }));
    EXPECT_EQ(reloadShown("服务端的时间"), 1u);
    EXPECT_EQ(room->chat().waitingForHistory(), 0u);

    reloadSend("回声的时间");
    ASSERT_TRUE(reloadUntil([&] { return reloadReceived("回声的时间") == 1; }));
    EXPECT_EQ(room->chat().waitingForHistory(), 1u);
    const Dict envelope = Json::parse(roomBodies(2, 7).back()).value().asDict();
    envelope->setObject(Value(reloadRestamped(envelope->stringForKey("Json"), -40)), "Json");
    svc.push(service::Link::kMain, {.type = 10005, .body = Json::write(Value(envelope)).value()});
    ASSERT_TRUE(reloadUntil([&] { return room->chat().waitingForHistory() == 0; }));
    EXPECT_EQ(reloadShown("回声的时间"), 1u);
}

}  // namespace
