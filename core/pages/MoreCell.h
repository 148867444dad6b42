// MoreCell: a table cell of the me pages; it adds nothing to the platform's cell and no page
// creates it. Main thread.
#pragma once

#include <string>

#include "platform/ui/TableViewCell.h"

class MoreCell : public platform::TableViewCell {
  public:
    using platform::TableViewCell::TableViewCell;
    const char* className() const override { return "MoreCell"; }
};
