// ForeCastCell: a spare forecast row cell laid out for a screen 320 points wide and adapted
// to the screen's width (the right-hand items move, the texts grow). It fills nothing from
// data; the forecast list uses its own cells. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class ForeCastCell : public platform::TableViewCell {
  public:
    ForeCastCell();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> goodLabel;
    std::shared_ptr<platform::Label> shareLabel;
    std::shared_ptr<platform::ImageView> goosImage;
    std::shared_ptr<platform::ImageView> shareImage;

    // Moves the right-hand items by the screen's width less 320 and widens the texts by it.
    void awakeFromNib();

    const char* className() const override { return "ForeCastCell"; }
};
