// The room's notice board: the notice button slides the card up and down, and so does its
// close button; the card's size never changes.
#include "room/RoomTestSupport_test.h"

using namespace platform;

namespace {

TEST_F(RoomTest, NoticeBoardSlidesUpAndDown) {
    auto r = row(0);
    std::string longNotice;
    for (int i = 0; i < 40; ++i) longNotice += "今晚八点非农数据公布，请注意控制仓位。";
    r->setObject(Value(longNotice), "noticeCon");
    open(r);
    auto card = room->noticView;
    EXPECT_EQ(card->frame(), (Rect{154, 320, 260, 200}));
    EXPECT_EQ(room->textNotic->text(), longNotice);
    EXPECT_FALSE(room->textNotic->editable);

    ASSERT_TRUE(ui().tap(room->MendView->showNoticBtn));
    ui().settle();
    EXPECT_TRUE(room->MendView->showNoticBtn->isSelected());
    EXPECT_EQ(card->frame(), (Rect{154, 60, 260, 200}));
    EXPECT_TRUE(ui().exists("公告"));
    // A long notice scrolls inside its area.
    EXPECT_GT(room->textNotic->contentSize().height, room->textNotic->bounds().height());
    EXPECT_EQ(room->textNotic->frame(), (Rect{10, 43, 240, 114}));

    ASSERT_TRUE(ui().tap("@关闭公告"));
    ui().settle();
    EXPECT_FALSE(room->MendView->showNoticBtn->isSelected());
    EXPECT_EQ(card->frame(), (Rect{154, 320, 260, 200}));
}

TEST_F(RoomTest, NoticeBoardWithoutANoticeIsEmpty) {
    open(row(0));
    EXPECT_EQ(room->textNotic->text(), "");
    room->showNotic(*room->MendView->showNoticBtn);
    ui().settle();
    EXPECT_EQ(room->noticView->frame(), (Rect{154, 60, 260, 200}));
}

}  // namespace
