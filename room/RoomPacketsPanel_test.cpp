// The room's red packet against the stand-in: the countdown, pushed packets, the snatch and
// its cards, the opened card, the ranking and the guest's login page.
#include "core/net/RequestManage.h"
#include "core/ui/LoginPage.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/Log.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"
#include "room/PacketDataCell.h"
#include "room/PacketPriceList.h"
#include "room/RoomTestSupport_test.h"
#include "service/handlers/Handlers.h"

using namespace platform;

namespace {

// Just enough of a login page to be presented and then recognised by its type. The delegate passed
// in is dropped, so nothing is reported back through it.
class PacketsLoginPage : public ViewController, public LoginPage {
  public:
    void setDelegete(std::weak_ptr<LoginPageDelegate>) override {}
    std::shared_ptr<LoginPageDelegate> delegete() const override { return nullptr; }
};

class RoomPacketsTest : public RoomRequestsTest {
  protected:
    // The base set-up runs first; the stub is then registered under the name by which the login
    // page is made, so a guest's snatch presents a PacketsLoginPage.
    void SetUp() override {
        RoomRequestsTest::SetUp();
        Pages::registerPage("LoginViewViewController",
                            [] { return std::make_shared<PacketsLoginPage>(); });
    }
    // Being logged in means no more here than these two defaults; no request is sent. The snatch
    // reads them back as userId and userName, so call this before snatch(). A test that leaves it
    // out runs as a guest.
    void login() {
        defaults().setObject(Value("100001"), "UserId");
        defaults().setObject(Value("小明"), "NickName");
    }
    // The requests come first and the views second, because a reply can itself start new view
    // work. A failed ASSERT leaves just this helper, not the test that called it.
    void settleRequests() {
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        ui().settle();
    }
    RoomPacketsPanel& packets() { return room->packets(); }
    // Row 0 serves as the template; the room id and the icon are replaced before the room opens.
    // Returns once the requests sent on entry are answered, so a packet in the reply is already in
    // place.
    void openRoom(const std::string& roomId = "50001") {
        auto dicts = row(0);
        dicts->setObject(Value(roomId), "LiveSoundRoomId");
        dicts->setObject(Value("http://127.0.0.1:1/room.png"), "RoomIco");
        open(dicts, roomId);
        settleRequests();
    }
    // A packet pushed by the stand-in as the service does; waits until the room has it.
    void pushPacket(int diffSeconds, const std::vector<double>& shares) {
        // A push counts as taken when the packet's id differs from the one held before, or from an
        // empty Value when there was none. The room id below is fixed, so the room must have been
        // opened with openRoom()'s default id.
        const Value before = packets().packet() ? packets().packet()->objectForKey("id") : Value();
        ASSERT_EQ(service::pushRoomRedPacket(svc, "50001", diffSeconds, shares), 1u);
        ASSERT_TRUE(loop().runUntil([&] {
            return packets().packet() && packets().packet()->objectForKey("id") != before;
        }));
    }
    // The action is sent straight to the button instead of tapping the screen, so a snatch also
    // works while a card or a ranking lies over it.
    void snatch() {
        packets().button()->sendActions(ControlEventTouchUpInside);
        settleRequests();
    }
    std::vector<std::shared_ptr<View>> cards() {
        return ui().findAll([](View& v) { return v.tag() == RoomPacketsPanel::kPacketCardTag; });
    }
    std::vector<std::shared_ptr<View>> rankings() {
        return ui().findAll([](View& v) { return dynamic_cast<PacketPriceList*>(&v) != nullptr; });
    }
    // Takes the last match when several buttons share the title, and gives null when there is
    // none, so tests can also use it to check that a button is absent.
    std::shared_ptr<Button> button(const std::string& title) {
        auto all = ui().findAll([&](View& v) {
            auto* b = dynamic_cast<Button*>(&v);
            return b && b->currentTitle() == title;
        });
        return all.empty() ? nullptr : std::dynamic_pointer_cast<Button>(all.back());
    }
    std::string countdown() { return packets().countdownLabel()->text(); }
};

TEST(RoomPacketCountdown, SecondsReadAsHoursMinutesSeconds) {
    // 3661 is one hour, one minute and one second. The hours are not cut to two digits (360000 /
    // 3600 = 100), and a negative count reads as zero.
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"},     {59, "00:00:59"},      {599, "00:09:59"},
                 {600, "00:10:00"},   {3661, "01:01:01"},    {35999, "09:59:59"},
                 {36000, "10:00:00"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(RoomPacketsPanel::sencondToString(c.seconds), c.text) << c.seconds;
}

TEST(RoomPacketRanking, RowsShowNameAndAmountOrNothing) {
    // One cell takes all the rows in turn, as a reused table cell does, so a row with null or
    // missing fields must also clear the texts left by the row before.
    PacketDataCell cell(TableViewCellStyle::Default, "cellID");
    // Amounts get two decimals whether they come as a number (5 gives "5.00") or as a string
    // ("3.456" rounds to "3.46"). A null or missing amount stays blank and is not shown as zero.
    const struct {
        const char* json;
        const char* name;
        const char* price;
    } cases[] = {{R"({"user_name":"王老师","money":5})", "王老师", "5.00"},
                 {R"({"user_name":null,"money":null})", "", ""},
                 {R"({"money":"3.456"})", "", "3.46"},
                 {R"({})", "", ""}};
    for (const auto& c : cases) {
        cell.setRow(Json::parse(c.json).value());
        EXPECT_EQ(cell.nickName->text(), c.name) << c.json;
        EXPECT_EQ(cell.price->text(), c.price) << c.json;
    }
}

TEST_F(RoomPacketsTest, RoomWithoutPacketKeepsTheButtonHidden) {
    openRoom();
    EXPECT_EQ(sent("32239"), 1u);
    EXPECT_EQ(paramsOf("32239")->stringForKey("roomId"), "50001");
    EXPECT_TRUE(packets().button()->isHidden());
}

TEST_F(RoomPacketsTest, RoomPacketOfTheServiceShowsAtOnce) {
    openRoom("50002");
    EXPECT_FALSE(packets().button()->isHidden());
    EXPECT_EQ(countdown(), "00:00:00");
    EXPECT_EQ(packets().packet()->intForKey("id"), 7001);
    // Zero: the first tick stops the countdown.
    ui().advance(1);
    EXPECT_FALSE(packets().timer());
    EXPECT_FALSE(packets().button()->isHidden());
}

TEST_F(RoomPacketsTest, PushedPacketCountsDownAndANewPushRestartsIt) {
    openRoom();
    pushPacket(3661, {1});
    EXPECT_FALSE(packets().button()->isHidden());
    // The button takes its size from its picture, so the expected frames are worked out from the
    // same picture.
    const Size picture = Image::named("hongbao")->size();
    // Under the top bar (20 + 44), clear of its back button and title.
    EXPECT_EQ(packets().button()->frame(), Rect(45 + 20, 64, picture.width, picture.height));
    // Window coordinates make the frames comparable, whatever views the button and the bars lie
    // in.
    const Rect button = packets().button()->frameInWindow();
    for (const auto& covered :
         {room->bars().top()->backBtn->frameInWindow(), room->bars().top()->frameInWindow()})
        EXPECT_FALSE(button.intersects(covered));
    EXPECT_EQ(packets().countdownLabel()->frame(), Rect(0, 33, picture.width, 20));
    EXPECT_EQ(countdown(), "01:01:01");
    ui().advance(1);
    EXPECT_EQ(countdown(), "01:01:00");
    // This push arrives while the first countdown still runs. Each second must then take off
    // exactly one, 5 to 4 to 3; a first timer left running would take off two.
    pushPacket(5, {1});
    EXPECT_EQ(countdown(), "00:00:05");
    ui().advance(1);
    EXPECT_EQ(countdown(), "00:00:04");
    ui().advance(1);
    EXPECT_EQ(countdown(), "00:00:03");
    // Ten seconds pass with three left: the count stops at zero instead of going below it, the
    // timer is dropped, and the button stays for the snatch.
    ui().advance(10);
    EXPECT_EQ(countdown(), "00:00:00");
    EXPECT_EQ(packets().secondsLeft(), 0);
    EXPECT_FALSE(packets().timer());
    EXPECT_FALSE(packets().button()->isHidden());
}

TEST_F(RoomPacketsTest, GuestGetsTheLoginPageAndNoSnatch) {
    openRoom();
    pushPacket(0, {1});
    snatch();
    // The login page comes inside a navigation controller. Both casts give null on a mismatch, so
    // the assertion also covers the case where nothing was presented.
    auto nav = std::dynamic_pointer_cast<NavigationController>(room->presentedViewController());
    ASSERT_TRUE(nav && std::dynamic_pointer_cast<PacketsLoginPage>(nav->topViewController()));
    EXPECT_EQ(sent("32240"), 0u);
}

TEST_F(RoomPacketsTest, SnatchOpensTheWonPacketThenOnlyTheRanking) {
    login();
    openRoom();
    // Capturing starts before the push, so the check on the password covers the packet's arrival
    // as well as the snatch.
    LogCapture logs(false);
    // The first share, 2.5, is the one won below. The second stays unclaimed, so the later
    // refusals come from having snatched already and not from an empty packet.
    pushPacket(0, {2.5, 1});
    snatch();
    auto params = paramsOf("32240");
    EXPECT_EQ(params->stringForKey("roomId"), "50001");
    EXPECT_EQ(params->stringForKey("roomName"), "黄金早盘直播");
    EXPECT_EQ(params->stringForKey("userId"), "100001");
    EXPECT_EQ(params->stringForKey("userName"), "小明");
    EXPECT_EQ(params->objectForKey("sendId"), packets().packet()->objectForKey("id"));
    const std::string password = packets().packet()->stringForKey("password");
    // Without this check, a packet without a password would match a request without one.
    EXPECT_FALSE(password.empty());
    EXPECT_EQ(params->stringForKey("password"), password);
    EXPECT_FALSE(logs.contains(password));

    ASSERT_EQ(cards().size(), 1u);
    auto won = ui().within(cards()[0]);
    EXPECT_TRUE(won.exists("给大家发了一个红包"));
    EXPECT_TRUE(won.exists("恭喜发财 大吉大利"));
    // Read after the views have settled, so this is where the card comes to rest: centred in the
    // 568 by 320 screen.
    const Rect dropped = cards()[0]->frame();
    EXPECT_NEAR(dropped.x(), (568 - dropped.width()) / 2, 0.01);
    EXPECT_NEAR(dropped.y(), (320 - dropped.height()) / 2, 0.01);
    ui().tap(button("拆红包"));
    ui().settle();
    // Still one card: the opened one takes the place of the won one, whose text is gone below.
    ASSERT_EQ(cards().size(), 1u);
    auto opened = ui().within(cards()[0]);
    auto amount = std::dynamic_pointer_cast<Label>(opened.find("2.50元"));
    ASSERT_TRUE(amount && amount->attributedText());
    // "2.50元" is drawn in two runs: the four characters of the number in bold 25, then the unit in
    // plain 12.
    const auto runs = amount->attributedText()->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].range, (TextRange{0, 4}));
    EXPECT_TRUE(runs[0].font.bold);
    EXPECT_EQ(runs[0].font.size, 25);
    EXPECT_EQ(runs[1].font.size, 12);
    EXPECT_FALSE(runs[1].font.bold);
    EXPECT_FALSE(ui().exists("给大家发了一个红包"));
    // The close button is found by its place and size, a direct child of the card 44 wide.
    const auto closes = opened.findAll([](View& v) {
        auto* b = dynamic_cast<Button*>(&v);
        return b && b->superviewPtr() &&
               b->superviewPtr()->tag() == RoomPacketsPanel::kPacketCardTag &&
               b->frame().width() == 44;
    });
    ASSERT_FALSE(closes.empty());
    ui().tap(closes[0]);
    ui().settle();
    EXPECT_TRUE(cards().empty());

