// MengliaoCell: one news scoop on a bordered white card: its title, time, picture (with a
// spinning indicator until the picture has loaded) and short description. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MengliaoCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "MengliaoCell";

    MengliaoCell();

    platform::Dict dict;  // the scoop, a copy
    std::shared_ptr<platform::View> backView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> timeLable;
    std::shared_ptr<platform::ImageView> logoImage;
    std::shared_ptr<platform::ActivityIndicator> loading;
    std::shared_ptr<platform::Label> contentLable;

    void setDict(const platform::Dict& scoop);
    // The row height of a scoop: title and description heights + 175.
    static double rowHeight(const std::string& title, const std::string& description);

    void layoutSubviews() override;
    const char* className() const override { return "MengliaoCell"; }
};
