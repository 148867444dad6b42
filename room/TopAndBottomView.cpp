/*
 * Lays out one of two fixed bars over a translucent panel, chosen once in the constructor by
 * location type. Both builders work from left to right: a control's x is usually the right edge of
 * the one before it, so the order of the statements is also the order of the layout. In the bottom
 * bar the last two controls are measured from the right edge instead, so the free space falls
 * between the two groups.
 */
#include "room/TopAndBottomView.h"

#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"

using namespace platform;

namespace {

// Right edge in the parent's coordinates; the view passed must already have its frame, so each
// control is built before the one that follows it.
double maxXOf(const std::shared_ptr<View>& v) {
    return v->frame().x() + v->frame().width();
}

std::shared_ptr<Button> barButton(const Rect& frame, const char* image, const char* label) {
    auto b = std::make_shared<Button>(frame);
    b->setImage(image);
    b->setAccessibilityLabel(label);
    return b;
}

}  // namespace

TopAndBottomView::TopAndBottomView(const Rect& frame, int locationType)
    : View(frame), locationType_(locationType) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Color::clear());
    auto panel = std::make_shared<View>(Rect{0, 0, w, h});
    panel->setBackgroundColor(Color::rgb(62, 62, 62).withAlpha(0.8));
    // This alpha multiplies with the 0.8 of the colour, giving about 0.64 opacity. The panel is a
    // sibling of the controls, not their parent, so they are not faded with it.
    panel->setAlpha(0.8);
    addSubview(panel);
    if (locationType == kTop)
        buildTop(w, h);
    else if (locationType == kBottom)
        buildBottom(w, h);
}

std::shared_ptr<Label> TopAndBottomView::creatLabelWithFrame(const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setTextAlignment(TextAlignment::Left);
    label->setFont(Font::system(14));
    label->setTextColor(Color::white());
    label->setBackgroundColor(Color::clear());
    return label;
}

void TopAndBottomView::buildTop(double w, double h) {
    backBtn = barButton({0, 0, h, h}, "btn_back_info_normal", "返回");
    backBtn->setImage("btn_back_info_pressed", ControlStateHighlighted);
    addSubview(backBtn);

    playNowUserName = creatLabelWithFrame({maxXOf(backBtn), 0, 150, h});
    playNowUserName->setFont(Font::system(12));
    addSubview(playNowUserName);

    // The middle third of the bar. With w 600 and h 44 it spans 200 to 400, the name label before
    // it ends at 44 + 150 = 194, and the label after it starts at 405.
    categoryLabel = creatLabelWithFrame({w / 3, 0, w / 3, h});
    categoryLabel->setTextAlignment(TextAlignment::Center);
    categoryLabel->setAdjustsFontSizeToFitWidth(true);
    categoryLabel->setText("直播");
    addSubview(categoryLabel);

    zhouqiLabel = creatLabelWithFrame({maxXOf(categoryLabel) + 5, 0, 50, h});
    zhouqiLabel->setText("日线");
    addSubview(zhouqiLabel);
}

void TopAndBottomView::buildBottom(double w, double h) {
    playUserName = creatLabelWithFrame({10, 0, 50, h});
    // It starts at the same x as the icon below, so showing it draws over the icon.
    playUserName->setHidden(true);
    addSubview(playUserName);

    auto iconImage = Image::named("shouting");
    // A missing image still gets a 20 by 20 slot, so the controls chained after it keep usable
    // positions.
    const Size is = iconImage ? iconImage->size() : Size{20, 20};
    auto icon = std::make_shared<ImageView>(Rect{10, (h - is.height) / 2, is.width, is.height});
    icon->setImage(iconImage);
    addSubview(icon);

    listenPersonCount = creatLabelWithFrame({maxXOf(icon) + 5, 0, 40, h});
    listenPersonCount->setAdjustsFontSizeToFitWidth(true);
    addSubview(listenPersonCount);

    zanButton = barButton({maxXOf(listenPersonCount), 0, 30, h}, "dianzan", "点赞");
    addSubview(zanButton);

    zanLabel = creatLabelWithFrame({maxXOf(zanButton), 0, 40, h});
    addSubview(zanLabel);

    shareButton = barButton({maxXOf(zanLabel), 0, 60, h}, "fenxiang", "分享");
    shareButton->titleLabel().setFont(Font::system(14));
    shareButton->setBackgroundColor(Color::clear());
    addSubview(shareButton);

    storeUpBtn = barButton({maxXOf(shareButton) + 10, 0, 30, h}, "shoucang", "收藏");
    storeUpBtn->setImage("collect_btn", ControlStateSelected);
    addSubview(storeUpBtn);

    showNoticBtn = barButton({maxXOf(storeUpBtn), 0, h, h}, "gonggao", "公告");
    showNoticBtn->titleLabel().setFont(Font::system(14));
    addSubview(showNoticBtn);

    // With the 20 point icon and h 44 this button spans 299 to 359, so the time label at w - 120
    // stays clear of it from a width of 479 up.
    likeButton = barButton({maxXOf(showNoticBtn) + 10, 0, 60, 44}, "guanzhu", "关注");
    likeButton->setImage("yiguanzhu", ControlStateSelected);
    addSubview(likeButton);

    playNowTime = creatLabelWithFrame({w - 120, 0, 60, h});
    playNowTime->setText("00:00:00");
    addSubview(playNowTime);

    soundButton = barButton({w - 44, 0, 44, h}, "btn_k_voice_open", "静音");
    soundButton->setImage("btn_k_voice_close", ControlStateSelected);
    soundButton->setTag(kSoundButtonTag);
    addSubview(soundButton);
}
