// The spare cells: the forecast cell adapted to the screen's width, the room cell's rounded
// head button and its model filled from a dictionary.
#include <gtest/gtest.h>

#include "directory/ForeCastCell.h"
#include "directory/PlayCell.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Screen.h"

using namespace platform;

TEST(SpareCellsTest, ForecastCellFollowsTheScreenWidth) {
    UiTestScope scope;
    const double d = Screen::main().size().width - 320;
    ForeCastCell cell;
    EXPECT_EQ(cell.timeLabel->frame().x(), 220 + d);
    EXPECT_EQ(cell.shareImage->frame().x(), 260 + d);
    EXPECT_EQ(cell.contentLabel->frame().width(), 250 + d);
    EXPECT_EQ(cell.userHeadButton->frame().x(), 10);
    EXPECT_EQ(cell.backgroundColor(), Color::clear());
    EXPECT_EQ(cell.reuseIdentifier(), "ForeCastCell");
}

TEST(SpareCellsTest, RoomCellAndItsModel) {
    UiTestScope scope;
    PlayCell cell;
    EXPECT_EQ(cell.userHeadButton->cornerRadius(), 5);
    EXPECT_TRUE(cell.userHeadButton->clipsToBounds());
    auto model = std::make_shared<PlayCellModel>();
    model->initWithDataDic(Dictionary::make({{"goods_name", "黄金"}, {"goods_id", 7}}));
    EXPECT_EQ(model->goods_name, Value("黄金"));
    EXPECT_EQ(model->goods_id, Value(7));
    cell.setModel(model);
    EXPECT_FALSE(cell.model);
}
