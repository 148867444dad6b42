// The room's chat list and chat panel against the stand-in: live and history pushes, sending
// text, the guest's login page, the row limit, the input bar, the level bands and a picture
// upload from the picker through the crop page, portrait pages over the landscape room.
#include <algorithm>
#include <cmath>
#include <map>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/UtilsPacket.h"
#include "core/ui/LoginPage.h"
#include "platform/audio/AudioInput.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Json.h"
#include "platform/net/ImageLoader.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/testing/DamageCheck.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Keyboard.h"
#include "room/CropTestViewController.h"
#include "room/GroupTalkCell.h"
#include "room/GroupTalkView.h"
#include "room/RoomCommands.h"
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

class TestRoomLoginPage : public ViewController, public LoginPage {
  public:
    void setDelegete(std::weak_ptr<LoginPageDelegate>) override {}
    std::shared_ptr<LoginPageDelegate> delegete() const override { return nullptr; }
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        setTitle("登录页");
    }
};

class RoomChatTest : public RoomTest {
  protected:
    void SetUp() override {
        RoomTest::SetUp();
        Pages::registerPage("LoginViewViewController",
                            [] { return std::make_shared<TestRoomLoginPage>(); });
    }
    void logIn() {
        defaults().setObject(Value("7"), "UserId");
        defaults().setObject(Value("我自己"), "NickName");
    }
    GroupTalkView& panel() { return *room->chat().table(); }
    // Opens the room, takes the stand-in's history (two records) and empties the list.
    void openRoom() {
        open(row(0));
        ASSERT_TRUE(loop().runUntil([&] { return panel().groupTalkArray.size() == 2; }));
        panel().groupTalkArray.clear();
        panel().reloadAndScrollToEnd(false);
    }
    // Opens the chat panel by its button and lets it settle.
    void openChat() {
        room->chatButtonAction(*room->leftBar().chatButton());
        ui().advance(0.5);
    }
    // A "GROUNTALK" push of one record from `from`, as the link posts it.
    void chatPush(int from, const std::string& text, const char* name = "GROUNTALK") {
        const std::string record = R"({"accountFrom":)" + std::to_string(from) + R"(,"chatMsg":")" +
                                   text +
                                   R"(","pattern":1,"nickName":"老王","chartTime":1700000000})";
        const std::string json =
            std::string(name) == "GROUNTALK" ? record : R"({"chart_records":[)" + record + "]}";
        NotificationCenter::defaultCenter().postNotificationName(
            name, Value(Dictionary::make({{"SendKind", Value(2)},
                                          {"SendCommand", Value(7)},
                                          {"RoomNumber", Value(50001)},
                                          {"Json", Value(json)}})));
    }
    bool presentsLogin() {
        auto shown = room->presentedViewController();
        auto nav = std::dynamic_pointer_cast<NavigationController>(shown);
        return nav && std::dynamic_pointer_cast<TestRoomLoginPage>(nav->topViewController());
    }
    std::vector<Dict> chatRecords() {
        std::vector<Dict> out;
        for (const auto& body : roomBodies(2, 7))
            out.push_back(Json::parse(Json::parse(body).value().asDict()->stringForKey("Json"))
                              .value()
                              .asDict());
        return out;
    }
};

TEST_F(RoomChatTest, LivePushesAppendAndMarkOnlyWhileThePanelIsClosed) {
    logIn();
    openRoom();
    // The echo of one's own message changes nothing.
    chatPush(7, "自己的");
    EXPECT_TRUE(panel().groupTalkArray.empty());
    EXPECT_TRUE(room->leftBar().msgNew()->isHidden());
    chatPush(8, "第一条");
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->status, "1");
    EXPECT_FALSE(room->leftBar().msgNew()->isHidden());
    // The chat button opens the panel and takes the mark away; pushes then leave it hidden.
    room->chatButtonAction(*room->leftBar().chatButton());
    EXPECT_TRUE(room->isChatPanelOpen());
    EXPECT_TRUE(room->leftBar().msgNew()->isHidden());
    EXPECT_EQ(panel().groupTalkTable->contentOffset().y, 0);
    for (int i = 0; i < 12; ++i) chatPush(8, "又一条");
    EXPECT_TRUE(room->leftBar().msgNew()->isHidden());
    EXPECT_DOUBLE_EQ(
        panel().groupTalkTable->contentOffset().y,
        panel().groupTalkTable->contentSize().height - panel().groupTalkTable->bounds().height());
    // A history push replaces everything.
    chatPush(7, "历史", "GROUNTALK_HISTORY");
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->status, "0");
    EXPECT_EQ(panel().groupTalkArray[0]->chatMsg, "历史");
    ImagePickerController::useAlbumFolder();
}

