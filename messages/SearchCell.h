// SearchCell: a row of a list of people: the head (rounded, bordered), the name, a detail
// line and a check box on the right (hidden unless the list ticks). Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class SearchCell : public platform::TableViewCell {
  public:
    explicit SearchCell(const std::string& reuseIdentifier = "SearchCell");

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> userNameLaebl;
    std::shared_ptr<platform::Label> userInverLabel;
    std::shared_ptr<platform::Button> selectButton;

    // `placeholder` shows until the head loads, and stays when there is no address.
    void show(const std::string& name, const std::string& detail, const std::string& head,
              platform::ImagePtr placeholder = nullptr);
    void setTicked(bool ticked);
    bool isTicked() const { return selectButton->isSelected(); }
};
