/*
 * Builds a profile row out of a background picture, a title, a value and a head image. create()
 * makes and places them; the constructor only passes on style and reuse name, so a cell made
 * without create() has null parts.
 */
#include "account/identity/EditCell.h"

#include "platform/ui/Screen.h"

using platform::Rect;

EditCell::EditCell()
    : platform::TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier) {}

std::shared_ptr<EditCell> EditCell::create() {
    auto cell = std::make_shared<EditCell>();
    // On a 390-point screen the shift is 70: the value spans 180 to 360 and the head image 320 to
    // 360, so both end 30 points from the edge.
    const double shift = platform::Screen::main().size().width - 320;
    cell->bakcGroundImageView = std::make_shared<platform::ImageView>(Rect(0, 0, 320 + shift, 44));
    cell->contentView().addSubview(cell->bakcGroundImageView);
    cell->topLabel = std::make_shared<platform::Label>(Rect(15, 0, 100, 44));
    cell->topLabel->setFont(platform::Font::system(15));
    cell->topLabel->setTextColor(platform::Color::black());
    cell->contentView().addSubview(cell->topLabel);
    cell->endLabel = std::make_shared<platform::Label>(Rect(110 + shift, 0, 180, 44));
    cell->endLabel->setFont(platform::Font::system(14));
    cell->endLabel->setTextAlignment(platform::TextAlignment::Right);
    cell->contentView().addSubview(cell->endLabel);
    cell->HeadImageView = std::make_shared<platform::ImageView>(Rect(250 + shift, 2, 40, 40));
    cell->contentView().addSubview(cell->HeadImageView);
    return cell;
}
