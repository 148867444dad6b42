/*
 * Checks the prop grid's geometry and where its taps go, then the header and rows of the red
 * packet list. The grid tests push a controller, add a grid to its view and tap a tile, and a fake
 * room records what it was handed. The red packet tests let the list's request settle before they
 * look at its rows.
 */
#include "account/wallet/PropShowAllAssetView.h"

#include "account/wallet/MyRedPacket.h"
#include "account/wallet/WalletTestSupport_test.h"
#include "core/ui/RoomMoneyPacketDelegate.h"

namespace {

// Both a view controller and the delegate, because the grid finds its room by casting the
// controller that holds it.
class FakeRoom : public platform::ViewController, public RoomMoneyPacketDelegate {
  public:
    void showPushPacket() override { ++packets; }
    void showFindAnalyst(const platform::Dict& prop) override { props.push_back(prop); }
    int packets = 0;
    std::vector<platform::Dict> props;
};

// Ids start at 0, so a prop's id equals its tile's index and shows which tile was tapped.
platform::List ownedProps(int n) {
    auto list = platform::Array::make();
    for (int i = 0; i < n; ++i)
        list->addObject(platform::Value(
            platform::Dictionary::make({{"id", platform::Value(i)},
                                        {"name", platform::Value("P" + std::to_string(i))},
                                        {"count", platform::Value(i)}})));
    return list;
}

using PropGridTest = WalletTest;

TEST_F(PropGridTest, SevenARowTilesHandTheirOwnPropToTheRoom) {
    auto room = std::make_shared<FakeRoom>();
    push(room);
    const auto list = ownedProps(10);
    const double h = PropShowAllAssetView::heightFor(10, 7, 320);
    // Seven tiles have eight gaps of 10, which leaves 240 points to share; ten props fill two
    // rows.
    const double x = (320 - 80) / 7.0;
    EXPECT_DOUBLE_EQ(h, 2 * (x + 50));
    auto grid = std::make_shared<PropShowAllAssetView>(platform::Rect(0, 0, 320, h), list, 7);
    room->view()->addSubview(grid);
    ASSERT_EQ(grid->tiles.size(), 10u);
    // Index 9 is 7 + 2, so the tile stands in the second row, third column.
    EXPECT_EQ(grid->tiles[9]->frame(), platform::Rect(10 + 2 * (x + 10), x + 50, x, x + 50));
    ASSERT_TRUE(ui().tap(grid->tiles[9]));
    ASSERT_EQ(room->props.size(), 1u);
    EXPECT_EQ(room->props[0], (*grid->dataList)[9].dictValue());
    EXPECT_EQ(room->props[0]->intForKey("id"), 9);
}

TEST_F(PropGridTest, FourARowGridsAndOtherHoldersIgnoreTaps) {
    auto room = std::make_shared<FakeRoom>();
    push(room);
    auto grid = std::make_shared<PropShowAllAssetView>(
        platform::Rect(0, 0, 320, PropShowAllAssetView::heightFor(3, 4, 320)), ownedProps(3), 4);
    room->view()->addSubview(grid);
    // With 4 a row the tiles get no tap gesture, so nothing reaches the room even though it is a
    // delegate.
    ui().tap(grid->tiles[1]);
    EXPECT_TRUE(room->props.empty());
    auto plain = std::make_shared<platform::ViewController>();
    push(plain);
    // Seven a row does attach the gesture, but this holder is no RoomMoneyPacketDelegate, so the
    // tap ends at the failed cast.
    auto tappable =
        std::make_shared<PropShowAllAssetView>(platform::Rect(0, 0, 320, 100), ownedProps(2), 7);
    plain->view()->addSubview(tappable);
    ui().tap(tappable->tiles[0]);
    EXPECT_TRUE(room->props.empty());
}

using RedPacketTest = WalletTest;

TEST_F(RedPacketTest, HeaderShowsTheTotalOrNoPackets) {
    auto list =
        MyRedPacket::create(platform::Rect(0, 0, 320, 300), platform::TableViewStyle::Plain);
    host->view()->addSubview(list);
    // A zero total gives the empty text and hides the count, even with a count of 3.
    list->setHeadViewWithMoney(platform::Value(0), 3);
    EXPECT_EQ(list->totalMoeny->text(), "暂无红包");
    EXPECT_TRUE(list->totalCount->isHidden());
    list->setHeadViewWithMoney(platform::Value(8.5), 2);
    ASSERT_TRUE(list->totalMoeny->attributedText());
    EXPECT_EQ(list->totalMoeny->attributedText()->text(), "金额   8.50 元");
    EXPECT_EQ(list->totalCount->text(), "共收到红包2个");
    EXPECT_FALSE(list->totalCount->isHidden());
    // The header was set by hand above; the two rows come from the reply, which has to arrive
    // first.
    settleRequests(0.1);
    ASSERT_EQ(list->dataList->count(), 2u);
    auto cell = list->cellForRowAtIndexPath(*list, {0, 1});
    EXPECT_EQ(cell->textLabel().text(), " ");  // a null user name
    EXPECT_TRUE(ui().exists("5.00元"));
}

TEST_F(RedPacketTest, ARefusedReplyLeavesTheEmptyHeader) {
    // Code 1 is a refusal for this request, so the amount of 5 in Data must not reach the header.
    svc.setCannedReply("32245", "{\"Code\":1,\"Data\":{\"TotalAmount\":5,\"TotalNumber\":1}}");
    auto list =
        MyRedPacket::create(platform::Rect(0, 0, 320, 300), platform::TableViewStyle::Plain);
    host->view()->addSubview(list);
    settleRequests(0.1);
    EXPECT_EQ(list->totalMoeny->text(), "暂无红包");
    EXPECT_EQ(list->dataList->count(), 0u);
}

}  // namespace