TEST_F(RoomChatTest, TheListKeepsItsLastRowsOnly) {
    openRoom();
    std::vector<std::shared_ptr<LiveMessageBody>> many;
    for (int i = 0; i < 600; ++i) {
        auto r = LiveMessageBody::init();
        r->recordid = i;
        many.push_back(r);
    }
    panel().appendRecords(many);
    ASSERT_EQ(panel().groupTalkArray.size(), GroupTalkView::kMaxRows);
    EXPECT_EQ(panel().groupTalkArray.front()->recordid, 100);
    EXPECT_EQ(panel().groupTalkArray.back()->recordid, 599);
    panel().reloadAndScrollToEnd(false);

    // At the limit a record pushed drops the oldest: the table takes the two rows alone, the
    // bubbles on screen move up with their records, and it ends as a whole reload would.
    auto& table = *panel().groupTalkTable;
    std::map<const LiveMessageBody*, std::shared_ptr<TableViewCell>> onScreen;
    for (const auto& ip : table.indexPathsForVisibleRows())
        onScreen[panel().groupTalkArray[size_t(ip.row)].get()] = table.cellForRowAtIndexPath(ip);
    ASSERT_FALSE(onScreen.empty());
    auto pushed = LiveMessageBody::init();
    pushed->recordid = 600;
    pushed->status = "1";
    pushed->pattern = 1;
    pushed->chatMsg = "最新";
    panel().appendRecords({pushed});
    panel().reloadAndScrollToEnd(false);
    ASSERT_EQ(table.numberOfRowsInSection(0), int(GroupTalkView::kMaxRows));
    size_t kept = 0;
    for (const auto& ip : table.indexPathsForVisibleRows()) {
        auto found = onScreen.find(panel().groupTalkArray[size_t(ip.row)].get());
        if (found != onScreen.end() && found->second == table.cellForRowAtIndexPath(ip)) ++kept;
    }
    EXPECT_GE(kept, onScreen.size() - 1);
    ASSERT_FALSE(table.indexPathsForVisibleRows().empty());
    EXPECT_EQ(table.indexPathsForVisibleRows().back().row, int(GroupTalkView::kMaxRows) - 1);
    std::vector<Rect> rows;
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
        rows.push_back(table.rectForRowAtIndexPath(IndexPath::forRow(r, 0)));
    const Point offset = table.contentOffset();
    table.reloadData();
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r)
        EXPECT_EQ(table.rectForRowAtIndexPath(IndexPath::forRow(r, 0)), rows[size_t(r)]) << r;
    EXPECT_EQ(table.contentOffset(), offset);
}

// Pushes one after another in a turn, across the row limit, with a history push and a picture
// replacing its placeholder among them: after each the table has a row for every record, the
// bubbles in view show their own records, and the rows lie as a whole reload lays them.
TEST_F(RoomChatTest, TheTableFollowsTheListThroughMixedPushes) {
    openRoom();
    auto& table = *panel().groupTalkTable;
    auto agrees = [&](const char* step) {
        const auto& list = panel().groupTalkArray;
        ASSERT_EQ(table.numberOfRowsInSection(0), int(list.size())) << step;
        for (const auto& ip : table.indexPathsForVisibleRows()) {
            auto cell = std::dynamic_pointer_cast<GroupTalkCell>(table.cellForRowAtIndexPath(ip));
            ASSERT_TRUE(cell) << step;
            EXPECT_EQ(cell->dic, list[size_t(ip.row)]) << step << " row " << ip.row;
        }
        // No other bubble is left on the table, where a tap would reach no row.
        size_t shown = 0;
        for (const auto& v : table.subviews())
            shown += std::dynamic_pointer_cast<GroupTalkCell>(v) && !v->isHidden();
        EXPECT_EQ(shown, table.indexPathsForVisibleRows().size()) << step;
        std::vector<Rect> rows;
        for (int r = 0; r < int(list.size()); ++r)
            rows.push_back(table.rectForRowAtIndexPath(IndexPath::forRow(r, 0)));
        const double height = table.contentSize().height;
        table.reloadData();
        EXPECT_EQ(table.contentSize().height, height) << step;
        for (int r = 0; r < int(list.size()); ++r)
            ASSERT_EQ(table.rectForRowAtIndexPath(IndexPath::forRow(r, 0)), rows[size_t(r)])
                << step << " row " << r;
    };
    for (int i = 0; i < 40; ++i) chatPush(8, std::string(size_t(1 + i % 5) * 12, 'a'));
    agrees("pushes");
    chatPush(8, "旧的", "GROUNTALK_HISTORY");
    for (int i = 0; i < 3; ++i) chatPush(8, "历史之后");
    agrees("history, then pushes");
    std::vector<std::shared_ptr<LiveMessageBody>> many;
    for (int i = 0; i < int(GroupTalkView::kMaxRows) + 7; ++i) {
        auto r = LiveMessageBody::init();
        r->status = "1";
        r->pattern = 1;
        r->chatMsg = std::string(size_t(1 + i % 3) * 20, 'b');
        many.push_back(r);
    }
    panel().appendRecords(many);
    panel().reloadAndScrollToEnd(false);
    for (int i = 0; i < 25; ++i) chatPush(8, "满了之后");
    agrees("past the limit");
    auto picture = LiveMessageBody::init();
    picture->status = "1";
    picture->pattern = 3;
    const size_t at = panel().groupTalkArray.size() - 2;
    panel().groupTalkArray[at] = picture;
    chatPush(8, "图片之后");
    agrees("a row replaced, then a push");
    chatPush(8, "全部换掉", "GROUNTALK_HISTORY");
    agrees("history again");
}

TEST_F(RoomChatTest, RowHeightsFollowTheirRecordsThroughReplacedLists) {
    openRoom();
    auto& table = *panel().groupTalkTable;
    for (int round = 0; round < 20; ++round) {
        // Freed records' addresses come back for the next round's records.
        panel().groupTalkArray.clear();
        auto text = LiveMessageBody::init();
        text->status = "1";
        text->pattern = 1;
        text->chatMsg = round % 2 ? "短" : std::string(300, 'x');
        auto picture = LiveMessageBody::init();
        picture->status = "1";
        picture->pattern = 3;
        panel().appendRecords(round % 2 ? std::vector{text, picture} : std::vector{picture, text});
        panel().reloadAndScrollToEnd(false);
        auto fresh = GroupTalkCell::load(panel().bounds().width());
        fresh->initCell(text);
        const int textRow = round % 2 ? 0 : 1;
        EXPECT_EQ(panel().heightForRowAtIndexPath(table, IndexPath::forRow(textRow, 0)),
                  fresh->height());
        EXPECT_EQ(panel().heightForRowAtIndexPath(table, IndexPath::forRow(1 - textRow, 0)), 128);
    }
}

