// PlayTableViewCell: one room as a row of the collected and recent rooms list: the room's
// picture (a button), title, analyst, a notice that unfolds to all its lines, the state, the
// room number, the listener count and the fold button. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PlayTableViewCell : public platform::TableViewCell {
  public:
    PlayTableViewCell();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> palyLabel;  // the title
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> noticeLabel;
    std::shared_ptr<platform::Label> roomIdLabel;
    std::shared_ptr<platform::Label> stateLabel;
    std::shared_ptr<platform::Label> intoNum;
    std::shared_ptr<platform::ImageView> erji;  // the listener icon
    std::shared_ptr<platform::ImageView> foreastPlay;
    std::shared_ptr<platform::Button> downArrow;  // the fold button
    std::shared_ptr<platform::ImageView> lineImage;
    std::shared_ptr<platform::Button> storeButton;
    platform::Dict model;
    bool isOpenNotic = false;
    bool isSort = false;
    bool isTop = false;

    // Fills the row from a room row and lays it out (the notice unfolded when isOpenNotic).
    void setModel(const platform::Dict& row);

    const char* className() const override { return "PlayTableViewCell"; }
};
