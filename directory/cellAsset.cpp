/*
 * Lays out a room card once, from the size given at construction, and fills it from one row at a
 * time. setRoom() changes only pictures, texts and view states, never frames, so the same card can
 * take row after row.
 */
#include "directory/cellAsset.h"

#include "platform/render/Image.h"

using namespace platform;

namespace {

// The frame is in the coordinates of the view the badge is added to; the returned pointer lets the
// caller change the badge later.
std::shared_ptr<Label> cardBadge(View& into, const Rect& frame, const Color& text,
                                 const Color& back) {
    auto l = std::make_shared<Label>(frame);
    l->setTextColor(text);
    l->setBackgroundColor(back);
    l->setTextAlignment(TextAlignment::Center);
    l->setFont(Font::system(12));
    into.addSubview(l);
    return l;
}

}  // namespace

cellAsset::cellAsset(const Rect& frame) : View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::clear());
    // A square as wide as the card, 10 points down. A 100 by 140 card has its picture from 10 to
    // 110 and leaves 30 points for the title.
    roomIcon = std::make_shared<ImageView>(Rect(0, 10, w, w));
    roomIcon->setCornerRadius(5);
    roomIcon->setClipsToBounds(true);
    addSubview(roomIcon);
    // Being inside the picture, the strip is clipped to its rounded corners.
    auto bar = std::make_shared<View>(Rect(0, w - 25, w, 25));
    bar->setBackgroundColor(Color::black());
    bar->setAlpha(0.5);
    roomIcon->addSubview(bar);
    roomTitle = std::make_shared<Label>(Rect(0, 10 + w, w, h - 10 - w));
    roomTitle->setTextColor(Color::white());
    roomTitle->setTextAlignment(TextAlignment::Center);
    roomTitle->setFont(Font::system(15));
    roomTitle->setAdjustsFontSizeToFitWidth(true);
    addSubview(roomTitle);
    stateImage = std::make_shared<Button>(Rect(w - 30, w - 10, 18, 18));
    // Touches are kept off so that they cannot alter the highlighted flag, which setRoom() uses to
    // choose the picture.
    stateImage->setUserInteractionEnabled(false);
    stateImage->setImage("state_pause");
    stateImage->setImage("state_living", ControlStateHighlighted);
    stateImage->setImage("state_live", ControlStateDisabled);
    stateImage->setHidden(true);
    addSubview(stateImage);
    auto lock = Image::named("room_lock_icon");
    // A missing picture gives a lock view of zero size instead of a null dereference.
    const Size ls = lock ? lock->size() : Size{0, 0};
    lockImage = std::make_shared<ImageView>(Rect(10, w - 10, ls.width, ls.height));
    lockImage->setImage(lock);
    addSubview(lockImage);
    noticBtn = std::make_shared<Button>(Rect(w - 30, w - 20, 30, 30));
    noticBtn->setImage("live_notice_normal");
    noticBtn->setImage("live_notice_press", ControlStateHighlighted);
    noticBtn->setImage("live_notice_press", ControlStateSelected);
    addSubview(noticBtn);
    stateLabel = cardBadge(*roomIcon, Rect(w - 50, 0, 50, 20), Color::white(), Color::red());
    // Ends where the state badge begins: on a 100-point card they span 10 to 50 and 50 to 100.
    showHD =
        cardBadge(*roomIcon, Rect(w - 90, 0, 40, 20), Color::black(), Color::rgb(237, 219, 41));
    showHD->setText("超清");
}

void cellAsset::setRoom(const Dict& row) {
    // A null row leaves the card showing what it had.
    if (!row) return;
    roomIcon->setImageWithURL(row->objectForKey("RoomIco").description());
    roomTitle->setText(row->objectForKey("Title").description());
    const int status = row->intForKey("Status");
    // 103 selects the highlighted picture and shows the badge, 104 the normal picture, and other
    // values the disabled one. Both branches set every flag, so nothing lingers from the previous
    // row.
    if (status == 103) {
        stateImage->setHighlighted(true);
        stateImage->setEnabled(true);
        stateLabel->setText("直播中");
        stateLabel->setHidden(false);
    } else {
        stateImage->setHighlighted(false);
        stateImage->setEnabled(status == 104);
        stateLabel->setHidden(true);
    }
    lockImage->setHidden(row->intForKey("isOpenPassword") == 0);
    showHD->setHidden(row->intForKey("mode") != 1);
}
