// The room's notice board: a small card with the room row's notice, kept below the screen's
// bottom edge until the notice button slides it up to the middle.
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"

using namespace platform;

// The card is built once and then only moved: the selected flag of the notice button is the single
// record of whether it is up. showNotic flips that flag and slides the card to match, and
// hideNotic goes through the same toggle, so button and card stay in step. initNotice has to run
// before either of them.
void LookLineNewViewController::initNotice() {
    LookLineNewViewController* self = this;
    noticView = std::make_shared<View>(Rect{(L_ - 260) / 2, S_, 260, 200});
    noticView->setBackgroundColor(Color::white());

    auto title = std::make_shared<Label>(Rect{0, 0, 260, 33});
    title->setBackgroundColor(Color::rgb(255, 7, 0));
    title->setText("公告");
    title->setTextColor(Color::white());
    title->setFont(Font::system(18));
    title->setTextAlignment(TextAlignment::Center);
    noticView->addSubview(title);

    textNotic = std::make_shared<TextView>(Rect{10, 43, 240, 114});
    textNotic->editable = false;
    textNotic->setBackgroundColor(Color::clear());
    textNotic->textColor = Color::rgb(51, 51, 51);
    textNotic->font = Font::system(14);
    // The notice is read once, here; a row that changes later does not alter the card.
    textNotic->setText(dicts_->stringForKey("noticeCon"));
    noticView->addSubview(textNotic);

    auto line = std::make_shared<View>(Rect{0, 167, 260, 1});
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    noticView->addSubview(line);

    const ImagePtr closeImage = Image::named("notic_close_nomal");
    const Size size = closeImage->size();
    auto close =
        std::make_shared<Button>(Rect{(260 - size.width) / 2, 170, size.width, size.height});
    close->setImage(closeImage);
    close->setImage("notic_close_press", ControlStateHighlighted);
    close->setAccessibilityLabel("关闭公告");
    close->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->hideNotic(static_cast<Button&>(c)); },
        this);
    noticView->addSubview(close);
    view()->addSubview(noticView);
}

void LookLineNewViewController::showNotic(Button& sender) {
    sender.setSelected(!sender.isSelected());
    auto card = noticView;
    // The flag has just been flipped, so it now names the target. On a screen 320 high the card
    // rests at y = 60 when up and at y = 320, just out of sight, when down.
    const double y = sender.isSelected() ? (S_ - 200) / 2 : S_;
    Animation::animate(0.5, [card, y] {
        Rect f = card->frame();
        f.origin.y = y;
        card->setFrame(f);
    });
}

void LookLineNewViewController::hideNotic(Button&) {
    // The notice button is passed, not the close button that was tapped, because showNotic reads
    // and flips the flag of its argument. As this is a toggle, it lowers the card only when the
    // card is up.
    showNotic(*MendView->showNoticBtn);
}
