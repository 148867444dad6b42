/*
 * Drives the wallet page through a simulated window and canned server replies. Each test opens the
 * page, lets the requests settle, then checks the visible texts, the frames and the requests that
 * were sent. Replies that differ from the defaults must be set before open(), because showing the
 * page sends the requests.
 */
#include "account/wallet/MoneyPacketViewController.h"

#include "account/wallet/MyRedPacket.h"
#include "account/wallet/PayStyleViewController.h"
#include "account/wallet/PropShowAllAssetView.h"
#include "account/wallet/WalletTestSupport_test.h"
#include "platform/testing/LayoutCheck.h"

namespace {

class MoneyPacketTest : public WalletTest {
  protected:
    std::shared_ptr<MoneyPacketViewController> page = std::make_shared<MoneyPacketViewController>();
    // Pushing makes the page appear, which sends both requests; the wait lets their replies reach
    // the table.
    void open() {
        push(page);
        settleRequests(0.5);
    }
};

TEST_F(MoneyPacketTest, ShowsTheBalancesAndOwnedPropsAsReceived) {
    open();
    EXPECT_TRUE(ui().exists("100\n账户余额"));
    EXPECT_TRUE(ui().exists("80.5\n可用资金"));
    EXPECT_TRUE(ui().exists("19.5\n冻结资金"));
    auto grid = ui().findClass<PropShowAllAssetView>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->tiles.size(), 2u);
    EXPECT_TRUE(ui().exists("(12)"));  // a count sent as text
    EXPECT_FALSE(ui().exists("您还没有添加任何道具，快去看看吧！"));
    // Pins the types sent: orgId goes out as an integer, the user id as text.
    EXPECT_EQ(sent("32249")[0]["orgId"].type(), platform::Value::Type::Integer);
    EXPECT_EQ(sent("32249")[0]["InvestorId"].string(), "100001");
    EXPECT_EQ(sent("32244")[0]["userId"].string(), "100001");
}

TEST_F(MoneyPacketTest, RefusedRepliesKeepWhatWasThereAndNoPropsShowTheHint) {
    // Each request has its own success code: 0 for balances, 1 for props.
    svc.setCannedReply("32244", "{\"Code\":1,\"Data\":{\"totalBalance\":5}}");
    // The reply does carry a prop, but under the wrong code, so the grid must stay away and
    // section 2 keep its three rows.
    svc.setCannedReply("32249", "{\"Code\":0,\"Data\":[{\"id\":1,\"count\":1}]}");
    open();
    EXPECT_TRUE(ui().exists("0.00\n账户余额"));
    EXPECT_TRUE(ui().exists("0.00\n冻结资金"));
    EXPECT_FALSE(ui().findClass<PropShowAllAssetView>());
    EXPECT_EQ(page->tableView->numberOfRowsInSection(2), 3);
    EXPECT_TRUE(ui().exists("您还没有添加任何道具，快去看看吧！"));
    EXPECT_FALSE(page->tableView->isHidden());
    // The hint is shown whole, not cut short.
    for (const auto& f : platform::checkLayout(scope.window()))
        EXPECT_NE(f.kind, platform::LayoutFault::Kind::TextCut) << f.describe();
}

TEST_F(MoneyPacketTest, FivePropsMakeTwoTileRowsOfFour) {
    svc.setCannedReply("32249", ownedPropsReply(5));
    open();
    // Four tiles and five gaps of 10 fill the width of 320, so a tile is 67.5 wide and 117.5 high.
    // The fourth starts at 242.5 and ends at 310; the fifth wraps to x 10, y 117.5.
    const double x = (320 - 50) / 4.0;
    EXPECT_DOUBLE_EQ(page->tableView->rectForRowAtIndexPath({2, 1}).height(), 2 * (x + 50));
    auto grid = ui().findClass<PropShowAllAssetView>();
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->tiles.size(), 5u);
    EXPECT_EQ(grid->frame(), platform::Rect(0, 0, 320, 2 * (x + 50)));
    EXPECT_EQ(grid->tiles[3]->frame(), platform::Rect(10 + 3 * (x + 10), 0, x, x + 50));
    EXPECT_EQ(grid->tiles[4]->frame(), platform::Rect(10, x + 50, x, x + 50));
}

TEST_F(MoneyPacketTest, ComingBackFromRechargeReadsBothAgain) {
    open();
    ASSERT_TRUE(tapButton("充值"));
    ui().advance(0.6);
    ASSERT_TRUE(std::dynamic_pointer_cast<PayStyleViewController>(nav->topViewController()));
    nav->popViewController(true);
    ui().advance(0.6);
    settleRequests(0.5);
    // One request comes from opening and one from coming back.
    EXPECT_EQ(countOf("32244"), 2u);
    EXPECT_EQ(countOf("32249"), 2u);
}

TEST_F(MoneyPacketTest, RedPacketsToggleOpensAFreshListEachTime) {
    open();
    ASSERT_TRUE(ui().tap("我的红包"));
    settleRequests(0.5);
    // Holding the first list keeps it alive after closing, so the later comparison cannot be
    // fooled by a new list at the same address.
    auto first = std::dynamic_pointer_cast<MyRedPacket>(page->redPacketView);
    ASSERT_TRUE(first);
    // The list opens under its row, all of it shown, and "我的道具" moves down below it.
    EXPECT_EQ(first->dataList->count(), 2u);
    const platform::Rect row = page->tableView->rectForRowAtIndexPath({1, 2});
    const platform::Rect list = first->frameInWindow();
    // The row's rectangle is in table coordinates and the list's in window coordinates, so the
    // table's own offset is added; 44 is the height of the title row.
    EXPECT_DOUBLE_EQ(list.y(), row.y() + 44 + page->tableView->frameInWindow().y());
    // The 100-high header plus two packets of 44 each, 188 in all.
    EXPECT_DOUBLE_EQ(list.height(), 100 + 2 * 44);
    auto props = ui().find("我的道具");
    ASSERT_TRUE(props);
    EXPECT_GE(props->frameInWindow().y(), list.maxY());
    ASSERT_TRUE(ui().tap("我的红包"));
    EXPECT_FALSE(page->redPacketView);
    EXPECT_FALSE(first->superview());
    ASSERT_TRUE(ui().tap("我的红包"));
    settleRequests(0.5);
    EXPECT_TRUE(page->redPacketView);
    EXPECT_NE(page->redPacketView, first);
    // Each of the two openings sends one request; closing sends none.
    EXPECT_EQ(countOf("32245"), 2u);
}

}  // namespace
