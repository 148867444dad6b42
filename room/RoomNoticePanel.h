// RoomNoticePanel: the room's notice board, a small card with the room row's notice, kept
// below the screen's bottom edge until the bottom bar's notice button slides it up to the
// middle; that button or the card's close button slides it down again.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class RoomNoticePanel {
  public:
    explicit RoomNoticePanel(const RoomContext& room) : room_(room) {}

    // Builds the card in the room's view. toggle is the bottom bar's notice button, whose
    // selection says whether the card is up.
    void build(std::shared_ptr<platform::Button> toggle);
    // The notice button: slides the card up to the middle and down again.
    void showNotic(platform::Button& sender);
    // The card's close button.
    void hideNotic();

    const std::shared_ptr<platform::View>& card() const { return noticView_; }

  private:
    const RoomContext& room_;
    std::shared_ptr<platform::Button> toggle_;
    std::shared_ptr<platform::View> noticView_;
    std::shared_ptr<platform::TextView> textNotic_;
};
