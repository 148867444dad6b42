// PersonMessageCell: one row of the analyst's profile page: a title on the left and its value
// beside it (the value label widened with the screen, any number of lines, wrapped at
// characters). Reused under "PersonMessageCell" by PersonMessageTableView. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class PersonMessageCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "PersonMessageCell";
    static constexpr double kValueX = 85;

    PersonMessageCell();

    std::shared_ptr<platform::Label> titleLable;
    std::shared_ptr<platform::Label> contentLabel;

    const char* className() const override { return "PersonMessageCell"; }
};
