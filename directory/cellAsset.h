// cellAsset: one large room card of the custom live page: the room picture with a dark bar,
// the state ("直播中" on red), "超清" for a high-definition room, a lock for a room with a
// password, the notice button and the title under the picture. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class cellAsset : public platform::View {
  public:
    explicit cellAsset(const platform::Rect& frame);

    std::shared_ptr<platform::ImageView> roomIcon;
    std::shared_ptr<platform::Label> roomTitle;
    std::shared_ptr<platform::Button> stateImage;
    std::shared_ptr<platform::ImageView> lockImage;
    std::shared_ptr<platform::Button> noticBtn;
    std::shared_ptr<platform::Label> stateLabel;
    std::shared_ptr<platform::Label> showHD;

    // Fills the card from a room row ("RoomIco", "Title", "Status", "isOpenPassword", "mode").
    void setRoom(const platform::Dict& row);

    const char* className() const override { return "cellAsset"; }
};
