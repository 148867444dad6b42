// ShopPropCell: a row of the props shop: the thumbnail, the name, the description, the price
// "￥%@" and the button "购买" (view tag 1027 + row). Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class ShopPropCell : public platform::TableViewCell {
  public:
    explicit ShopPropCell(double width);
    // Fills the row from a prop on sale (`thumb`, `name`, `descp`, `price`).
    void setProp(const platform::Dict& prop, int row);

    std::shared_ptr<platform::ImageView> image;
    std::shared_ptr<platform::Label> name;
    std::shared_ptr<platform::Label> detail;
    std::shared_ptr<platform::Label> price;
    std::shared_ptr<platform::Button> buy;
};