// A push that names no room is taken as the open room's; one that names another room is not.
TEST_F(RoomChatTest, APushThatNamesNoRoomIsThisRooms) {
    openRoom();
    auto push = [](std::optional<Value> room, const std::string& text) {
        auto envelope = Dictionary::make(
            {{"SendKind", Value(2)},
             {"SendCommand", Value(7)},
             {"Json", Value(R"({"accountFrom":8,"chatMsg":")" + text +
                            R"(","pattern":1,"nickName":"老王","chartTime":1700000000})")}});
        if (room) envelope->setObject(*room, "RoomNumber");
        NotificationCenter::defaultCenter().postNotificationName("GROUNTALK", Value(envelope));
    };
    push(std::nullopt, "no room named");
    push(Value(50002), "another room");
    push(Value("50001"), "this room");
    std::vector<std::string> texts;
    for (const auto& r : panel().groupTalkArray) texts.push_back(r->chatMsg);
    EXPECT_EQ(texts, (std::vector<std::string>{"no room named", "this room"}));
}

// While the main link is down the room chat waits in its queue and goes, once, after the room
// is entered again; when the queue is full the input is refused with a toast and stays.
TEST_F(RoomChatTest, TypedWhileDownWaitsAndPastTheBoundIsRefused) {
    logIn();
    openRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    const service::Service::Options options{.httpPort = svc.ports().http,
                                            .mainPort = svc.ports().main,
                                            .secondPort = svc.ports().second,
                                            .audioPort = svc.ports().audio};
    svc.stop();
    ASSERT_TRUE(loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    panel().messageTextField->setText("掉线时说的");
    room->groupTalkSend();
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);

    auto link = CommonObject::sharedInstance();
    while (link->canSendTyped(RoomCommands::kRoomPacketType))
        link->postData(Utils::packageWithBody({}, 9999, 1));
    panel().messageTextField->setText("一条太多");
    room->groupTalkSend();
    EXPECT_TRUE(ui().exists(TypedRefusal::kTooManyWaitingText));
    EXPECT_EQ(panel().messageTextField->text(), "一条太多");
    EXPECT_EQ(panel().groupTalkArray.size(), 1u);
    ui().advance(2);  // the toast goes

    ASSERT_TRUE(svc.start(options).ok());
    ASSERT_TRUE(loop().runUntil([&] {
        ui().advance(0.5);
        return !roomBodies(2, 7).empty();
    }));
    EXPECT_EQ(chatRecords().size(), 1u);
    EXPECT_EQ(chatRecords()[0]->stringForKey("chatMsg"), "掉线时说的");
    // The room is entered again first (its enter is what the link restores).
    std::vector<int> commands;
    for (const auto& p : svc.recorder().packets(service::Link::kMain)) {
        if (p.packet.type != 10005) continue;
        auto envelope = Json::parse(p.packet.body);
        if (envelope) commands.push_back(int(envelope.value()["SendCommand"].integerValue()));
    }
    EXPECT_EQ(commands, (std::vector<int>{3, 7}));
}

// With the main link closed on purpose (the app in the background) nothing would wait for the
// room chat: the input is refused as the network being down, not as too many waiting.
TEST_F(RoomChatTest, ClosedOnPurposeRefusesAsTheNetworkDown) {
    logIn();
    openRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    CommonObject::sharedInstance()->diconnectSocket();
    panel().messageTextField->setText("后台时说的");
    room->groupTalkSend();
    EXPECT_TRUE(ui().exists(TypedRefusal::kNetworkDownText));
    EXPECT_FALSE(ui().exists(TypedRefusal::kTooManyWaitingText));
    EXPECT_EQ(panel().messageTextField->text(), "后台时说的");
    EXPECT_TRUE(panel().groupTalkArray.empty());
}

TEST_F(RoomChatTest, SendingTextAsGuestAndAsUser) {
    openRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    panel().messageTextField->setText("游客的话");
    room->groupTalkSend();
    EXPECT_TRUE(presentsLogin());
    room->dismissViewController(false);
    loop().runUntilIdle();

    logIn();
    panel().messageTextField->setText("");
    room->groupTalkSend();
    EXPECT_TRUE(ui().exists("请输入发送内容"));
    ui().advance(2);  // the toast goes
    // A typed line break into the empty view: the break is the text, editing goes on, and
    // the send button sends it.
    ASSERT_TRUE(ui().tap(panel().messageTextField));
    ASSERT_TRUE(panel().messageTextField->isFirstResponder());
    ASSERT_TRUE(ui().type("\n"));
    loop().runUntilIdle();
    EXPECT_EQ(panel().messageTextField->text(), "\n");
    EXPECT_TRUE(panel().messageTextField->isFirstResponder());
    ASSERT_TRUE(panel().sendButton->isEnabled());
    panel().sendButtonPressed(*panel().sendButton);
    EXPECT_FALSE(panel().sendButton->isEnabled());
    EXPECT_EQ(panel().messageTextField->text(), "");
    waitForCommand(2, 7, 1);
    ASSERT_FALSE(panel().groupTalkArray.empty());
    EXPECT_EQ(panel().groupTalkArray.back()->status, "0");
    EXPECT_EQ(panel().groupTalkArray.back()->chatMsg, "\n");
    auto sent = chatRecords();
    EXPECT_EQ(sent[0]->stringForKey("chatMsg"), "\n");
    EXPECT_EQ(sent[0]->intForKey("pattern"), 1);
    EXPECT_EQ(sent[0]->intForKey("accountFrom"), 7);
}

// Return starts a new line of the message: what is typed after it goes into the input too,
// and the send button sends both lines as one message.
TEST_F(RoomChatTest, TypingGoesOnAfterReturn) {
    logIn();
    openRoom();
    openChat();
    auto& field = *panel().messageTextField;
    ASSERT_TRUE(ui().tap(panel().messageTextField));
    ASSERT_TRUE(ui().type("第一行"));
    ASSERT_TRUE(ui().type("\n"));
    ui().settle();
    EXPECT_TRUE(field.isFirstResponder());
    ASSERT_TRUE(ui().type("第二行😀👍"));
    ui().settle();
    EXPECT_EQ(field.text(), "第一行\n第二行😀👍");
    ASSERT_TRUE(ui().tap(panel().sendButton));
    waitForCommand(2, 7, 1);
    ASSERT_EQ(chatRecords().size(), 1u);
    EXPECT_EQ(chatRecords()[0]->stringForKey("chatMsg"), "第一行\n第二行😀👍");
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->chatMsg, "第一行\n第二行😀👍");
    EXPECT_EQ(field.text(), "");
}

