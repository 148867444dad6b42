// EditCell: a row of the profile page: the title on the left, the value (or the head image)
// on the right, and a background picture the page hides. Laid out for a 320-point screen;
// the right-hand parts move with a wider one. Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class EditCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "EditCell";
    static std::shared_ptr<EditCell> create();

    std::shared_ptr<platform::Label> topLabel;
    std::shared_ptr<platform::Label> endLabel;
    std::shared_ptr<platform::ImageView> HeadImageView;
    std::shared_ptr<platform::ImageView> bakcGroundImageView;

    EditCell();
};
