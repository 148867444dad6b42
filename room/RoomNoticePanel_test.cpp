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
    auto card = room->notice().card();
    EXPECT_EQ(card->frame(), (Rect{154, 320, 260, 200}));
    auto board = ui().within(card);
    EXPECT_FALSE(board.find("公告"));  // below the screen's edge

    ASSERT_TRUE(ui().tap(room->bars().bottom()->showNoticBtn));
    ui().settle();
    EXPECT_TRUE(room->bars().bottom()->showNoticBtn->isSelected());
    EXPECT_EQ(card->frame(), (Rect{154, 60, 260, 200}));
    EXPECT_TRUE(board.find("公告"));
    auto text = board.findClass<TextView>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), longNotice);
    EXPECT_FALSE(text->editable);
    // A long notice scrolls inside its area.
    EXPECT_GT(text->contentSize().height, text->bounds().height());
    EXPECT_EQ(text->frame(), (Rect{10, 43, 240, 114}));

    ASSERT_TRUE(board.tap("@关闭公告"));
    ui().settle();
    EXPECT_FALSE(room->bars().bottom()->showNoticBtn->isSelected());
    EXPECT_EQ(card->frame(), (Rect{154, 320, 260, 200}));
}

TEST_F(RoomTest, NoticeBoardWithoutANoticeIsEmpty) {
    open(row(0));
    room->showNotic(*room->bars().bottom()->showNoticBtn);
    ui().settle();
    auto card = room->notice().card();
    EXPECT_EQ(card->frame(), (Rect{154, 60, 260, 200}));
    auto text = ui().within(card).findClass<TextView>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "");
}

}  // namespace
