/*
 * Runs the panel inside a fake room and checks the balances, the grid's place, the scrolling, a
 * refused reply and where the buttons lead. The helper open pushes the room, creates the panel and
 * waits for both replies, so a test that needs another first reply sets it before calling open.
 * Later requests are started by hand and settled again.
 */
#include "account/wallet/RoomMoneyPacket.h"

#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/PropShowAllAssetView.h"
#include "account/wallet/WalletTestSupport_test.h"

namespace {

// Stands in for the live room: it counts red packet calls and keeps the props handed over, so a
// test can see which tile or button got through.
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
    // The height decides whether the content overflows: at 300 two rows of props do.
    void open(double height = 400) {
        push(room);
        panel = RoomMoneyPacket::create(platform::Rect(0, 0, 320, height));
        panel->setDelegate(room);
        room->view()->addSubview(panel);
        settleRequests(0.1);
    }
    // Searches afresh on each call, because each props reply removes the old grid and may add a
    // new one. Null means that there is none.
    std::shared_ptr<PropShowAllAssetView> grid() {
        for (auto& v : panel->scrollViewBg->subviews())
            if (auto g = std::dynamic_pointer_cast<PropShowAllAssetView>(v)) return g;
        return nullptr;
    }
};

TEST_F(RoomMoneyPacketTest, BalancesPutTheNameFirst) {
    open();
    EXPECT_EQ(panel->tag(), 11333);
    // Name and amount are one label's text with a line break between, so the whole string is
    // looked for.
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
    // With 7 a row, index 7 is the first tile of the second row and is back at the left gap of 10.
    EXPECT_EQ(g->tiles[7]->frame().x(), 10);
    EXPECT_DOUBLE_EQ(panel->scrollViewBg->contentSize().height, g->frame().maxY() + 10);
    ASSERT_TRUE(ui().tap(g->tiles[1]));
    ASSERT_EQ(room->props.size(), 1u);
    EXPECT_EQ(room->props[0]->stringForKey("name"), "P1");
    // Handing a prop to the room leaves the panel open.
    EXPECT_TRUE(panel->superview());
}

// Dragged up as far as it goes, the content has scrolled under the header: "我的钱包" and its
// close button stay at the panel's top and the last tile shows whole between the header and
// the panel's bottom edge. The close button still closes.
TEST_F(RoomMoneyPacketTest, TheHeaderStaysWhileTheContentScrollsToItsLastTile) {
    svc.setCannedReply("32249", ownedPropsReply(8));
    open(300);
    auto g = grid();
    ASSERT_TRUE(g);
    const platform::Rect box = panel->frameInWindow();
    auto header = ui().find("     我的钱包");
    ASSERT_TRUE(header);
    // The point is the middle of the 44-point square in the top right corner, so this also proves
    // that the button lies above the header and the scroll view.
    auto close =
        std::dynamic_pointer_cast<platform::Button>(panel->hitTest({box.width() - 22, 22}));
    ASSERT_TRUE(close);
    // Each drag covers 220 points of the 300-high panel, and the content of about 446.6 has only
    // 146.6 to scroll, so the end is surely reached.
    for (int i = 0; i < 4; ++i) {
        ui().drag({box.midX(), box.maxY() - 20}, {box.midX(), box.y() + 60});
        ui().settle();
    }
    EXPECT_GT(panel->scrollViewBg->contentOffset().y, 100);
    EXPECT_EQ(header->frameInWindow(), platform::Rect(box.x(), box.y(), box.width(), 44));
    EXPECT_EQ(close->frameInWindow(), platform::Rect(box.maxX() - 44, box.y(), 44, 44));
    const platform::Rect last = g->tiles.back()->frameInWindow();
    EXPECT_GE(last.y(), box.y() + 44);
    EXPECT_LE(last.maxY(), box.maxY());
    ASSERT_TRUE(ui().tap(close));
    EXPECT_FALSE(panel->superview());
}

TEST_F(RoomMoneyPacketTest, ARefusedPropsReplyEmptiesTheArea) {
    open();
    ASSERT_TRUE(grid());
    // The second argument makes the reply's code 0, which the props request takes as a refusal,
    // since it wants 1. The three props in it must not show.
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
    // The page is presented with animation, so time has to pass before the result is looked at.
    ui().advance(0.6);
    EXPECT_FALSE(panel->superview());
    // The page may be presented by the room itself or by the navigation controller around it;
    // either is accepted.
    auto shown = room->presentedViewController() ? room->presentedViewController()
                                                 : nav->presentedViewController();
    auto presented = std::dynamic_pointer_cast<XXNavigationController>(shown);
    ASSERT_TRUE(presented);
    EXPECT_TRUE(std::dynamic_pointer_cast<PayStyleViewController>(presented->topViewController()));
}

}  // namespace
