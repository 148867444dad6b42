/*
 * Lays a shop row out from the width given at construction and fills it from a prop's dictionary.
 * The buy button gets no action here: filling the row only tags it with the row number, so the
 * code that handles the tap can tell which prop is meant.
 */
#include "account/wallet/ShopPropCell.h"

#include "account/wallet/WalletPage.h"
#include "core/util/ColorHelper.h"

using platform::Color;
using platform::Rect;

ShopPropCell::ShopPropCell(double width) {
    selectionStyle = platform::TableViewCellSelectionStyle::None;
    image = std::make_shared<platform::ImageView>(Rect(10, 10, 70, 70));
    contentView().addSubview(image);
    const double left = 90;
    // The 70 points kept free are the button's 60 and a gap of 10: at a width of 320 the text ends
    // at 250 and the button starts at 260.
    const double textWidth = width - left - 70;
    name = std::make_shared<platform::Label>(Rect(left, 8, textWidth, 22));
    name->setTextColor(Color::black());
    name->setFont(platform::Font::system(18));
    contentView().addSubview(name);
    detail = std::make_shared<platform::Label>(Rect(left, 30, textWidth, 30));
    detail->setTextColor(Color::gray());
    detail->setFont(platform::Font::system(12));
    detail->setNumberOfLines(0);
    contentView().addSubview(detail);
    price = std::make_shared<platform::Label>(Rect(left, 60, textWidth, 22));
    price->setTextColor(Color::rgb(252, 13, 27));
    price->setFont(platform::Font::system(18));
    contentView().addSubview(price);
    buy = std::make_shared<platform::Button>(Rect(width - 60, 30, 50, 30));
    buy->setTitle("购买");
    buy->setTitleColor(Color::white());
    buy->titleLabel().setFont(platform::Font::system(13));
    buy->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(252, 13, 27)));
    buy->setBackgroundImage(ColorImage::imageWithColor(Color::rgb(253, 80, 91)),
                            platform::ControlStateHighlighted);
    buy->setCornerRadius(3);
    // Without clipping, the background image would cover the rounded corners.
    buy->setClipsToBounds(true);
    contentView().addSubview(buy);
}

void ShopPropCell::setProp(const platform::Dict& prop, int row) {
    // Set before the null check, so the button names its row even without a prop: row 2 gives
    // 1029.
    buy->setTag(1027 + row);
    if (!prop) return;
    const std::string& thumb = prop->stringForKey("thumb");
    // Without a thumbnail address the image view keeps what it has.
    if (!thumb.empty()) image->setImageWithURL(thumb);
    name->setText(WalletPage::shownText((*prop)["name"]));
    detail->setText(WalletPage::shownText((*prop)["descp"]));
    price->setText("￥" + WalletPage::shownText((*prop)["price"]));
}
