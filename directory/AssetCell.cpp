/*
 * Builds the fixed set of views of one tile and reports taps on it. The constructor lays out
 * everything from the frame's width: a square picture on top with its badges and strip, and two
 * text lines below. The content is set from outside through the public members, after which
 * placeBadges() restacks the corner badges by what is visible. A finished tap runs whatever
 * tapAction holds at that moment.
 */
#include "directory/AssetCell.h"

#include "platform/render/Image.h"

using namespace platform;

namespace {
constexpr double kStripHeight = 25;
constexpr double kCountIcon = 15;
}  // namespace

// With a width of 100 the picture takes 0 to 100, the title 100 to 120 and the name 120 to 135.
// The frame's height is not used, so the caller must leave those 35 points below the square.
AssetCell::AssetCell(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(true);
    const double w = frame.width();

    userHeadButton = std::make_shared<Button>(Rect{0, 0, w, w});
    userHeadButton->setCornerRadius(5);
    userHeadButton->setClipsToBounds(true);
    userHeadButton->setBorderColor(Color::lightGray());
    userHeadButton->setBorderWidth(1);
    // This button just shows a picture. With its interaction off, a touch on it counts for the
    // tile.
    userHeadButton->setUserInteractionEnabled(false);
    addSubview(userHeadButton);

    // The mark takes the size of its image, or the placeholder size when the image cannot be
    // loaded.
    Size corner = Image::named("top_corner1.png") ? Image::named("top_corner1.png")->size()
                                                  : Image::kPlaceholderSize;
    sortImage = std::make_shared<Button>(Rect{0, 0, corner.width, corner.height});
    sortImage->setUserInteractionEnabled(false);
    sortImage->setHidden(true);
    addSubview(sortImage);

    // The number covers the upper left two thirds of the mark: a 30 by 30 image gives a 20 by 20
    // label.
    topNum = std::make_shared<Label>(Rect{0, 0, corner.width * 2 / 3, corner.height * 2 / 3});
    topNum->setTextColor(Color::white());
    topNum->setFont(Font::system(12));
    topNum->setTextAlignment(TextAlignment::Center);
    addSubview(topNum);

    bottomView = std::make_shared<View>(Rect{0, w - kStripHeight, w, kStripHeight});
    bottomView->setBackgroundColor(Color::black());
    bottomView->setAlpha(0.5);
    bottomView->setUserInteractionEnabled(false);
    addSubview(bottomView);

    // Centres the 15-point icon in the 25-point strip, 5 below its top: at width 100 the strip
    // starts at 75 and the icon at 80.
    const double iconY = w - kStripHeight + (kStripHeight - kCountIcon) / 2;
    erji = std::make_shared<ImageView>(Rect{5, iconY, kCountIcon, kCountIcon});
    erji->setImage("icon_flag_listen");
    erji->setContentMode(ContentMode::ScaleAspectFit);
    addSubview(erji);

    // Starts at 25: 5 margin, 15 icon, 5 gap.
    intoNum = std::make_shared<Label>(Rect{5 + kCountIcon + 5, w - kStripHeight, 50, kStripHeight});
    intoNum->setTextColor(Color::lightGray());
    intoNum->setFont(Font::system(12));
    addSubview(intoNum);

    palyLabel = std::make_shared<Label>(Rect{0, w, w, 20});
    palyLabel->setFont(Font::system(15));
    palyLabel->setTextColor(Color::black());
    addSubview(palyLabel);

    nameLabel = std::make_shared<Label>(Rect{0, w + 20, w, 15});
    nameLabel->setFont(Font::system(13));
    nameLabel->setTextColor(Color::gray());
    addSubview(nameLabel);

    stateLabel = std::make_shared<Label>(Rect{w - 50, 0, 50, 20});
    stateLabel->setTextColor(Color::white());
    stateLabel->setFont(Font::system(12));
    stateLabel->setTextAlignment(TextAlignment::Center);
    stateLabel->setBackgroundColor(Color::red());
    addSubview(stateLabel);

    isHDLabel = std::make_shared<Label>(Rect{w - 30, 20, 30, 20});
    isHDLabel->setTextColor(Color::black());
    isHDLabel->setFont(Font::system(12));
    isHDLabel->setTextAlignment(TextAlignment::Center);
    isHDLabel->setBackgroundColor(Color::rgb(237, 219, 41));
    isHDLabel->setText("超清");
    addSubview(isHDLabel);

    // A room with a password shows a lock under its state badge.
    lockImage = std::make_shared<ImageView>(Rect{w - 25, 24, 20, 20});
    lockImage->setImage("room_lock_icon");
    lockImage->setContentMode(ContentMode::ScaleAspectFit);
    lockImage->setAccessibilityLabel("密码房间");
    lockImage->setUserInteractionEnabled(false);
    lockImage->setHidden(true);
    addSubview(lockImage);

    // One button carries three pictures, and its control state picks the one shown: normal,
    // highlighted or disabled. It takes no touches, so the state changes from code alone.
    stateImage = std::make_shared<Button>(Rect{w - 30, w - 35, 30, 30});
    stateImage->setImage("state_pause");
    stateImage->setImage("state_living", ControlStateHighlighted);
    stateImage->setImage("state_live", ControlStateDisabled);
    stateImage->setUserInteractionEnabled(false);
    stateImage->setHidden(true);
    addSubview(stateImage);

    // Unlike the other buttons of the tile, this one keeps its interaction on and can be pressed
    // by itself.
    noticBtn = std::make_shared<Button>(Rect{w - 30, w - 30, 30, 30});
    noticBtn->setImage("live_notice_normal");
    noticBtn->setImage("live_notice_press", ControlStateHighlighted);
    noticBtn->setImage("live_notice_press", ControlStateSelected);
    addSubview(noticBtn);

    tap_ = std::make_shared<TapGesture>();
    // A plain pointer, as no shared_ptr to the tile exists yet inside its constructor, and a
    // strong one would make the tile hold itself through tap_.
    AssetCell* self = this;
    tap_->addAction([self](GestureRecognizer& g) {
        if (g.state() == GestureState::Ended && self->tapAction) {
            // Without the copy, an assignment to tapAction from inside the action would destroy
            // the function while it runs.
            auto action = self->tapAction;  // the action may reconfigure the tile
            action(*self);
        }
    });
    addGestureRecognizer(tap_);
}

// y is the lower edge of the badges shown so far, and a hidden badge adds nothing to it. With
// state and HD shown, HD sits at 20 and the lock at 44; with the state alone the lock moves up to
// 24, and with neither to 4. The visibility must be final before the call.
void AssetCell::placeBadges() {
    const double w = frame().width();
    // Beside the state badge there is no room for another one on a narrow tile: the ranking
    // mark takes the other corner. The badges are stacked at the right edge instead.
    double y = stateLabel->isHidden() ? 0 : stateLabel->frame().maxY();
    isHDLabel->setFrame({w - 30, y, 30, 20});
    if (!isHDLabel->isHidden()) y = isHDLabel->frame().maxY();
    lockImage->setFrame({w - 25, y + 4, 20, 20});
}
