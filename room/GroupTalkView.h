// GroupTalkView: the live room's chat panel: the chat list (groupTalkArray, oldest first) as
// bubbles above an input bar with a voice/keyboard switch, a picture button, a text view and
// a send button, or in voice mode a hold-to-record button with a level overlay. It hands
// every action to the room through its blocks; only the picture upload (request 110205) it
// does itself: pick, crop (CropTestViewController), JPEG at 0.6, Base64, a placeholder row,
// then the row's sent picture, which the picture caches hold under the addresses the service
// named it by (whatever they held under those names before). Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/voice/RecordAndPlayViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "room/LiveMessageBody.h"

class GroupTalkCell;

class GroupTalkView : public platform::View,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public platform::TextViewDelegate,
                      public platform::ImagePickerControllerDelegate,
                      public RecordAndPlayViewControllerDelegate {
  public:
    // Rows added past this drop the oldest.
    static constexpr size_t kMaxRows = 500;
    static constexpr double kInputBarHeight = 44;
    static constexpr double kJpegQuality = 0.6;
    // The tag by which scripts and tests find the text input.
    static constexpr int kMessageFieldTag = 1801;

    static std::shared_ptr<GroupTalkView> initWithFrame(const platform::Rect& frame);
    explicit GroupTalkView(const platform::Rect& frame);
    ~GroupTalkView() override;

    // --- The chat list ---
    std::vector<std::shared_ptr<LiveMessageBody>> groupTalkArray;
    // Appends records, dropping the oldest past kMaxRows.
    void appendRecords(const std::vector<std::shared_ptr<LiveMessageBody>>& records);
    // Brings the table up to the list; scrolls to the last row when there are two rows or
    // more. Rows appended, rows dropped at the top and rows replaced in place are laid out
    // alone; a list replaced whole (the history) reloads the table.
    void reloadAndScrollToEnd(bool animated);

    std::shared_ptr<platform::TableView> groupTalkTable;
    std::shared_ptr<platform::TextView> messageTextField;
    std::shared_ptr<platform::View> inputBar;
    std::shared_ptr<platform::Button> actionBtn;
    std::shared_ptr<platform::Button> pictureBtn;
    std::shared_ptr<platform::Button> sendButton;
    std::shared_ptr<platform::Button> recordBtn;
    std::shared_ptr<platform::View> voiceView;
    std::shared_ptr<platform::ImageView> vioceImageView;
    // The view moved up with the keyboard (set by the room; it holds this panel, so weak).
    std::weak_ptr<platform::View> bottomView;
    std::shared_ptr<platform::ImagePickerController> picker;
    std::optional<int> playingIndexPath;
    // The picture shown full-size, while open.
    std::shared_ptr<platform::ImageView> fullPicture;

    std::function<void()> sendButtonAction;
    std::function<void()> beginRecordAction;
    std::function<void()> sendRecordAction;
    std::function<void()> cancelAction;
    std::function<void()> playVioce;
    std::function<void()> stopVoice;
    std::function<void(const std::string& thumb, const std::string& full, int index)>
        sendPictureAction;

    // --- Actions ---
    void actionButton(platform::Button& sender);
    void getphoto();
    void sendButtonPressed(platform::Button& sender);
    void beginRecord(platform::Button& sender);
    void sendRecord(platform::Button& sender);
    void cancelSend(platform::Button& sender);
    // Places the placeholder row and uploads the picture (Base64 of its JPEG). The addresses
    // the service names it by show the picture sent, whatever was once loaded under them.
    void chengeUserHeadBase64(const std::string& base64);
    // The row is the placeholder of a picture whose upload is under way.
    [[nodiscard]] bool isUploading(const std::shared_ptr<LiveMessageBody>& row) const;
    void cropDone(const platform::ImagePtr& cropped);
    void showPicture(const std::string& address);
    bool isRecording() const { return recording_; }
    // The picture's name and height for a linear input level.
    struct LevelBand {
        const char* image;
        double height;
    };
    static LevelBand levelBand(double level);

    // --- Recorder delegate ---
    void changeVoiceSound(double level) override;
    void recordOver() override;

    // --- Table ---
    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    // --- Text view ---
    bool shouldChangeTextInRange(platform::TextView&, platform::TextRange range,
                                 const std::string& text) override;
    void textViewDidChange(platform::TextView&) override;

    // --- Keyboard ---
    void keyboardWillShowGroup(const platform::Notification& n);
    void keyboardWillChangeGroup(const platform::Notification& n);
    void keyboardWillHideGroup(const platform::Notification& n);

    // --- Image picker ---
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker,
        const platform::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

  private:
    void build();
    void moveBottomView(double y);
    void stopWaves();
    std::shared_ptr<GroupTalkCell> cellFor(int row);

    bool recording_ = false;
    // Tells the table which rows changed since it last saw the list.
    void syncTable();
    // The list as the table last saw it.
    std::vector<std::shared_ptr<LiveMessageBody>> shownRows_;
    // Row heights by record: a row is laid out once, not on every reload. The weak pointer
    // tells a live record from a freed one whose address came back.
    struct RowHeight {
        std::weak_ptr<LiveMessageBody> record;
        double height = 0;
    };
    std::unordered_map<const LiveMessageBody*, RowHeight> heights_;
    std::optional<double> knownHeight(const std::shared_ptr<LiveMessageBody>& record) const;
    std::shared_ptr<GroupTalkCell> sizingCell_;
    // Uploads under way by their tag: the placeholder row they were started for, and the
    // picture sent (its bytes), which is shown under the addresses the service answers with.
    struct Upload {
        std::weak_ptr<LiveMessageBody> row;
        std::string picture;
    };
    std::map<long long, Upload> uploads_;
    std::shared_ptr<int> observerOwner_ = std::make_shared<int>(0);
};
