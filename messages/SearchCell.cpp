/*
 * Builds a fixed row of 60 points once, in the constructor, and afterwards changes only what it
 * displays, so a table can use one cell for many entries in turn. `show` fills the head and both
 * text lines, while `setTicked` alone decides the check box; a caller that reuses a cell needs
 * both calls.
 */
#include "messages/SearchCell.h"

#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

SearchCell::SearchCell(const std::string& reuseIdentifier)
    : platform::TableViewCell(platform::TableViewCellStyle::Default, reuseIdentifier) {
    const double W = platform::Screen::main().size().width;
    setFrame(Rect(0, 0, W, 60));
    auto& content = contentView();
    userHeadButton = platform::Button::withType(platform::ButtonType::Custom);
    userHeadButton->setFrame(Rect(10, 10, 40, 40));
    userHeadButton->setCornerRadius(5);
    userHeadButton->setClipsToBounds(true);
    userHeadButton->setBorderWidth(1);
    userHeadButton->setBorderColor(Color::lightGray());
    // The head takes no touches of its own, so a tap on it counts as a tap on the row.
    userHeadButton->setUserInteractionEnabled(false);
    content.addSubview(userHeadButton);
    // The text runs from x = 80 to W - 44, exactly where the check box begins: at W = 320 it is
    // 196 wide and ends at 276.
    userNameLaebl = std::make_shared<platform::Label>(Rect(80, 10, W - 124, 20));
    userNameLaebl->setTextColor(Color::black());
    userNameLaebl->setFont(platform::Font::system(15));
    content.addSubview(userNameLaebl);
    userInverLabel = std::make_shared<platform::Label>(Rect(80, 30, W - 124, 20));
    userInverLabel->setTextColor(Color::darkGray());
    userInverLabel->setFont(platform::Font::system(14));
    content.addSubview(userInverLabel);
    selectButton = platform::Button::withType(platform::ButtonType::Custom);
    selectButton->setFrame(Rect(W - 44, 8, 44, 44));
    // The image depends on the selected state, so `setTicked` has only that state to change.
    selectButton->setImage("uncheck");
    selectButton->setImage("check_box_selected", platform::ControlStateSelected);
    selectButton->setTitleColor(Color::green(), platform::ControlStateSelected);
    selectButton->setHidden(true);
    content.addSubview(selectButton);
}

void SearchCell::show(const std::string& name, const std::string& detail, const std::string& head,
                      platform::ImagePtr placeholder) {
    userNameLaebl->setText(name);
    userInverLabel->setText(detail);
    userHeadButton->setBackgroundImageWithURL(head, platform::ControlStateNormal,
                                              std::move(placeholder));
}

void SearchCell::setTicked(bool ticked) {
    selectButton->setSelected(ticked);
}