    // Again: snatched already, and each look at the ranking replaces the last one.
    for (int i = 0; i < 2; ++i) {
        // In the second round the first ranking is still open, which is what makes the count of
        // one below meaningful.
        snatch();
        EXPECT_TRUE(ui().exists("您已经抢过红包了"));
        ASSERT_TRUE(button("看看大家的手气"));
        ui().tap(button("看看大家的手气"));
        settleRequests();
        // Asking for the ranking also takes the card away.
        EXPECT_TRUE(cards().empty());
        EXPECT_EQ(rankings().size(), 1u);
    }
    EXPECT_EQ(paramsOf("132246")->objectForKey("sendId"), packets().packet()->objectForKey("id"));
    EXPECT_TRUE(ui().exists("红包排行"));
    EXPECT_TRUE(ui().exists("小明"));
    EXPECT_TRUE(ui().exists("2.50"));
    auto list = std::dynamic_pointer_cast<PacketPriceList>(rankings()[0]);
    list->closePacket();
    EXPECT_TRUE(rankings().empty());
}

TEST_F(RoomPacketsTest, CardsOfTheOtherAnswers) {
    login();
    openRoom();
    // The start lies 600 seconds ahead, so the snatch is too early and the card offers neither
    // opening nor the ranking.
    pushPacket(600, {1});
    snatch();
    EXPECT_TRUE(ui().exists("未到开始时间"));
    EXPECT_FALSE(button("看看大家的手气"));
    EXPECT_FALSE(button("拆红包"));
    // The card has to go before the next snatch: while one is shown, a further reply changes the
    // amount and builds no new card.
    packets().closePacket();

    // A packet with no shares has run out from the start. The ranking is still offered.
    pushPacket(0, {});
    snatch();
    EXPECT_TRUE(ui().exists("手慢了，红包派完了"));
    EXPECT_TRUE(button("看看大家的手气"));
    packets().closePacket();

    // An answer the room has no text for: the bare card.
    svc.setCannedReply("32240", R"({"Code":7,"Data":[]})");
    snatch();
    ASSERT_EQ(cards().size(), 1u);
    EXPECT_TRUE(ui().exists("金牛老李"));
    EXPECT_FALSE(ui().exists("恭喜发财 大吉大利"));
}

