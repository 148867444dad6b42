// MemberTableViewCell: one row of the members page: up to four members, each an avatar with
// the nickname under it. Main thread.
#pragma once

#include <array>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class MemberTableViewCell : public platform::TableViewCell {
  public:
    static constexpr int kSlots = 4;
    static constexpr const char* kReuse = "MemberTableViewCell";

    MemberTableViewCell();

    // The side of an avatar: (W - 50) / 4.
    static double slotSize();
    // A row's height: the avatar's side + 50.
    static double rowHeight() { return slotSize() + 50; }

    std::array<std::shared_ptr<platform::ImageView>, kSlots> imageArray;
    std::array<std::shared_ptr<platform::Label>, kSlots> labelArray;
};