// While the user records, the overlay hides the bubbles under it: none shows through it.
TEST_F(RoomChatTest, TheRecordingOverlayHidesTheBubblesUnderIt) {
    open(row(0));
    ASSERT_TRUE(loop().runUntil([&] { return panel().groupTalkArray.size() == 2; }));
    room->chatButtonAction(*room->leftBar().chatButton());
    ui().advance(1);
    chatPush(9, "录音时来的一条很长的消息，它的气泡从录音提示下面经过");
    ui().advance(0.5);
    panel().actionButton(*panel().actionBtn);
    const Point record = UiDriver::centerOf(*panel().recordBtn);
    scope.window().touchBegan(3, record);
    ui().advance(0.5);
    ASSERT_FALSE(panel().voiceView->isHidden());
    const Surface shot = scope.window().snapshot(2.0);
    // Where a bubble (a white picture) and the overlay's plate meet, the plate is what shows.
    const Rect plate = panel().voiceView->frameInWindow();
    int under = 0;
    for (const auto& v : ui().findAll([](View& v) {
             auto* image = dynamic_cast<ImageView*>(&v);
             return image && image->image() && image->image()->name().rfind("balloon", 0) == 0;
         })) {
        const Rect both = v->frameInWindow().intersection(plate).inset(4, 4);
        if (both.isEmpty() || !v->isVisibleOnScreen()) continue;
        ++under;
        const Color c = shot.pixel(int(both.center().x * 2), int(both.center().y * 2));
        EXPECT_LT(c.r, 0.25) << c.r;
    }
    EXPECT_GE(under, 1);  // the scene has a bubble under the overlay
    // Let go beside the button: nothing is sent.
    scope.window().touchMoved(3, {record.x, record.y - 150});
    scope.window().touchEnded(3, {record.x, record.y - 150});
    ui().settle();
    EXPECT_TRUE(panel().voiceView->isHidden());
}

// Spaces alone are refused as an empty text is: the toast, nothing sent, no empty bubble.
TEST_F(RoomChatTest, ATextOfSpacesAloneIsRefused) {
    const struct {
        const char* text;
        bool blank;
    } cases[] = {{"", true},          {"   ", true},      {" \t ", true}, {"\u3000\u3000", true},
                 {"\u00a0 ", true},   {" a ", false},     {"\n", false},  {" \n ", false},
                 {"\u3000好", false}, {"\xe3\x80", false}};
    for (const auto& c : cases) EXPECT_EQ(RoomChatPanel::isBlank(c.text), c.blank) << c.text;

    openRoom();
    logIn();
    openChat();
    for (const char* blank : {"     ", "\u3000 \t"}) {
        panel().messageTextField->setText(blank);
        room->groupTalkSend();
        EXPECT_TRUE(ui().exists("请输入发送内容")) << blank;
        ui().advance(2);
    }
    EXPECT_TRUE(panel().groupTalkArray.empty());
    panel().messageTextField->setText(" 看多 ");
    room->groupTalkSend();
    waitForCommand(2, 7, 1);
    EXPECT_EQ(roomBodies(2, 7).size(), 1u);
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->chatMsg, " 看多 ");
}

// The toast lies over the open chat panel for its whole time, also while the chat list moves
// under it with the messages that come: the window painted as it paints its marks shows it
// where a whole paint does.
TEST_F(RoomChatTest, TheToastStaysOverThePanelWhileMessagesCome) {
    openRoom();
    logIn();
    for (int i = 0; i < 6; ++i) chatPush(9, "早盘消息" + std::to_string(i));
    room->chatButtonAction(*room->leftBar().chatButton());
    ui().advance(1);
    DamageCheck damage;
    (void)damage.check(scope.window());
    ASSERT_TRUE(ui().tap(panel().messageTextField));
    ASSERT_TRUE(ui().type("   "));
    ASSERT_TRUE(ui().tap(panel().sendButton));
    ui().advance(0.2);
    ASSERT_TRUE(ui().exists("请输入发送内容"));
    EXPECT_TRUE(damage.check(scope.window()).empty());
    for (int i = 0; i < 3; ++i) {
        chatPush(9, "吐司下面来的消息" + std::to_string(i));
        ui().advance(0.3);
        EXPECT_TRUE(damage.check(scope.window()).empty()) << i;
    }
    // Drawn last of all, over the panel and its bubbles.
    RecordingGraphicsContext g;
    scope.window().paint(g);
    const auto texts = g.textStrings();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "请输入发送内容");
}