TEST_F(RoomPacketsTest, MinusFourShowsNoCardAndTheIndicatorRunsOut) {
    login();
    openRoom();
    pushPacket(0, {1});
    svc.setCannedReply("32240", R"({"Code":-4,"Data":[]})");
    snatch();
    EXPECT_TRUE(cards().empty());
    EXPECT_TRUE(WDAlert::shareAlert()->HUD);
    // Nothing in this answer takes the indicator down, so it is still up after settling and goes
    // when its own time is over.
    ui().advance(10);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
}

TEST_F(RoomPacketsTest, SecondReplyWhileACardIsShownOnlyChangesTheAmount) {
    login();
    openRoom();
    pushPacket(0, {1});
    svc.setCannedReply("32240", R"({"Code":1,"Data":[2.5]})");
    snatch();
    svc.setCannedReply("32240", R"({"Code":1,"Data":[3]})");
    snatch();
    // The second reply replaced the amount, 2.5 by 3, and left the first card standing.
    EXPECT_EQ(cards().size(), 1u);
    EXPECT_EQ(packets().price(), "3.00");
    // The second snatch's indicator lies over the card until it runs out.
    ui().advance(10);
    ASSERT_TRUE(ui().tap(button("拆红包")));
    ui().settle();
    // The opened card takes the amount held at the time of the tap, not the one its card was made
    // with.
    EXPECT_TRUE(ui().exists("3.00元"));
}

