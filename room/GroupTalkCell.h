// GroupTalkCell: one chat record of the live room's chat panel. The user's own messages sit
// in a right-hand bubble with the user's nickname at the right edge, everyone else's in a
// left-hand bubble with the sender's nickname at the left edge, the sending time above. A
// text shows in the bubble; a voice shows its length beside a 40-point bubble holding a wave
// icon (animated while the panel plays it); a picture shows its thumbnail in a fixed bubble,
// and a tap on it hands the full-size address to showImageAction. initCell sets the cell's
// height, which the panel takes as the row height. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "room/LiveMessageBody.h"

class GroupTalkCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "IntoTalkCell";
    // The box a text wraps in, and the font sizes of the text and of the nickname.
    static constexpr double kTextBoxWidth = 175;
    static constexpr double kTextFontSize = 14;
    static constexpr double kNameFontSize = 12;
    static constexpr double kPictureRowHeight = 128;

    // The cell as its layout gives it, already set up (awakeFromNib), `width` wide.
    static std::shared_ptr<GroupTalkCell> load(double width);
    GroupTalkCell();

    void awakeFromNib();
    // Lays the cell out for the record and sets its frame height.
    void initCell(const std::shared_ptr<LiveMessageBody>& record);
    // The tap on either picture.
    void tapShowImag();
    double height() const { return frame().height(); }

    std::shared_ptr<platform::Label> leftNameLabel;
    std::shared_ptr<platform::ImageView> leftImageView;
    std::shared_ptr<platform::Label> leftContetnLabel;
    std::shared_ptr<platform::Label> rightContetnLabel;
    std::shared_ptr<platform::ImageView> rightImageView;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::ImageView> leftSoundImage;
    std::shared_ptr<platform::ImageView> rightSoundImage;
    std::shared_ptr<platform::ImageView> leftAnimaImage;
    std::shared_ptr<platform::ImageView> rightAnimaImage;
    std::shared_ptr<platform::ImageView> leftPictureImage;
    std::shared_ptr<platform::ImageView> rightPictureImage;
    std::function<void(const std::string& address)> showImageAction;
    std::shared_ptr<LiveMessageBody> dic;

  private:
    void layOutOwn(const LiveMessageBody& r, platform::Size text, const std::string& shown);
    void layOutOthers(const LiveMessageBody& r, platform::Size text, const std::string& shown);
    void setHeight(double h);
};
