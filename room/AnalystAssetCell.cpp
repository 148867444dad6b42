/*
 * Builds one tile from a bordered picture, a name and a check box at fixed places, then fills the
 * picture and name from a row.
 */
#include "room/AnalystAssetCell.h"

#include "platform/render/Color.h"

using namespace platform;

AnalystAssetCell::AnalystAssetCell(const Rect& frame) : View(frame) {
    const Color frameGrey = Color::rgb(170, 170, 170);
    headImage = std::make_shared<ImageView>(Rect{10, 10, 40, 40});
    headImage->setCornerRadius(2);
    headImage->setClipsToBounds(true);
    headImage->setBorderWidth(1);
    headImage->setBorderColor(frameGrey);
    addSubview(headImage);
    // The name takes what is left beside the picture: 60 in a tile 120 wide.
    nameLabel = std::make_shared<Label>(Rect{60, 10, frame.width() - 60, 20});
    nameLabel->setTextColor(Color::black());
    nameLabel->setFont(Font::system(14));
    nameLabel->setTextAlignment(TextAlignment::Left);
    addSubview(nameLabel);
    checkBox = std::make_shared<Button>(Rect{60, 30, 20, 20});
    checkBox->setImage("live_no_check");
    checkBox->setImage("live_check", ControlStateSelected);
    checkBox->setUserInteractionEnabled(false);
    addSubview(checkBox);
}

// A nil nickname gives an empty name. The check box and index are left as they were, so the caller
// sets them itself.
void AnalystAssetCell::setRow(const Value& row) {
    headImage->setImageWithURL(row["headimg"].string());
    nameLabel->setText(row["nickname"].isNil() ? std::string() : row["nickname"].description());
}
