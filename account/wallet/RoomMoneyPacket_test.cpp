#include "account/wallet/RoomMoneyPacket.h"

#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/PropShowAllAssetView.h"
#include "account/wallet/WalletTestSupport_test.h"

namespace {

class PanelRoom : public platform::ViewController, public RoomMoneyPacketDelegate {
  public:
    void showPushPacket() override { ++packets; }
    void showFindAnalyst(const platform::Dict& prop) override { props.push_back(prop); }
    int packets = 0;
    std::vector<platform::Dict> props;
};

class RoomMoneyPacketTest : public WalletTest {
  protected:
    std::shared_ptr<PanelRoom> room = std::make_shared<PanelRoom>();
    std::shared_ptr<RoomMoneyPacket> panel;
    void open(double height = 400) {
        push(room);
        panel = RoomMoneyPacket::create(platform::Rect(0, 0, 320, height));
        panel->setDelegate(room);
        room->view()->addSubview(panel);
        settleRequests(0.1);
    }
    std::shared_ptr<PropShowAllAssetView> grid() {
        for (auto& v : panel->scrollViewBg->subviews())
            if (auto g = std::dynamic_pointer_cast<PropShowAllAssetView>(v)) return g;
        return nullptr;
    }
};

TEST_F(RoomMoneyPacketTest, BalancesPutTheNameFirst) {
    open();
    EXPECT_EQ(panel->tag(), 11333);
    EXPECT_TRUE(ui().exists("账户余额\n100"));
    EXPECT_TRUE(ui().exists("可用资金\n80.5"));
    EXPECT_EQ(panel->maxHeight, 258.0f);
}

TEST_F(RoomMoneyPacketTest, EightPropsMakeTwoRowsAndAScrollableContent) {
    svc.setCannedReply("32249", ownedPropsReply(8));
    open(300);
    auto g = grid();
    ASSERT_TRUE(g);
    const double x = (320 - 80) / 7.0;
    EXPECT_EQ(g->frame(), platform::Rect(0, 268, 320, 2 * (x + 50)));
    EXPECT_EQ(g->tiles[7]->frame().x(), 10);
    EXPECT_DOUBLE_EQ(panel->scrollViewBg->contentSize().height, g->frame().maxY() + 10);
    ASSERT_TRUE(ui().tap(g->tiles[1]));
    ASSERT_EQ(room->props.size(), 1u);
    EXPECT_EQ(room->props[0]->stringForKey("name"), "P1");
    EXPECT_TRUE(panel->superview());
}

TEST_F(RoomMoneyPacketTest, ARefusedPropsReplyEmptiesTheArea) {
    open();
    ASSERT_TRUE(grid());
    svc.setCannedReply("32249", ownedPropsReply(3, 0));
    panel->requestMyProp();
    settleRequests(0.1);
    EXPECT_FALSE(grid());
}

TEST_F(RoomMoneyPacketTest, RedPacketStaysAndRechargeClosesAfterPresenting) {
    open();
    ASSERT_TRUE(tapButton("红包打赏"));
    EXPECT_EQ(room->packets, 1);
    EXPECT_TRUE(panel->superview());
    ASSERT_TRUE(tapButton("充值"));
    ui().advance(0.6);
    EXPECT_FALSE(panel->superview());
    auto shown = room->presentedViewController() ? room->presentedViewController()
                                                 : nav->presentedViewController();
    auto presented = std::dynamic_pointer_cast<XXNavigationController>(shown);
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<PayStyleViewController>(presented->topViewController()));
}

}  // namespace
