// CalenderTableViewCell: one event of the finance calendar on a white card: the flag, the
// release time, the event, the previous, forecast and actual values (the actual green when it
// is negative, else red) and an importance of up to three stars. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class CalenderTableViewCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "CalenderTableViewCell";

    CalenderTableViewCell();

    platform::Dict dict;  // the event, a copy
    std::shared_ptr<platform::View> backView;
    std::shared_ptr<platform::ImageView> logoImage;
    std::shared_ptr<platform::Label> timeLable;
    std::shared_ptr<platform::Label> contentLable;
    std::shared_ptr<platform::View> endLineImageView;
    std::shared_ptr<platform::Label> previous;
    std::shared_ptr<platform::Label> forecast;
    std::shared_ptr<platform::Label> actual;
    std::shared_ptr<platform::Button> star1;
    std::shared_ptr<platform::Button> star2;
    std::shared_ptr<platform::Button> star3;

    void setDict(const platform::Dict& event);
    // "&pound;", "&yen;" and "&euro;" (any letter case) as their signs.
    static std::string currencySigns(const std::string& text);
    // The row height of an event text: 99, or the text's height + 60 for long texts.
    static double rowHeight(const std::string& event);

    void layoutSubviews() override;
    const char* className() const override { return "CalenderTableViewCell"; }
};