// A long text typed key by key into the one-line input: the line with the caret stays in view
// all the way, and the input found by its tag is the panel's.
TEST_F(RoomChatTest, TheLineBeingTypedStaysInView) {
    openRoom();
    openChat();
    auto input = ui().findTag(GroupTalkView::kMessageFieldTag);
    ASSERT_EQ(input, panel().messageTextField);
    ASSERT_TRUE(ui().tap(input));
    const std::string words = "abcdefghijklmnopqrstuvwxyz 早盘看多 ";
    for (int i = 0; i < 12; ++i) {
        for (const char c : std::string("abcdefghij")) ASSERT_TRUE(ui().type(std::string(1, c)));
        ASSERT_TRUE(ui().type(words));
        for (const auto& f : checkLayout(scope.window()))
            EXPECT_NE(f.kind, LayoutFault::Kind::CaretOutOfView) << i << ": " << f.describe();
    }
    EXPECT_GT(panel().messageTextField->contentOffset().y, 100);
}

// The caret's blue pixels (a window snapshot at 2x) inside a rect in points.
int roomCaretPixels(const Surface& shot, const Rect& within) {
    int n = 0;
    for (int y = int(within.minY() * 2); y < int(within.maxY() * 2); ++y)
        for (int x = int(within.minX() * 2); x < int(within.maxX() * 2); ++x) {
            const Color c = shot.pixel(x, y);
            n += c.r < 0.08 && std::abs(c.g - 122 / 255.0) < 0.08 && c.b > 0.92 && c.a > 0.9;
        }
    return n;
}

// The input shows its caret while typed in (a tap on it, the keyboard up and the container
// lifted), after the text as it grows, and none once editing ends.
TEST_F(RoomChatTest, TheInputShowsItsCaretWhileTypedIn) {
    logIn();
    openRoom();
    openChat();
    auto& field = *panel().messageTextField;
    EXPECT_EQ(roomCaretPixels(scope.window().snapshot(2.0), field.frameInWindow()), 0);
    ASSERT_TRUE(ui().tap(panel().messageTextField));
    ui().settle();
    ASSERT_TRUE(field.isFirstResponder());
    // Two points wide and a line high: some 2 x 40 pixels at the input's left edge.
    EXPECT_GE(roomCaretPixels(scope.window().snapshot(2.0), field.frameInWindow()), 60);
    const Rect start = field.frameInWindow();
    ASSERT_TRUE(ui().type("早盘看多"));
    const Surface shot = scope.window().snapshot(2.0);
    EXPECT_EQ(roomCaretPixels(shot, {start.x(), start.y(), 30, start.height()}), 0);
    EXPECT_GE(roomCaretPixels(shot, field.frameInWindow()), 60);
    ASSERT_TRUE(ui().tap(panel().sendButton));
    ui().settle();
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_EQ(roomCaretPixels(scope.window().snapshot(2.0), field.frameInWindow()), 0);
}

// The typed text stands clear of the input's rounded left border.
TEST_F(RoomChatTest, TheInputsTextStandsInFromItsBorder) {
    openRoom();
    openChat();
    auto& field = *panel().messageTextField;
    ASSERT_TRUE(ui().tap(panel().messageTextField));
    ASSERT_TRUE(ui().type("早盘"));
    field.resignFirstResponder();  // no caret: the text alone
    ui().settle();
    const Surface shot = scope.window().snapshot(2.0);
    const Rect f = field.frameInWindow();
    int leftmost = -1;
    for (int x = int(f.minX() * 2); x < int(f.maxX() * 2) && leftmost < 0; ++x)
        for (int y = int(f.minY() * 2) + 4; y < int(f.maxY() * 2) - 4; ++y) {
            const Color c = shot.pixel(x, y);
            if (c.r < 0.3 && c.g < 0.3 && c.b < 0.3) {
                leftmost = x;
                break;
            }
        }
    ASSERT_GE(leftmost, 0);
    EXPECT_GE(leftmost / 2.0 - f.minX(), 8);
}

TEST_F(RoomChatTest, LevelBands) {
    const struct {
        double level;
        const char* image;
        double height;
    } bands[] = {{0.0, "amp1.png", 8},   {0.2, "amp1.png", 8},  {0.21, "amp2.png", 19},
                 {0.25, "amp3.png", 30}, {0.3, "amp4.png", 42}, {0.5, "amp5.png", 53},
                 {0.7, "amp6.png", 65},  {0.8, "amp7.png", 76}, {1.0, "amp7.png", 76}};
    openRoom();
    for (const auto& b : bands) {
        panel().changeVoiceSound(b.level);
        EXPECT_EQ(panel().vioceImageView->image(), Image::named(b.image)) << b.level;
        EXPECT_EQ(panel().vioceImageView->frame().height(), b.height) << b.level;
        EXPECT_EQ(panel().vioceImageView->frame().maxY(), panel().voiceView->frame().height() - 33);
    }
}

