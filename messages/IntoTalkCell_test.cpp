#include "messages/IntoTalkCell.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/TextMeasure.h"
#include "platform/testing/UiTestScope.h"

namespace {

PrivateData row(const char* issend, const char* isvoice, const char* content = "好",
                const char* soundTime = "") {
    PrivateData r;
    r.issend = issend;
    r.isvoice = isvoice;
    r.content = content;
    r.soundTime = soundTime;
    r.createTime = "1700000000123";
    r.userNickName = "Ann";
    return r;
}

double lineHeight() {
    return platform::TextMeasure::size("好", platform::Font::system(14), {175, 99999},
                                       platform::LineBreakMode::CharWrap)
        .height;
}

class IntoTalkCellTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dir;
    std::shared_ptr<IntoTalkCell> cell = IntoTalkCell::load();
};

// A one-line text row is the line's height + 40; own text on the right, received text on the
// left; a row whose isvoice is neither "1" nor "2" is text.
TEST_F(IntoTalkCellTest, TextRowsAndSides) {
    for (const char* isvoice : {"1", "3", ""}) {
        cell->configure(row("1", isvoice), 0, false);
        EXPECT_EQ(cell->frame().size.height, lineHeight() + 40) << isvoice;
        EXPECT_FALSE(cell->leftLabel->isHidden());
        EXPECT_TRUE(cell->rightButtomView->isHidden());
        EXPECT_TRUE(cell->soundTimeLabel->isHidden());
        EXPECT_EQ(cell->leftButtomView->frame().origin.x, 50);
    }
    platform::UserDefaults::standardUserDefaults().setObject(platform::Value("Me"), "NickName");
    cell->configure(row("0", "1"), 0, false);
    EXPECT_FALSE(cell->rightLabel->isHidden());
    EXPECT_TRUE(cell->leftButtomView->isHidden());
    EXPECT_EQ(cell->nickNameLabel->text(), "Me");
    EXPECT_EQ(cell->rightButtomView->frame().maxX(), 320 - 46);
}

// A group's own result ("创建群：...成功") and a pending notice are drawn as notices across the
// list, not as the user's bubbles; a member's message of the group keeps its bubble, and a
// reused cell shows its nickname again.
TEST_F(IntoTalkCellTest, GroupNoticesAreNotBubbles) {
    PrivateData made = row("0", "1", "创建群：黄金交流群成功");
    made.type = 8;
    made.ownerId = 100001;
    PrivateData invited = row("0", "1", "邀请您加入群");
    invited.type = 1;
    invited.ownerId = 2001;
    for (const auto& notice : {made, invited}) {
        cell->configure(notice, 0, true);
        EXPECT_FALSE(cell->noticeLabel->isHidden());
        EXPECT_EQ(cell->noticeLabel->text(), notice.content.value());
        EXPECT_TRUE(cell->rightButtomView->isHidden());
        EXPECT_TRUE(cell->rightHeadButton->isHidden());
        EXPECT_TRUE(cell->nickNameLabel->isHidden());
        EXPECT_NEAR(cell->noticeLabel->frame().center().x, 160, 1);
    }
    PrivateData said = row("0", "1", "大家好");
    said.type = 8;
    cell->configure(said, 0, true);
    EXPECT_TRUE(cell->noticeLabel->isHidden());
    EXPECT_FALSE(cell->rightButtomView->isHidden());
    EXPECT_FALSE(cell->nickNameLabel->isHidden());
}

// A 10 s voice: own bubble 40 wide, received 35; tags carry the row; the row has a fixed
// height whatever the cell showed before; a huge length keeps the bubble on the screen.
TEST_F(IntoTalkCellTest, VoiceBubbles) {
    cell->configure(row("1", "1", "a long text that wraps over several lines of the bubble"), 0,
                    false);
    cell->configure(row("0", "2", "", "10"), 4, false);
    EXPECT_EQ(cell->rightButtomView->frame().size.width, 40);
    EXPECT_EQ(cell->rightButtomView->tag(), 20004);
    EXPECT_EQ(cell->rightSoundImage->tag(), 504);
    EXPECT_EQ(cell->soundTimeLabel->text(), "10");
    EXPECT_EQ(cell->frame().size.height, IntoTalkCell::kVoiceHeight);
    cell->configure(row("1", "2", "", "10"), 2, true);
    EXPECT_EQ(cell->leftButtomView->frame().size.width, 35);
    EXPECT_EQ(cell->leftButtomView->tag(), 20002);
    EXPECT_EQ(cell->leftHeadButton->tag(), 351);
    EXPECT_EQ(cell->frame().size.height, IntoTalkCell::kVoiceHeight);
    for (const char* issend : {"0", "1"}) {
        cell->configure(row(issend, "2", "", "99999"), 0, false);
        auto bubble = (*issend == '0' ? cell->rightButtomView : cell->leftButtomView)->frame();
        EXPECT_GE(bubble.origin.x, 0) << issend;
        EXPECT_LE(bubble.maxX(), 320) << issend;
        EXPECT_LE(cell->soundTimeLabel->frame().maxX(), 320) << issend;
    }
}

// A time of 13 characters or more is milliseconds and loses three digits; a shorter one is
// seconds and used whole: both show the same day.
TEST_F(IntoTalkCellTest, TimesInMillisecondsOrSeconds) {
    auto r = row("1", "1");
    r.createTime = "1500000000000";
    cell->configure(r, 0, false);
    const std::string fromMs = cell->timeLabel->text();
    r.createTime = "1500000000";
    cell->configure(r, 0, false);
    EXPECT_EQ(cell->timeLabel->text(), fromMs);
    EXPECT_FALSE(fromMs.empty());
    EXPECT_EQ(cell->timeLabel->frame().origin.x, -10);
}

}  // namespace
