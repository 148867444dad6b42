// TalkViewController: the screen of one conversation, private (with one user, as a rule an
// analyst) or a group's (isGroup). It shows the conversation's stored rows oldest first,
// sends text messages of at most 140 characters and hold-to-record voice messages over the
// main link (ChatMessageBody), plays voice messages and keeps the conversation's unread
// count at zero while it is open. Received messages reach it only through the message
// database: the main link stores them and posts "ShowMessage", and the screen reads the rows
// of its room stored since the last one it shows and adds them to its list (a long
// conversation is not read and laid out again for each message). A private chat opened
// without a room id asks for it (request 50086) first.
//
// Openers make it through Pages ("TalkViewController"), set the TalkScreen fields, hide the
// bottom bar and push it. The application delegate reads roomId and calls the appearance
// methods when the app leaves and re-enters the foreground. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/PrivateData.h"
#include "core/ui/TalkScreen.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class IntoTalkCell;

class TalkViewController : public platform::ViewController,
                           public TalkScreen,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public platform::TextFieldDelegate,
                           public RecordAndPlayViewControllerDelegate {
  public:
    // The longest text message, in UTF-16 code units.
    static constexpr size_t kMaxTextLength = 140;
    // The input-mode toggle's tag in text mode and in voice mode.
    static constexpr int kTextModeTag = 26;
    static constexpr int kVoiceModeTag = 27;
    static constexpr int kInviteTag = 100;
    static constexpr int kPersonTag = 101;

    TalkViewController();
    ~TalkViewController() override;

    // --- Set by the opener ---
    std::string talkAnaId;        // the peer's id; in a group chat the group id
    std::string anaHeadNickName;  // the peer's nickname (the title of a private chat)
    std::string anaHeadImage;     // the peer's head image address
    std::string roomId;           // empty while a private conversation's room id is unknown
    bool isGroup = false;
    platform::Dict groupDict;  // the group's row ("Id", "GroupName", ...)

    void setTalkAnaId(const std::string& id) override { talkAnaId = id; }
    void setAnaHeadNickName(const std::string& nick) override { anaHeadNickName = nick; }
    void setAnaHeadImage(const std::string& address) override { anaHeadImage = address; }
    void setRoomId(const std::string& id) override { roomId = id; }
    void setIsGroup(bool group) override { isGroup = group; }
    void setGroupDict(const platform::Dict& group) override { groupDict = group; }

    // --- Screen state ---
    std::vector<PrivateDataPtr> talkArray;
    std::optional<int> playingIndexPath;  // the row whose voice was started last
    bool isSelectedRightBtn = false;
    std::shared_ptr<platform::TableView> talkTableView;
    std::shared_ptr<platform::TextField> messageTextField;
    std::shared_ptr<platform::Button> sendMessageButton;
    std::shared_ptr<platform::Button> sendAudioButton;
    // What the layout file gives: the input bar with its mode toggle, and the recording
    // overlay with its level picture.
    std::shared_ptr<platform::View> talkView;
    std::shared_ptr<platform::Button> changeButton;
    std::shared_ptr<platform::View> voiceView;
    std::shared_ptr<platform::ImageView> vioceImageView;
    std::shared_ptr<platform::Button> rightButton;

    // --- Lifecycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- Actions ---
    void sendMessage();
    void recordButton();
    void sendVoice();
    void cancelSendVoice();
    void TalkVideoChangeButton(platform::Button* sender);
    void rightItemAction();
    void actionBtn(platform::Button* sender);
    void intoSelector();
    void intoPersonDetail();
    void intoPerson(platform::Button* sender);
    void playSound(platform::Button* sender);
    void playSoundURL(platform::Button* sender);
    void backAction();
    void reloadNewMessage(const platform::Notification& note);
    // A group management result while the screen is visible: hides the loading indicator; a
    // removal from this group or its dissolution wipes it and returns to the root page. A
    // group created from the invitation is left to its GroupCreation.
    void dealResult(const platform::Notification& note);
    void keyboardWillShowTalk(const platform::Notification& note);

    // --- Recorder delegate ---
    void changeVoiceSound(double level) override;
    void recordOver() override;

    // --- Messages ---
    // kind "message" (the text field's text) or "voice" (the recorder's last recording).
    void sendServiceWithMessage(const std::string& kind, const PrivateData& row);
    // Identify (10001), then ask for the stored messages (10012).
    void getOldMessage();
    // Request 50086: the room id of the private conversation.
    void getRoomIdWithTalk();
    // Re-reads the room from the message database, reloads and scrolls.
    void getTalkArray();
    // Reads the room's rows stored after the last one shown, adds them to the list and
    // scrolls (a room not known yet: getTalkArray).
    void appendNewRows();

    // The level picture's name and height for a linear input level.
    struct LevelBand {
        const char* image;
        double height;
    };
    static LevelBand levelBand(double level);

    // --- Table ---
    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeaderInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;

    // --- Text field ---
    bool shouldChangeCharactersInRange(platform::TextField&, platform::TextRange range,
                                       const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField&) override;
    void textFieldDidEndEditing(platform::TextField&) override;

  private:
    void buildInputBar();
    void buildVoiceView();
    void storeOwnRow(PrivateData row);
    // True, with a toast, when the main link can take no more typed messages now.
    bool refusedWhileDown();
    void scrollToBottom();
    void markRead();
    void zeroUnread();
    void observeKeyboard();
    // "ResultSuccess" goes to dealResult while the screen is visible.
    void observeResults();
    void stopObservingResults();
    std::shared_ptr<IntoTalkCell> cellOfRow(int row) const;
    void stopWaves(int row, bool left, bool right);
    std::string ownUserId() const;

    bool recording_ = false;
    // The list read again after new messages, once per run-loop turn however many came.
    platform::ScheduledCall reloadForMessages_;
    // Row heights, by row (negative: not laid out yet), and the cell they are laid out in.
    std::vector<double> rowHeights_;
    std::shared_ptr<IntoTalkCell> sizingCell_;
};