TEST_F(RoomChatTest, PictureGoesThroughPickerCropAndUploadIntoItsRow) {
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    // A guest gets the login page instead of the picker.
    panel().getphoto();
    EXPECT_TRUE(presentsLogin());
    room->dismissViewController(false);
    loop().runUntilIdle();

    logIn();
    ImagePickerController::setLibrary(
        {nullptr, Image::withColor(Color::rgb(200, 30, 30), {300, 200})});
    panel().getphoto();
    loop().runUntilIdle();
    auto picker = panel().picker;
    ASSERT_TRUE(picker);
    // A video does nothing; the picture opens the crop page on the picker.
    ASSERT_TRUE(picker->pickItem(0));
    EXPECT_EQ(picker->viewControllers().size(), 1u);
    ASSERT_TRUE(picker->pickItem(1));
    loop().runUntilIdle();
    auto crop = std::dynamic_pointer_cast<CropTestViewController>(picker->topViewController());
    ASSERT_TRUE(crop);
    crop->imageCropper->setCropRect({10, 20, 120, 80});
    crop->sendImage();
    // The placeholder row comes at once; the reply turns it into the sent picture.
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->pattern, 3);
    EXPECT_EQ(panel().groupTalkArray[0]->imgUrl, "");
    waitForCommand(2, 7, 1);
    EXPECT_EQ(panel().picker, nullptr);
    const auto row0 = panel().groupTalkArray[0];
    EXPECT_NE(row0->imgUrl.find("/pictures/upload/"), std::string::npos);
    EXPECT_NE(row0->imgThumUrl.find("/pictures/upthumb/"), std::string::npos);
    EXPECT_EQ(chatRecords()[0]->stringForKey("imgUrl"), row0->imgUrl);
    const auto requests = svc.recorder().requests();
    auto params = Json::parse(requests.back().json).value().asDict();
    EXPECT_EQ(params->stringForKey("userId"), "7");
    EXPECT_EQ(params->intForKey("tag"), 0);
    auto sentPicture = Image::fromData(Base64::decode(params->stringForKey("orgImg")).value());
    ASSERT_TRUE(sentPicture);
    EXPECT_EQ(sentPicture->pixelWidth(), 120);
    EXPECT_EQ(sentPicture->pixelHeight(), 80);

    // A history push while a picture uploads keeps its placeholder after the history (with
    // the picture sent before, which the history does not hold yet); the reply fills it in
    // and sends it.
    panel().chengeUserHeadBase64(params->stringForKey("orgImg"));
    chatPush(8, "历史", "GROUNTALK_HISTORY");
    ASSERT_EQ(panel().groupTalkArray.size(), 3u);
    EXPECT_EQ(panel().groupTalkArray[0]->chatMsg, "历史");
    EXPECT_EQ(panel().groupTalkArray[1], row0);
    EXPECT_EQ(panel().groupTalkArray[2]->imgUrl, "");
    waitForCommand(2, 7, 2);
    ASSERT_TRUE(loop().runUntil([&] { return RequestManage::requestsInFlight() == 0; }));
    loop().runUntilIdle();
    EXPECT_EQ(roomBodies(2, 7).size(), 2u);
    ASSERT_EQ(panel().groupTalkArray.size(), 3u);
    EXPECT_NE(panel().groupTalkArray[2]->imgUrl.find("/pictures/upload/"), std::string::npos);
    EXPECT_EQ(chatRecords()[1]->stringForKey("imgUrl"), panel().groupTalkArray[2]->imgUrl);
}

// From the landscape room the picker and its crop page are portrait pages over the whole
// window, the crop page's "发送" in sight and working; the send brings the room back in
// landscape.
TEST_F(RoomChatTest, PicturePagesArePortraitOverTheLandscapeRoom) {
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    logIn();
    ASSERT_TRUE(scope.window().isLandscape());
    ImagePickerController::setLibrary({Image::withColor(Color::rgb(30, 30, 200), {600, 400})});
    panel().getphoto();
    ui().settle();
    auto picker = panel().picker;
    ASSERT_TRUE(picker);
    EXPECT_FALSE(scope.window().isLandscape());
    ASSERT_TRUE(picker->pickItem(0));
    ui().settle();
    auto crop = std::dynamic_pointer_cast<CropTestViewController>(picker->topViewController());
    ASSERT_TRUE(crop);
    const Rect screen = scope.window().bounds();
    EXPECT_EQ(screen.size, Screen::main().size());
    EXPECT_EQ(picker->view()->frameInWindow(), screen);
    EXPECT_EQ(crop->imageCropper->frameInWindow().width(), screen.width());
    auto send = ui().find("发送");
    ASSERT_TRUE(send);
    EXPECT_TRUE(screen.contains(send->frameInWindow()));
    ASSERT_TRUE(ui().tap(send));
    ui().settle();
    waitForCommand(2, 7, 1);
    EXPECT_EQ(panel().picker, nullptr);
    EXPECT_TRUE(scope.window().isLandscape());
}

TEST_F(RoomChatTest, KeyboardLiftsThePopContainerAndHidesTheSwitch) {
    openRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    auto& center = NotificationCenter::defaultCenter();
    center.postNotificationName(
        kKeyboardWillShowNotification, Value(),
        Dictionary::make({{kKeyboardFrameEndKey, Keyboard::frameValue({0, 158, 568, 162})}}));
    ui().settle();
    EXPECT_TRUE(panel().actionBtn->isHidden());
    EXPECT_EQ(room->leftBar().popbgView()->frame().y(), 20 - 162);
    center.postNotificationName(kKeyboardWillHideNotification, Value(), Dictionary::make());
    ui().settle();
    EXPECT_FALSE(panel().actionBtn->isHidden());
    EXPECT_EQ(room->leftBar().popbgView()->frame().y(), 20);
}

