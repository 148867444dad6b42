/*
 * Builds a ranking row's views once, in the constructor, and leaves setRow to change just the two
 * texts, so a table can reuse the cell for other rows.
 */
#include "room/PacketDataCell.h"

#include <cstdio>

#include "platform/render/Color.h"
#include "platform/render/Image.h"

using namespace platform;

namespace {

std::shared_ptr<Label> rankingColumn(const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setFont(Font::system(10));
    label->setTextColor(Color::rgb(52, 52, 52));
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    return label;
}

}  // namespace

PacketDataCell::PacketDataCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
    setBackgroundColor(Color::clear());
    selectionStyle = TableViewCellSelectionStyle::None;
    // The row takes its width from the background picture, not from the table, and both columns
    // get half of it. The picture has to exist, because its size is read at once.
    const double width = Image::named("hongbaobeijing2")->size().width;
    auto strip = std::make_shared<View>(Rect{0, 0, width, 44});
    strip->setBackgroundColor(Color::clear());
    nickName = rankingColumn({0, 0, width / 2, 44});
    price = rankingColumn({width / 2, 0, width / 2, 44});
    auto line = std::make_shared<View>(Rect{0, 43, width, 1});
    line->setBackgroundColor(Color::rgb(221, 221, 221));
    strip->addSubview(nickName);
    strip->addSubview(price);
    strip->addSubview(line);
    contentView().addSubview(strip);
}

void PacketDataCell::setRow(const Value& row) {
    const Value& name = row["user_name"];
    // A missing name still sets an empty text, which clears the name a reused cell showed before.
    nickName->setText(name.isNil() ? std::string() : name.description());
    const Value& money = row["money"];
    if (money.isNil()) {
        price->setText("");
        return;
    }
    // snprintf cuts the text to fit the 64 bytes. An amount of 12.5 shows as "12.50".
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", money.doubleValue());
    price->setText(text);
}
