// ForcastHeaderView: the top of the forecast detail: the analyst's head button (opens the
// analyst page), nickname, time, title and the whole forecast text as rich text, and the
// comment count "评论 n" over a divider. setData: lays it out for a forecast row;
// getHeaderHeight gives the height it needs. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/View.h"

class ForcastHeaderView : public platform::View {
  public:
    explicit ForcastHeaderView(const platform::Rect& frame);

    std::string userHeadImage;
    platform::Dict detailDict;

    void setData(const platform::Dict& row);
    double getHeaderHeight() const;
    void setCount(int count);
    // Opens the analyst page of the forecast's analyst.
    void intoDeatil();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::RichTextLabel> contentTextView;
    std::shared_ptr<platform::Label> commentCount;
    std::shared_ptr<platform::ImageView> line;

    const char* className() const override { return "ForcastHeaderView"; }
};
