// TalkCell: one row of the conversation list: the head (a button), the name, the time, the
// last message, the unread badge over the head's corner and, for a pending group notice, the
// agree and reject buttons. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class TalkCell : public platform::TableViewCell {
  public:
    static constexpr const char* kReuse = "TalkCell";
    static constexpr double kHeight = 92;

    TalkCell();

    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::ImageView> headImage;  // the head's picture, inside the button
    std::shared_ptr<platform::Label> userName;
    std::shared_ptr<platform::Label> timeLable;
    std::shared_ptr<platform::Label> contentLable;
    std::shared_ptr<platform::Button> agreeButton;
    std::shared_ptr<platform::Button> rejectButton;
    std::shared_ptr<platform::ImageView> lineView;
    std::shared_ptr<platform::Label> unReadCount;

    // Shows the count (hidden below 1), widening the badge to the text but never below 15.
    void setUnread(long long count);
    // Shows the time, right-aligned at the row's right margin; the name takes the row's width
    // up to a small gap before the time's text.
    void setTime(const std::string& text);
    // Shows or hides the agree and reject buttons; the last message takes the row's width up
    // to the agree button, or to the row's right margin without the buttons.
    void setNoticeButtonsShown(bool shown);
};
