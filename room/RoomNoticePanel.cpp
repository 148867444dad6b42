/*
 * Slides a notice card between the room's bottom edge and its middle, with the toggle button's
 * selected flag as the record of which place it is in, so build has to make the card before
 * showNotic can move it.
 */
#include "room/RoomNoticePanel.h"

#include "core/ui/NoticeCard.h"
#include "platform/ui/Animation.h"

using namespace platform;

void RoomNoticePanel::build(std::shared_ptr<Button> toggle) {
    toggle_ = std::move(toggle);
    RoomNoticePanel* self = this;
    const double L = room_.L, S = room_.S;
    NoticeCard notice = NoticeCard::make({(L - 260) / 2, S},
                                         room_.row ? room_.row->stringForKey("noticeCon") : "",
                                         "关闭公告");
    noticView_ = notice.card;
    textNotic_ = notice.text;
    notice.close->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->hideNotic(); }, this);
    if (auto host = room_.view()) host->addSubview(noticView_);
    if (toggle_)
        toggle_->addAction(
            ControlEventTouchUpInside,
            [self](Control& c) { self->showNotic(static_cast<Button&>(c)); }, this);
}

void RoomNoticePanel::showNotic(Button& sender) {
    sender.setSelected(!sender.isSelected());
    auto card = noticView_;
    // With S = 320 the 200-tall card rests at y = 320, just out of view, and rises to (320 - 200)
    // / 2 = 60.
    const double y = sender.isSelected() ? (room_.S - 200) / 2 : room_.S;
    Animation::animate(0.5, [card, y] {
        Rect f = card->frame();
        f.origin.y = y;
        card->setFrame(f);
    });
}

void RoomNoticePanel::hideNotic() {
    // This flips the state instead of forcing it down, so button and card stay in step.
    if (toggle_) showNotic(*toggle_);
}