// With the list scrolled back to its first messages, the input moving up brings the newest
// ones into view above it.
TEST_F(RoomChatTest, InputMovingUpKeepsTheNewestMessagesInView) {
    openRoom();
    room->chatButtonAction(*room->leftBar().chatButton());
    for (int i = 0; i < 12; ++i) chatPush(7, "消息" + std::to_string(i));
    auto table = panel().groupTalkTable;
    table->setContentOffset({0, 0});
    NotificationCenter::defaultCenter().postNotificationName(
        kKeyboardWillShowNotification, Value(),
        Dictionary::make({{kKeyboardFrameEndKey, Keyboard::frameValue({0, 158, 568, 162})}}));
    ui().settle();
    const platform::Rect last = table->rectForRowAtIndexPath(
        platform::IndexPath::forRow(int(panel().groupTalkArray.size()) - 1, 0));
    const double shownBottom = table->contentOffset().y + table->bounds().height();
    EXPECT_GE(shownBottom + 1, last.maxY());
}

TEST_F(RoomChatTest, RefusedUploadKeepsItsPlaceholderAndSaysSo) {
    logIn();
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    svc.setCannedReply("110205", R"({"Code":1,"Des":"失败","Data":[]})");
    panel().chengeUserHeadBase64("AAAA");
    ASSERT_TRUE(loop().runUntil([&] { return ui().exists("发送失败"); }));
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->pattern, 3);
    EXPECT_EQ(panel().groupTalkArray[0]->imgUrl, "");
    EXPECT_TRUE(roomBodies(2, 7).empty());
}

TEST_F(RoomChatTest, UploadReplyWithTheTagAsDecimalText) {
    logIn();
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    svc.setCannedReply(
        "110205",
        R"({"Code":0,"Data":[{"img":"http://127.0.0.1:1/t.png","orgimg":"http://127.0.0.1:1/o.png","tag":"0"}]})");
    panel().chengeUserHeadBase64("AAAA");
    waitForCommand(2, 7, 1);
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->imgThumUrl, "http://127.0.0.1:1/t.png");
    EXPECT_EQ(panel().groupTalkArray[0]->imgUrl, "http://127.0.0.1:1/o.png");
}

// A service that names a second upload as it named the first (it counts its names again after
// a restart) serves the second picture under that name: the second row shows it, not the first
// picture kept under the name. Both rows' bubbles are read from their cells' pictures.
TEST_F(RoomChatTest, APictureNameGivenAgainShowsThePictureSent) {
    logIn();
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    room->chatButtonAction(*room->leftBar().chatButton());
    ui().settle();
    const std::string name = svc.pictureURL("upload", "1");
    auto uploadOf = [&](const Color& colour, int tag) {
        const auto jpeg = Image::withColor(colour, {60, 40})->encodeJpeg(60);
        svc.pictures().store("upload", "1", std::string(jpeg.begin(), jpeg.end()));
        svc.setCannedReply("110205", R"({"Code":0,"Data":[{"img":")" + name + R"(","orgimg":")" +
                                         name + R"(","tag":)" + std::to_string(tag) + "}]}");
        panel().chengeUserHeadBase64(Base64::encode(Bytes(jpeg.begin(), jpeg.end())));
        waitForCommand(2, 7, size_t(tag) + 1);
    };
    auto shownColour = [&](int row) -> Color {
        auto cell = std::dynamic_pointer_cast<GroupTalkCell>(
            panel().groupTalkTable->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
        if (!cell || !cell->rightPictureImage->image()) return Color::clear();
        const Bitmap& b = cell->rightPictureImage->image()->bitmap();
        return b.colorAt(b.width / 2, b.height / 2);
    };
    auto loaded = [&] {
        return loop().runUntil([&] {
            ui().advance(0.1);
            return !ImageLoader::shared().isBusy();
        });
    };
    uploadOf(Color::rgb(200, 30, 30), 0);
    ASSERT_TRUE(loaded());
    ui().settle();
    EXPECT_GT(shownColour(0).r, 0.6);
    uploadOf(Color::rgb(30, 30, 200), 1);
    ASSERT_TRUE(loaded());
    ui().settle();
    ASSERT_EQ(panel().groupTalkArray.size(), 2u);
    EXPECT_EQ(panel().groupTalkArray[1]->imgThumUrl, name);
    const Color second = shownColour(1);
    EXPECT_GT(second.b, 0.6);
    EXPECT_LT(second.r, 0.4);
    // The full-size viewer shows it too.
    panel().showPicture(name);
    ASSERT_TRUE(loaded());
    ui().settle();
    ASSERT_TRUE(panel().fullPicture && panel().fullPicture->image());
    const Bitmap& full = panel().fullPicture->image()->bitmap();
    EXPECT_GT(full.colorAt(full.width / 2, full.height / 2).b, 0.6);
}

