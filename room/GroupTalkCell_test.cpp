// The room's chat bubble cell: the own and the others' side, voice and picture rows, reuse.
#include "room/GroupTalkCell.h"

#include <gtest/gtest.h>

#include "core/util/FactoryFunction.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/TextMeasure.h"
#include "platform/testing/UiTestScope.h"

using namespace platform;

namespace {

// Each test gets its own cell, 320 points wide. Members are initialised in the order declared, so
// the UI scope and the data directory are in place before load creates the first view.
class GroupTalkCellTest : public ::testing::Test {
  protected:
    UiTestScope scope;
    TestDataDir dataDir;
    std::shared_ptr<GroupTalkCell> cell = GroupTalkCell::load(320);

    // The nickname must be stored before initCell runs, since layOutOwn reads it from there and
    // places everything left of its width.
    void SetUp() override {
        UserDefaults::standardUserDefaults().setObject(Value("我自己"), "NickName");
    }
    // Gives a complete record, so that a test names only what it is about; nick matters only for
    // records with a status other than "0".
    static std::shared_ptr<LiveMessageBody> record(const std::string& status, int pattern,
                                                   const std::string& text = "你好",
                                                   const std::string& nick = "老王") {
        auto r = LiveMessageBody::init();
        r->status = status;
        r->pattern = pattern;
        r->chatMsg = text;
        r->nickName = nick;
        r->chartTime = 1700000000;
        return r;
    }
    // Measures with the same box and font size as the cell, so expected positions follow whatever
    // font is in use instead of fixed numbers.
    static double nameWidth(const std::string& nick) {
        return FactoryFunction::getSizeWithStrig(nick, {100, 20}, 12).width;
    }
    static Size textSize(const std::string& text) {
        return FactoryFunction::getSizeWithStrig(text, {175, 1e9}, 14);
    }
};

TEST_F(GroupTalkCellTest, OwnTextEndsTwoPointsLeftOfTheName) {
    cell->initCell(record("0", 1));
    const double D = 320 - nameWidth("我自己") - 10;
    const Size t = textSize("你好");
    EXPECT_EQ(cell->leftNameLabel->text(), "我自己");
    EXPECT_DOUBLE_EQ(cell->leftNameLabel->frame().x(), D);
    // The bubble starts at D - tw - 20 and is tw + 18 wide, which leaves 2 points whatever the
    // text's width.
    EXPECT_DOUBLE_EQ(cell->rightImageView->frame().maxX(), D - 2);
    EXPECT_DOUBLE_EQ(cell->height(), t.height + 40);
    EXPECT_FALSE(cell->rightImageView->isHidden());
    EXPECT_TRUE(cell->leftImageView->isHidden());
    EXPECT_TRUE(cell->rightSoundImage->isHidden());
    EXPECT_TRUE(cell->rightPictureImage->isHidden());
    EXPECT_EQ(cell->timeLabel->center().x, 160);
}

TEST_F(GroupTalkCellTest, VoiceOfTwelveSecondsBesideAFortyPointBubble) {
    auto own = record("0", 2);
    own->voiceLong = 12;
    cell->initCell(own);
    EXPECT_EQ(cell->rightContetnLabel->text(), "12\"");
    EXPECT_EQ(cell->rightImageView->frame().width(), 40);
    // The label starts at D - tw - 60 and is tw + 5 wide, so it ends at D - 55; 10 points of gap
    // give the 45. The text width cancels out.
    EXPECT_DOUBLE_EQ(cell->rightImageView->frame().x(), 320 - nameWidth("我自己") - 10 - 45);
    EXPECT_LT(cell->rightContetnLabel->frame().maxX(), cell->rightImageView->frame().x());
    EXPECT_FALSE(cell->rightSoundImage->isHidden());
    // Someone else's voice: the length right of the bubble.
    auto other = record("1", 2);
    other->voiceLong = 12;
    // The same cell now changes side, so the right-hand views from the first record have to
    // disappear.
    cell->initCell(other);
    EXPECT_EQ(cell->leftContetnLabel->text(), "12\"");
    EXPECT_EQ(cell->leftImageView->frame().width(), 40);
    EXPECT_DOUBLE_EQ(cell->leftContetnLabel->frame().x(), cell->leftImageView->frame().maxX() + 10);
    EXPECT_FALSE(cell->leftSoundImage->isHidden());
    EXPECT_TRUE(cell->rightImageView->isHidden());
    EXPECT_TRUE(cell->rightContetnLabel->isHidden());
}

// A voice's length stands on the dark panel, a text in its light bubble: each readable there,
// also in a cell used for the one after the other.
TEST_F(GroupTalkCellTest, VoiceLengthIsLightOnThePanelAndTextDarkInItsBubble) {
    // The three weights add up to 1, so the luminance of a grey equals its channel value; the
    // limits 0.6 and 0.2 keep the two colours well apart.
    auto luminance = [](const Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
    for (const char* status : {"0", "1"}) {
        auto voice = record(status, 2);
        voice->voiceLong = 4;
        cell->initCell(voice);
        auto& label = *status == '0' ? cell->rightContetnLabel : cell->leftContetnLabel;
        EXPECT_EQ(label->text(), "4\"");
        EXPECT_GT(luminance(label->textColor()), 0.6) << status;
        // Text after voice in one cell: the grey set for the voice has to be replaced.
        cell->initCell(record(status, 1, "abc"));
        EXPECT_LT(luminance(label->textColor()), 0.2) << status;
    }
}

TEST_F(GroupTalkCellTest, PictureRowIs128HighAndATapOpensTheFullPicture) {
    for (const char* status : {"0", "1"}) {
        auto r = record(status, 3, " ");
        // Only the full-size address is set. The thumbnail address stays unset, so the picture
        // view has just its placeholder to show.
        r->imgUrl = "http://127.0.0.1:1/full.png";
        cell->initCell(r);
        EXPECT_EQ(cell->height(), 128) << status;
        auto& shown = std::string(status) == "0" ? cell->rightPictureImage : cell->leftPictureImage;
        auto& other = std::string(status) == "0" ? cell->leftPictureImage : cell->rightPictureImage;
        EXPECT_FALSE(shown->isHidden());
        EXPECT_TRUE(other->isHidden());
        EXPECT_EQ(shown->frame().size, (Size{93, 106}));
        // A placeholder row (no address yet) shows the loading picture.
        EXPECT_EQ(shown->image(), Image::named("loadpicture"));
    }
    std::string opened;
    // The cell still holds the last record of the loop here, so only the missing action stops the
    // tap; the second tap then passes that record's address on.
    cell->tapShowImag();  // no action set: nothing
    cell->showImageAction = [&](const std::string& address) { opened = address; };
    cell->tapShowImag();
    EXPECT_EQ(opened, "http://127.0.0.1:1/full.png");
}

TEST_F(GroupTalkCellTest, EmptyNicknameAndReuseShowNothingOfThePreviousRecord) {
    // An own picture comes first, so its picture view and right bubble are showing when the next
    // record arrives from the other side.
    cell->initCell(record("0", 3));
    cell->initCell(record("1", 0, "文字", ""));
    // An empty name measures 0 and keeps the 5 points of room; the bubble follows at 5 + 10 and
    // the text at 5 + 18.
    EXPECT_EQ(cell->leftNameLabel->frame().width(), 5);
    EXPECT_EQ(cell->leftImageView->frame().x(), 15);
    EXPECT_EQ(cell->leftContetnLabel->frame().x(), 23);
    EXPECT_EQ(cell->leftContetnLabel->text(), "文字");
    EXPECT_DOUBLE_EQ(cell->height(), textSize("文字").height + 40);
    for (View* v :
         std::initializer_list<View*>{cell->rightImageView.get(), cell->rightContetnLabel.get(),
                                      cell->leftPictureImage.get(), cell->rightPictureImage.get(),
                                      cell->leftSoundImage.get()})
        EXPECT_TRUE(v->isHidden());
}

// A long text (2,000 characters) fills its bubble: the lines the label lays out are the lines
// the bubble was sized for (no empty band below them), and they keep clear of the bubble's
// right edge on both sides.
TEST_F(GroupTalkCellTest, ALongTextFillsItsBubbleWithRoomOnBothSides) {
    std::string latin(2000, 'a'), cjk, words;
    // Long runs of letters between words (as a user typed it into the chat).
    std::string mixed(600, 'a');
    // Each turn adds 12 characters, so the whole string has 600 + 480 + 900 = 1,980, with places
    // to break only in its middle part.
    for (int i = 0; i < 40; ++i) mixed += " hello world";
    mixed += std::string(900, 'b');
    for (const std::string* text : {&latin, &cjk, &words, &mixed}) {
        for (const char* status : {"0", "1"}) {
            cell->initCell(record(status, 1, *text));
            const bool own = std::string(status) == "0";
            const auto& label = own ? cell->rightContetnLabel : cell->leftContetnLabel;
            const auto& bubble = own ? cell->rightImageView : cell->leftImageView;
            // Measures the text again in the width the label really got. If that differed from the
            // width used for sizing, the lines could break elsewhere and the heights would part.
            const Size laid = TextMeasure::size(*text, label->font(), {label->frame().width(), 1e9},
                                                LineBreakMode::CharWrap);
            EXPECT_NEAR(laid.height, bubble->frame().height() - 18, 1) << status << text->size();
            // The row is the text height plus 40 and the bubble the text height plus 18, hence 22.
            EXPECT_NEAR(cell->height(), bubble->frame().height() + 22, 0.01);
            // The own bubble's tail takes its last 6 points.
            const double bodyRight = bubble->frame().maxX() - (own ? 6 : 0);
            EXPECT_LE(label->frame().x() + laid.width, bodyRight - 4) << status << text->size();
            // The layouts leave 5 points on the own side and 8 on the other, so 4 holds for both.
            EXPECT_GE(label->frame().x(), bubble->frame().x() + 4);
        }
    }
}

}  // namespace