TEST_F(RoomPacketsTest, FailedSnatchSaysSo) {
    login();
    openRoom();
    pushPacket(0, {1});
    // The endpoint is changed after the room has opened and the packet has arrived, so the snatch
    // is the request that fails.
    RequestManage::setEndpointURL("http://127.0.0.1:1/req.aspx");
    snatch();
    EXPECT_TRUE(ui().exists("请求失败"));
    EXPECT_TRUE(cards().empty());
}

TEST_F(RoomPacketsTest, PushesAreNotHeardWhileCoveredAndLeavingStopsTheCountdown) {
    openRoom();
    pushPacket(100, {1});
    room->presentViewController(std::make_shared<ViewController>(), false);
    ui().settle();
    // This observer of the test's own proves that the push was delivered. Without it, the check on
    // the seconds could pass simply because the push had not arrived yet.
    auto watcher = std::make_shared<int>(0);
    bool arrived = false;
    NotificationCenter::defaultCenter().addObserver(watcher, "RecvRedPacket",
                                                    [&](const Notification&) { arrived = true; });
    // pushPacket() would not do here, as it waits for the room to take the packet, which a covered
    // room must not do.
    ASSERT_EQ(service::pushRoomRedPacket(svc, "50001", 5, {1}), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return arrived; }));
    // The callback writes to a local variable, so the observer is removed as soon as it has
    // served.
    NotificationCenter::defaultCenter().removeObserver(watcher);
    EXPECT_NE(packets().secondsLeft(), 5);
    room->dismissViewController(false);
    ui().settle();
    // The countdown of the first packet went on while the room was covered; leaving the room is
    // what stops it.
    ASSERT_TRUE(packets().timer());
    room->exitRoom();
    ui().settle();
    EXPECT_FALSE(packets().timer());
}

}  // namespace
