// PacketDataCell: one row of the red-packet ranking: the nickname on the left half and the
// amount on the right half of a strip as wide as the ranking, with a thin line under it.
// Made by PacketPriceList. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PacketDataCell : public platform::TableViewCell {
  public:
    PacketDataCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Fills the labels from a ranking row: "user_name" and "money" ("%.2f"), each empty when
    // missing or null.
    void setRow(const platform::Value& row);

    std::shared_ptr<platform::Label> nickName;
    std::shared_ptr<platform::Label> price;
    const char* className() const override { return "PacketDataCell"; }
};
