// IntoTalkCell: one message row of the chat screen. The message time across the top, then
// either the user's own message on the right (own head and nickname from the settings store,
// bubble "balloon_r.png") or another user's on the left (their head and nickname, bubble
// "balloon_l.png"). A bubble holds the text, or a voice message's wave picture with its
// length in seconds beside it. The chat screen configures a cell per row, sizes the row from
// it and hooks up the bubble and head taps. Main thread.
#pragma once

#include <memory>

#include "core/store/PrivateData.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class IntoTalkCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "IntoTalkCell";
    // Tags given per row: a voice bubble, its resting wave picture, another member's head.
    static constexpr int kVoiceBubbleTag = 20000;
    static constexpr int kWaveTag = 500;
    static constexpr int kMemberHeadTag = 349;
    // A voice row's cell height: the voice bubble and the nickname above it always fit.
    static constexpr double kVoiceHeight = 70;
    // The text box that wraps a message, and the nickname's.
    static constexpr double kTextBoxWidth = 175;

    // The cell as the layout file gives it, already set up (awakeFromNib).
    static std::shared_ptr<IntoTalkCell> load();
    IntoTalkCell();

    // One-time set-up: round heads, the right side follows the screen width, the resting
    // and animated wave pictures.
    void awakeFromNib();
    // Shows the row; `row` gives the tags, `group` the tags of the members' heads.
    void configure(const PrivateData& data, int row, bool group);

    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> nickNameLabel;
    std::shared_ptr<platform::Label> soundTimeLabel;
    std::shared_ptr<platform::Button> leftHeadButton;
    std::shared_ptr<platform::Button> rightHeadButton;
    std::shared_ptr<platform::Label> leftLabel;
    std::shared_ptr<platform::Label> rightLabel;
    std::shared_ptr<platform::Button> leftButtomView;
    std::shared_ptr<platform::Button> rightButtomView;
    std::shared_ptr<platform::ImageView> leftSoundImage;
    std::shared_ptr<platform::ImageView> rightSoundImage;
    std::shared_ptr<platform::ImageView> leftAnimaImage;
    std::shared_ptr<platform::ImageView> rightAnimaImage;
    // The text of a group notice row, centred across the cell.
    std::shared_ptr<platform::Label> noticeLabel;

    // A row the group wrote (made, joined, a member removed), not a message of a member.
    static bool isGroupNotice(const PrivateData& data);

  private:
    void configureNotice(const PrivateData& data);
    void configureOwn(const PrivateData& data, int row, bool voice);
    void configureReceived(const PrivateData& data, int row, bool group);
    void setHeight(double height);
};
