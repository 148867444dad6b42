/*
 * Stacks a square picture and two centred lines of text, all sized from the tile's width, and
 * fills them from a prop's dictionary.
 */
#include "account/wallet/PropAsset.h"

using platform::Rect;

PropAsset::PropAsset(const Rect& frame) : platform::View(frame) {
    // At a width of 80 the picture spans 10 to 90, the name 90 to 110 and the count 110 to 128, so
    // a tile needs its width plus 48 in height.
    const double x = frame.width();
    image = std::make_shared<platform::ImageView>(Rect(0, 10, x, x));
    addSubview(image);
    name = std::make_shared<platform::Label>(Rect(0, 10 + x, x, 20));
    name->setTextColor(platform::Color::black());
    name->setFont(platform::Font::system(14));
    name->setTextAlignment(platform::TextAlignment::Center);
    addSubview(name);
    count = std::make_shared<platform::Label>(Rect(0, 30 + x, x, 18));
    count->setTextColor(platform::Color::rgb(52, 52, 52));
    count->setFont(platform::Font::system(14));
    count->setTextAlignment(platform::TextAlignment::Center);
    addSubview(count);
}

void PropAsset::setProp(const platform::Dict& prop) {
    prop_ = prop;
    if (!prop) return;
    const std::string& thumb = prop->stringForKey("thumb");
    // An empty address starts no load and leaves the picture as it was.
    if (!thumb.empty()) image->setImageWithURL(thumb);
    name->setText((*prop)["name"].description());
    count->setText("(" + std::to_string(prop->intForKey("count")) + ")");
}
