#include "room/RoomNoticePanel.h"

#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Label.h"

using namespace platform;

void RoomNoticePanel::build(std::shared_ptr<Button> toggle) {
    toggle_ = std::move(toggle);
    RoomNoticePanel* self = this;
    const double L = room_.L, S = room_.S;
    noticView_ = std::make_shared<View>(Rect{(L - 260) / 2, S, 260, 200});
    noticView_->setBackgroundColor(Color::white());

    auto title = std::make_shared<Label>(Rect{0, 0, 260, 33});
    title->setBackgroundColor(Color::rgb(255, 7, 0));
    title->setText("公告");
    title->setTextColor(Color::white());
    title->setFont(Font::system(18));
    title->setTextAlignment(TextAlignment::Center);
    noticView_->addSubview(title);

    textNotic_ = std::make_shared<TextView>(Rect{10, 43, 240, 114});
    textNotic_->editable = false;
    textNotic_->setBackgroundColor(Color::clear());
    textNotic_->textColor = Color::rgb(51, 51, 51);
    textNotic_->font = Font::system(14);
    textNotic_->setText(room_.row ? room_.row->stringForKey("noticeCon") : std::string());
    noticView_->addSubview(textNotic_);

    auto line = std::make_shared<View>(Rect{0, 167, 260, 1});
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    noticView_->addSubview(line);

    const ImagePtr closeImage = Image::named("notic_close_nomal");
    const Size size = closeImage->size();
    auto close =
        std::make_shared<Button>(Rect{(260 - size.width) / 2, 170, size.width, size.height});
    close->setImage(closeImage);
    close->setImage("notic_close_press", ControlStateHighlighted);
    close->setAccessibilityLabel("关闭公告");
    close->addAction(ControlEventTouchUpInside, [self](Control&) { self->hideNotic(); }, this);
    noticView_->addSubview(close);
    if (auto host = room_.view()) host->addSubview(noticView_);
    if (toggle_)
        toggle_->addAction(
            ControlEventTouchUpInside,
            [self](Control& c) { self->showNotic(static_cast<Button&>(c)); }, this);
}

void RoomNoticePanel::showNotic(Button& sender) {
    sender.setSelected(!sender.isSelected());
    auto card = noticView_;
    const double y = sender.isSelected() ? (room_.S - 200) / 2 : room_.S;
    Animation::animate(0.5, [card, y] {
        Rect f = card->frame();
        f.origin.y = y;
        card->setFrame(f);
    });
}

void RoomNoticePanel::hideNotic() {
    if (toggle_) showNotic(*toggle_);
}
