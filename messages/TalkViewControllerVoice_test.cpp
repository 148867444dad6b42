#include "messages/IntoTalkCell.h"
#include "messages/MessagesTestSupport_test.h"
#include "platform/foundation/Base64.h"

namespace {

class ChatVoiceTest : public ChatTest {
  protected:
    std::shared_ptr<TalkViewController> chat;

    void SetUp() override {
        ChatTest::SetUp();
        platform::AudioInput::setDefaultConfig({platform::AudioSourceKind::Wav, ""});
        chat = open("2001", "80001");
        ASSERT_TRUE(ui().tap(chat->changeButton));
    }
    platform::Point recordButton() { return platform::UiDriver::centerOf(*chat->sendAudioButton); }
    // Holds the record button for `seconds`, then lets go inside it.
    void hold(double seconds) {
        ui().press(recordButton());
        EXPECT_FALSE(chat->voiceView->isHidden());
        ui().advance(seconds);
        ui().release();
        ui().runUntilIdle();
    }
    std::shared_ptr<platform::Button> bubble(int row) {
        return std::dynamic_pointer_cast<platform::Button>(
            ui().findTag(IntoTalkCell::kVoiceBubbleTag + row));
    }
    std::shared_ptr<IntoTalkCell> cell(int row) {
        return std::dynamic_pointer_cast<IntoTalkCell>(
            chat->talkTableView->cellForRowAtIndexPath(platform::IndexPath::forRow(row, 0)));
    }
};

// The toggle shows the record button in place of the text field and back.
TEST_F(ChatVoiceTest, ToggleSwitchesTheInputMode) {
    EXPECT_EQ(chat->changeButton->tag(), TalkViewController::kVoiceModeTag);
    EXPECT_TRUE(chat->messageTextField->isHidden());
    EXPECT_TRUE(chat->sendMessageButton->isHidden());
    EXPECT_FALSE(chat->sendAudioButton->isHidden());
    EXPECT_TRUE(ui().find("按下开始录音"));
    ASSERT_TRUE(ui().tap(chat->changeButton));
    EXPECT_EQ(chat->changeButton->tag(), TalkViewController::kTextModeTag);
    EXPECT_FALSE(chat->messageTextField->isHidden());
    EXPECT_TRUE(chat->sendAudioButton->isHidden());
}

// Press and release: the overlay while held, then the own voice row (the AMR file and the
// whole seconds) and a 10013 carrying the Base64 text twice. An immediate release is 1 s;
// dragging out before the release sends nothing.
TEST_F(ChatVoiceTest, VoiceByPressAndRelease) {
    hold(2.5);
    EXPECT_TRUE(chat->voiceView->isHidden());
    ASSERT_EQ(chat->talkArray.size(), 1u);
    const PrivateData& row = *chat->talkArray[0];
    EXPECT_EQ(row.isvoice, "2");
    EXPECT_EQ(row.soundTime, "3");
    EXPECT_EQ(row.issend, "0");
    EXPECT_EQ(row.soundName, RecordAndPlayViewController::sharedInstance()->outPutFilePath());

    const platform::Value json = messageOf(waitForBodies(10013, 1)[0]);
    EXPECT_EQ(json["Pattern"].intValue(), 2);
    EXPECT_EQ(json["SoundLong"].intValue(), 3);
    EXPECT_EQ(json["Content"].string(), json["SoundUrl"].string());
    auto amr = platform::Base64::decode(json["Content"].string());
    ASSERT_TRUE(amr);
    EXPECT_EQ(std::string(amr->begin(), amr->begin() + 6), "#!AMR\n");

    hold(0);
    ASSERT_EQ(chat->talkArray.size(), 2u);
    EXPECT_EQ(chat->talkArray[1]->soundTime, "1");
    EXPECT_EQ(messageOf(waitForBodies(10013, 2)[1])["SoundLong"].intValue(), 1);

    ui().press(recordButton());
    ui().advance(1);
    ui().moveTo({recordButton().x, 100});
    ui().release();
    ui().runUntilIdle();
    EXPECT_TRUE(chat->voiceView->isHidden());
    EXPECT_EQ(chat->talkArray.size(), 2u);
    EXPECT_EQ(bodiesNow(10013).size(), 2u);
}

// A voice bubble plays; tapping it again stops; tapping another stops the first and plays
// the second. The playing row's wave moves.
TEST_F(ChatVoiceTest, BubblesPlayAndStop) {
    hold(1);
    auto received = storedRow("80001", "2001", "1", "");
    received.isvoice = "2";
    received.soundTime = "1";
    received.soundName = RecordAndPlayViewController::sharedInstance()->recordBase64String();
    ASSERT_TRUE(store()->insertOnePrivateMessage(received, kOwn));
    platform::NotificationCenter::defaultCenter().postNotificationName("ShowMessage");
    loop().runUntilIdle();  // read again at the end of the turn
    ASSERT_EQ(chat->talkArray.size(), 2u);
    auto player = RecordAndPlayViewController::sharedInstance();

    ASSERT_TRUE(ui().tap(bubble(0)));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(chat->playingIndexPath, 0);
    EXPECT_TRUE(cell(0)->rightAnimaImage->isAnimating());
    ASSERT_TRUE(ui().tap(bubble(0)));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(cell(0)->rightAnimaImage->isAnimating());

    ASSERT_TRUE(ui().tap(bubble(0)));
    ASSERT_TRUE(ui().tap(bubble(1)));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(chat->playingIndexPath, 1);
    EXPECT_FALSE(cell(0)->rightAnimaImage->isAnimating());
    EXPECT_TRUE(cell(1)->leftAnimaImage->isAnimating());
    chat->recordOver();
    EXPECT_FALSE(cell(1)->leftAnimaImage->isAnimating());
    EXPECT_FALSE(chat->playingIndexPath);
}

}  // namespace
