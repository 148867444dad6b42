// AssetCell: one square tile of a room row (PlayNewCell): the room's picture with its
// state and HD badge, ranking mark, count strip, title, analyst name and notice button.
// PlayNewCell fills it; the owning list attaches the tap that enters the room (tapAction).
// Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class AssetCell : public platform::View {
  public:
    explicit AssetCell(const platform::Rect& frame);

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Button> sortImage;
    std::shared_ptr<platform::Label> topNum;
    std::shared_ptr<platform::View> bottomView;
    std::shared_ptr<platform::ImageView> erji;
    std::shared_ptr<platform::Label> intoNum;
    std::shared_ptr<platform::Label> palyLabel;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> stateLabel;
    std::shared_ptr<platform::Label> isHDLabel;
    std::shared_ptr<platform::Button> stateImage;
    std::shared_ptr<platform::Button> noticBtn;
    // Shown on a room that asks for a password.
    std::shared_ptr<platform::ImageView> lockImage;

    // Run on a finished tap on the tile. One recognizer per tile, made once, so a reused
    // cell still calls the current action exactly once per tap.
    std::function<void(AssetCell&)> tapAction;
    const std::shared_ptr<platform::TapGesture>& tapGesture() const { return tap_; }

    // Stacks the badges shown in the picture's top right corner: the state, under it the HD
    // badge, under them the lock (the ranking mark keeps the top left corner to itself). Called
    // once the tile is filled.
    void placeBadges();

    const char* className() const override { return "AssetCell"; }

  private:
    std::shared_ptr<platform::TapGesture> tap_;
};
