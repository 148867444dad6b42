// ForecastTableCell: one row of the forecast list: the analyst's round head button, name and
// time, the forecast's title and its text as rich text on a white card, and a grey bar with
// the praise and share counts (the comment count is kept but hidden). ForeCastTableView
// creates it under "ForeCastCell" and fills it for each row. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/TableViewCell.h"

class ForecastTableCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "ForeCastCell";
    static constexpr double kMinTextHeight = 16;

    ForecastTableCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);

    // The markup of a forecast text: its "<br>"s become line breaks, inside "<font>".
    static std::string markupForContents(const std::string& contents);

    // Lays the cell out for a forecast row (everything but the head button's action).
    void fill(const platform::Dictionary& row);

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::RichTextLabel> contentLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Button> goosImage;
    std::shared_ptr<platform::Button> shareImage;
    std::shared_ptr<platform::Button> commentImage;
    std::shared_ptr<platform::View> bgView;
    std::shared_ptr<platform::View> bottomView;
    std::shared_ptr<platform::View> lineview;

    const char* className() const override { return "ForecastTableCell"; }
};
