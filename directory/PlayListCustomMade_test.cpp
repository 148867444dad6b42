// The custom live page against the stand-in: the cards' geometry for one and for many rooms,
// their states, an empty reply clearing the cards, the arrows stopping at the ends, the
// notice, entering a room and the blank hotline.
#include "directory/PlayListCustomMade.h"

#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/NoticePopup.h"
#include "directory/cellAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Builds a list reply of n rows whose values follow from the row number: row 1 has LiveId 71,
// LiveSoundRoomId "701", Title "R1" and noticeCon "N1". The comma goes before the second and later
// rows, so the JSON stays valid, and n = 0 gives an empty Data array.
std::string customRooms(int n, int status = 103) {
    std::string rows;
    for (int i = 0; i < n; ++i)
        rows += (i ? "," : "") + std::string(R"({"LiveId":)") + std::to_string(70 + i) +
                R"(,"LiveSoundRoomId":")" + std::to_string(700 + i) + R"(","Title":"R)" +
                std::to_string(i) + R"(","Status":)" + std::to_string(status) +
                R"(,"isOpenPassword":0,"mode":1,"noticeCon":"N)" + std::to_string(i) + R"("})";
    return R"({"Code":0,"Data":[)" + rows + "]}";
}

class CustomMadeTest : public DirectoryTest {
  protected:
    std::shared_ptr<PlayListCustomMade> page;
    // Set the canned reply before calling this, because the page sends its list request while it
    // is shown and settled here.
    void open() {
        page = std::make_shared<PlayListCustomMade>();
        scope.show(std::make_shared<XXNavigationController>(page));
        settleRequests();
    }
    // Finds a card by its tag, kCardTagBase plus the row. The result is null when no such view
    // exists, which is how the tests see that a card has gone.
    std::shared_ptr<cellAsset> card(int i) {
        return std::dynamic_pointer_cast<cellAsset>(
            page->listScrollView->viewWithTag(PlayListCustomMade::kCardTagBase + i));
    }
};

TEST_F(CustomMadeTest, CardsCentreOrFillTheStrip) {
    svc.setCannedReply("111001", customRooms(1));
    open();
    ASSERT_EQ(countOf("111001"), 1u);
    EXPECT_EQ(sent("111001")[0]["PageSize"], Value(50));
    EXPECT_EQ(sent("111001")[0]["OrganId"], Value(0));
    const Rect strip = page->listScrollView->frame();
    // A card is as high as the strip and 30 narrower than that height. One card alone sits in the
    // middle, with half of the remaining width on either side.
    const double h = strip.height(), w = h - 30;
    ASSERT_TRUE(card(0));
    EXPECT_EQ(card(0)->frame(), Rect((strip.width() - w) / 2, 0, w, h));
    EXPECT_EQ(card(0)->roomTitle->text(), "R0");
    EXPECT_FALSE(card(0)->stateLabel->isHidden());
    EXPECT_EQ(card(0)->stateLabel->text(), "直播中");
    EXPECT_TRUE(card(0)->stateImage->isHighlighted());
    EXPECT_FALSE(card(0)->showHD->isHidden());
    EXPECT_TRUE(card(0)->lockImage->isHidden());
    // Six rooms with status 104 replace the single one with 103, so the same page must change from
    // centring to filling and drop the live marks.
    svc.setCannedReply("111001", customRooms(6, 104));
    page->requestList();
    settleRequests();
    // Cards that fill the strip start at its left edge, and each takes its own width plus a gap of
    // 10, the last one included.
    EXPECT_EQ(card(0)->frame().x(), 0);
    EXPECT_EQ(page->listScrollView->contentSize().width, 6 * (w + 10));
    EXPECT_TRUE(card(5)->stateLabel->isHidden());
    EXPECT_TRUE(card(5)->stateImage->isEnabled());
    EXPECT_FALSE(card(5)->stateImage->isHighlighted());
    // The right arrow stops at the strip's end, the left one at its start.
    for (int i = 0; i < 8; ++i) {
        page->scrollList(page->rightArrow.get());
        ui().advance(0.5);
    }
    // The largest offset is the content width less the visible width. The exact comparison after
    // eight presses fails on any overshoot as well as on stopping short.
    const double end = page->listScrollView->contentSize().width - strip.width();
    EXPECT_EQ(page->listScrollView->contentOffset().x, end);
    for (int i = 0; i < 8; ++i) {
        page->scrollList(page->leftArrow.get());
        ui().advance(0.5);
    }
    EXPECT_EQ(page->listScrollView->contentOffset().x, 0);
}

TEST_F(CustomMadeTest, EmptyReplyClearsTheCards) {
    svc.setCannedReply("111001", customRooms(2));
    open();
    ASSERT_TRUE(card(1));
    svc.setCannedReply("111001", R"({"Code":0,"Data":[]})");
    page->requestList();
    settleRequests();
    EXPECT_FALSE(card(0));
    EXPECT_EQ(page->dataList->count(), 0u);
    // Row 1 existed in the first reply but the list is now empty, so the stale tag must be turned
    // away instead of indexing past the end.
    page->intoRoom(PlayListCustomMade::kCardTagBase + 1);  // no such room any more
    EXPECT_FALSE(page->presentedViewController());
}

TEST_F(CustomMadeTest, NoticeAndEnteringARoom) {
    svc.setCannedReply("111001", customRooms(2));
    open();
    // The second card is used so that the text "N1" proves the notice comes from the pressed
    // button's row and not simply from the first one.
    page->showNotic(card(1)->noticBtn.get());
    ui().advance(0.6);
    EXPECT_TRUE(page->view()->viewWithTag(NoticePopup::kOverlayTag));
    EXPECT_TRUE(ui().find("N1"));
    NoticePopup::hide(*page->view());
    ui().advance(0.6);
    EXPECT_FALSE(page->view()->viewWithTag(NoticePopup::kOverlayTag));
    // Card 0 stands for row 0, whose LiveSoundRoomId is 700 + 0, hence the room id "700" below.
    ASSERT_TRUE(ui().tap(card(0)));
    ui().runUntilIdle();
    auto room = std::dynamic_pointer_cast<TestRoomPage>(
        page->navigationController()->presentedViewController());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomId(), "700");
    EXPECT_EQ(page->look, room);
    // The room gets a copy of the row.
    EXPECT_NE(room->dicts().get(), page->dataList->objectAtIndex(0).asDict().get());
    EXPECT_EQ(room->dicts()->objectForKey("Title").description(), "R0");
}

TEST_F(CustomMadeTest, TheBlankHotlineDialsNothing) {
    open();
    // Other tests may already have opened URLs in the shared application, so the count is compared
    // with its value before the call and not with zero.
    const std::size_t before = Application::shared().openedExternalURLs().size();
    page->callPhone();
    EXPECT_EQ(Application::shared().openedExternalURLs().size(), before);
    EXPECT_TRUE(ui().find("咨询热线:"));
}

}  // namespace