TEST_F(RoomChatTest, TwoUploadsFillTheirOwnRowsAndThePictureOpensFullSize) {
    logIn();
    openRoom();
    RequestManage::setEndpointURL(svc.endpoint());
    const auto jpeg = Image::withColor(Color::rgb(1, 2, 3), {40, 30})->encodeJpeg(60);
    const std::string text = Base64::encode(Bytes(jpeg.begin(), jpeg.end()));
    svc.setCodeSilent("110205", true);
    panel().chengeUserHeadBase64(text);
    chatPush(8, "中间的一条");
    panel().chengeUserHeadBase64(text);
    ASSERT_TRUE(svc.recorder().waitForRequests(2));
    svc.setCodeSilent("110205", false);
    waitForCommand(2, 7, 2);
    const auto& rows = panel().groupTalkArray;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0]->imgUrl, "");
    EXPECT_EQ(rows[1]->chatMsg, "中间的一条");
    EXPECT_NE(rows[2]->imgUrl, "");
    EXPECT_NE(rows[0]->imgUrl, rows[2]->imgUrl);
    std::vector<long long> tags;
    for (const auto& r : svc.recorder().requests())
        if (r.code == "110205")
            tags.push_back(Json::parse(r.json).value().asDict()->intForKey("tag"));
    // The two uploads travel on their own connections, so the stand-in may see them in
    // either order; each must carry the tag of its own row.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<long long>{0, 2}));

    // The full-size viewer: over the panel, gone on a tap.
    room->chatButtonAction(*room->leftBar().chatButton());
    panel().showPicture(rows[0]->imgUrl);
    ASSERT_TRUE(panel().fullPicture);
    EXPECT_EQ(panel().fullPicture->frame(),
              (Rect{10, 10, panel().bounds().width() - 20, panel().bounds().height() - 20}));
    ASSERT_TRUE(ui().tap(panel().fullPicture));
    EXPECT_EQ(panel().fullPicture, nullptr);
}

}  // namespace

namespace {

class RoomVoiceTest : public RoomChatTest {
  protected:
    void SetUp() override {
        RoomChatTest::SetUp();
        AudioInput::setDefaultConfig({AudioSourceKind::Wav, ""});
        logIn();
        openRoom();
        ASSERT_TRUE(loop().runUntil([&] { return room->stage().liveAudio() != nullptr; }));
        room->chatButtonAction(*room->leftBar().chatButton());
        ASSERT_TRUE(ui().tap(panel().actionBtn));
        ASSERT_FALSE(panel().recordBtn->isHidden());
        ASSERT_TRUE(panel().messageTextField->isHidden());
    }
    Point recordButton() { return UiDriver::centerOf(*panel().recordBtn); }
    void hold(double seconds, bool dragOut = false) {
        ui().press(recordButton());
        EXPECT_FALSE(panel().voiceView->isHidden());
        EXPECT_EQ(room->stage().liveAudio(), nullptr);  // the live audio is off while recording
        ui().advance(seconds);
        if (dragOut) ui().moveTo({recordButton().x, 5});
        ui().release();
        ui().runUntilIdle();
        EXPECT_TRUE(panel().voiceView->isHidden());
    }
    void tapRow(int row) {
        panel().didSelectRowAtIndexPath(*panel().groupTalkTable, IndexPath::forRow(row, 0));
    }
};

TEST_F(RoomVoiceTest, RecordSendPlayAndCancel) {
    hold(2.5);
    waitForCommand(2, 7, 1);
    auto sent = chatRecords()[0];
    EXPECT_EQ(sent->intForKey("pattern"), 2);
    EXPECT_EQ(sent->intForKey("soundLong"), 3);
    auto amr = Base64::decode(sent->stringForKey("soundUrl"));
    ASSERT_TRUE(amr);
    EXPECT_EQ(std::string(amr->begin(), amr->begin() + 6), "#!AMR\n");
    ASSERT_EQ(panel().groupTalkArray.size(), 1u);
    EXPECT_EQ(panel().groupTalkArray[0]->voiceLong, 3);
    EXPECT_NE(room->stage().liveAudio(), nullptr);  // back after sending
    auto cell = std::dynamic_pointer_cast<GroupTalkCell>(
        panel().groupTalkTable->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->rightContetnLabel->text(), "3\"");

    // Playing a chat voice stops the live audio; a second tap stops it and brings it back.
    auto voice = RecordAndPlayViewController::sharedInstance();
    const std::string lastRecording = voice->outPutFilePath();
    chatPush(8, "一条文字");
    tapRow(0);
    EXPECT_TRUE(voice->isPlaying());
    EXPECT_TRUE(cell->rightAnimaImage->isAnimating());
    EXPECT_EQ(room->stage().liveAudio(), nullptr);
    // A tap on a text row stops the waves, not the voice.
    tapRow(1);
    EXPECT_FALSE(cell->rightAnimaImage->isAnimating());
    EXPECT_TRUE(voice->isPlaying());
    tapRow(0);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_NE(room->stage().liveAudio(), nullptr);
    // A tap does not convert the last recording again.
    EXPECT_EQ(voice->outPutFilePath(), lastRecording);

    // Released outside: nothing is sent and the live audio comes back.
    hold(1, true);
    EXPECT_NE(room->stage().liveAudio(), nullptr);
    loop().runUntilIdle();
    EXPECT_EQ(roomBodies(2, 7).size(), 1u);
    EXPECT_EQ(panel().groupTalkArray.size(), 2u);
}

TEST_F(RoomVoiceTest, GuestRecordingLeadsToTheLoginPage) {
    defaults().removeObjectForKey("UserId");
    hold(1);
    EXPECT_TRUE(presentsLogin());
    EXPECT_TRUE(panel().groupTalkArray.empty());
    EXPECT_EQ(room->stage().liveAudio(), nullptr);
}

}  // namespace
