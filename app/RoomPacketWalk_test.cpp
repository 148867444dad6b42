// Walks one live room headless against the local service stand-in: a red packet pushed into
// the room counts down, is snatched and opened, the ranking is looked at; then the wallet
// panel sends a red packet to an analyst and gives a prop. Each screen is kept as a PNG in
// <build>/room-packet-walk/, and none may draw a placeholder where a picture was asked for.

#include "account/wallet/PropAsset.h"
#include "account/wallet/RoomMoneyPacket.h"
#include "app/ScreenWalkFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "room/AnalystCell.h"
#include "room/FindAnlystViewController.h"
#include "room/GroupTalkView.h"
#include "room/LookLineNewViewController.h"
#include "room/PacketPriceList.h"
#include "room/RoomAnalystList.h"
#include "service/handlers/Handlers.h"

namespace {

class RoomPacketWalkTest : public ScreenWalk {
  protected:
    RoomPacketWalkTest() : ScreenWalk("room-packet-walk") {}

    std::shared_ptr<platform::Button> button(const std::string& title) {
        auto all = ui().findAll([&](platform::View& v) {
            auto* b = dynamic_cast<platform::Button*>(&v);
            return b && b->currentTitle() == title && b->isVisibleOnScreen();
        });
        return all.empty() ? nullptr : std::dynamic_pointer_cast<platform::Button>(all.back());
    }
    void tapButton(const std::string& title) {
        auto b = button(title);
        ASSERT_TRUE(b) << title;
        ASSERT_TRUE(ui().tap(b)) << title;
        waitForReplies();
    }
    template <class T>
    std::shared_ptr<T> find() {
        auto all = ui().findAll([](platform::View& v) { return dynamic_cast<T*>(&v) != nullptr; });
        return all.empty() ? nullptr : std::dynamic_pointer_cast<T>(all.back());
    }
    std::shared_ptr<LookLineNewViewController> room() {
        auto root = app->window()->rootViewController();
        return root ? std::dynamic_pointer_cast<LookLineNewViewController>(
                          root->presentedViewController())
                    : nullptr;
    }
    std::vector<std::string> chatLines(LookLineNewViewController& r) {
        std::vector<std::string> out;
        for (const auto& row : r.chat().table()->groupTalkArray) out.push_back(row->chatMsg);
        return out;
    }
};

TEST_F(RoomPacketWalkTest, RedPacketFromPushToSnatchAndGiftsFromTheWallet) {
    defaults().setInteger(1, "isFirstKey");
    defaults().setObject(platform::Value("100001"), "UserId");
    defaults().setObject(platform::Value("小明"), "NickName");
    launch();
    waitForReplies();
    screen("live-rooms");
    ASSERT_TRUE(ui().tap("黄金"));
    screen("live-rooms-gold");
    ASSERT_TRUE(ui().tap("黄金早盘直播"));
    waitForReplies();
    auto r = room();
    ASSERT_TRUE(r);
    ASSERT_TRUE(loop().runUntil([] { return CommonObject::connected(); }));
    screen("room");
    EXPECT_TRUE(r->packets().button()->isHidden());

    // The service pushes a packet that opens in an hour: tapped early, it is not open yet.
    ASSERT_GE(service::pushRoomRedPacket(svc, "50001", 3661, {9}), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return !r->packets().button()->isHidden(); }));
    EXPECT_EQ(r->packets().countdownLabel()->text(), "01:01:01");
    ui().advance(2);
    EXPECT_EQ(r->packets().countdownLabel()->text(), "01:00:59");
    screen("packet-countdown");
    ASSERT_TRUE(ui().tap(r->packets().button()));
    waitForReplies();
    EXPECT_TRUE(ui().exists("未到开始时间"));
    screen("packet-not-open");
    r->packets().closePacket();
    settle();

    // Then one that is open at once replaces it.
    const auto first = r->packets().packet();
    ASSERT_GE(service::pushRoomRedPacket(svc, "50001", 0, {2.5, 1.2}), 1u);
    ASSERT_TRUE(loop().runUntil([&] { return r->packets().packet() != first; }));
    ui().advance(1);
    EXPECT_EQ(r->packets().countdownLabel()->text(), "00:00:00");

    ASSERT_TRUE(ui().tap(r->packets().button()));
    waitForReplies();
    EXPECT_TRUE(ui().exists("给大家发了一个红包"));
    screen("packet-won");
    tapButton("拆红包");
    EXPECT_TRUE(ui().exists("2.50元"));
    screen("packet-opened");
    r->packets().closePacket();
    settle();

    ASSERT_TRUE(ui().tap(r->packets().button()));
    waitForReplies();
    EXPECT_TRUE(ui().exists("您已经抢过红包了"));
    screen("packet-snatched-already");
    tapButton("看看大家的手气");
    EXPECT_TRUE(ui().exists("红包排行"));
    EXPECT_TRUE(ui().exists("小明"));
    screen("packet-ranking");
    find<PacketPriceList>()->closePacket();
    settle();

    // The wallet panel, and from it a red packet to the analyst 张三.
    ASSERT_TRUE(ui().tap(r->leftBarButton(LookLineNewViewController::kWalletButtonTag)));
    waitForReplies();
    ASSERT_TRUE(find<RoomMoneyPacket>());
    screen("wallet-panel");
    tapButton("红包打赏");
    auto form = find<RoomAnalystList>();
    ASSERT_TRUE(form);
    screen("red-packet-form");
    auto tiles = ui().findAll([](platform::View& v) {
        auto* tile = dynamic_cast<AnalystAssetCell*>(&v);
        return tile && tile->nameLabel->text() == "张三";
    });
    ASSERT_EQ(tiles.size(), 1u);
    ASSERT_TRUE(ui().tap(tiles[0]));
    settle();
    ASSERT_TRUE(ui().tap(form->amount));
    ASSERT_TRUE(ui().type("12.5"));
    screen("red-packet-amount");
    ui().dismissKeyboard();
    settle();
    tapButton("塞进红包");
    EXPECT_TRUE(ui().exists("打赏成功！"));
    screen("red-packet-sent");
    ui().advance(2);
    EXPECT_FALSE(form->superview());
    EXPECT_TRUE(ui().exists("账户余额\n87.5"));

    // A prop from the panel's grid to 张三.
    auto flowers = ui().findAll([](platform::View& v) {
        auto* tile = dynamic_cast<PropAsset*>(&v);
        return tile && tile->prop()->stringForKey("name") == "鲜花";
    });
    ASSERT_EQ(flowers.size(), 1u);
    ASSERT_TRUE(ui().tap(flowers[0]));
    waitForReplies();
    auto nav =
        std::dynamic_pointer_cast<platform::NavigationController>(r->presentedViewController());
    ASSERT_TRUE(nav);
    auto page = std::dynamic_pointer_cast<FindAnlystViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    screen("gift-page");
    page->tableView->layoutIfNeeded();
    ASSERT_TRUE(ui().tap(ui().findTag(FindAnlystViewController::kGiveTagBase + 1)));
    waitForReplies();
    EXPECT_FALSE(r->presentedViewController());
    screen("gift-given");

    // Both gift lines are in the room's chat.
    find<RoomMoneyPacket>()->closeAction();
    ASSERT_TRUE(ui().tap(r->leftBarButton(LookLineNewViewController::kChatButtonTag)));
    settle();
    const auto lines = chatLines(*r);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "送给张三老师一个大红包恭喜发财！"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "送给张三老师一个礼物 鲜花"), lines.end());
    screen("chat-with-gifts");
}

}  // namespace
