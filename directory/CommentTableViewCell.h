// CommentTableViewCell: one comment under a forecast: the commenter's head picture, name,
// time and text (its "<br>"s shown as blanks) on a white card with a rule below. Reused
// under "IntoTalkCell" by the forecast detail. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class CommentTableViewCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuseIdentifier = "IntoTalkCell";
    static constexpr int kLineTag = 1718;

    CommentTableViewCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);

    // The row height of a comment text: its height at system font 13 in (W - 20), + 85.
    static double getCellHeight(const std::string& text);
    // A comment text as shown: every "<br>" a blank.
    static std::string shownText(const std::string& commentContent);
    void fill(const platform::Dictionary& row);

    platform::Dict detailDict;
    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> contentTextView;
    std::shared_ptr<platform::View> bg;

    const char* className() const override { return "CommentTableViewCell"; }
};
