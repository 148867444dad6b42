/*
 * Shows a modal card with two buttons and reports which one was tapped. create() remembers a
 * window, makes the object and then lets build() lay out the views from the measured message
 * height, leaving the whole alert transparent. show() attaches it to the remembered window and
 * fades it in. A tap on either button goes to touchButtonAction(), which starts the fade-out and
 * passes the button's tag to the delegate as the index. Window and delegate are both held weakly,
 * so an alert keeps neither alive.
 */
#include "core/ui/AlertView.h"

#include "core/util/FactoryFunction.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

// The key window when the first alert was made, shared by every alert.
std::weak_ptr<platform::Window>& rememberedWindow() {
    static std::weak_ptr<platform::Window> w;
    return w;
}

}  // namespace

std::shared_ptr<AlertView> AlertView::create(const std::string& title, const std::string& message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             const std::string& confirmButtonTitle,
                                             const std::string& cancelButtonTitle) {
    // An unset or destroyed window is replaced by the current key window. While the remembered one
    // lives, a later key window is ignored.
    if (rememberedWindow().expired()) rememberedWindow() = platform::Window::keyWindow();
    auto alert = std::make_shared<AlertView>();
    alert->alertDelegate = std::move(delegate);
    // Kept out of the constructor because build() calls sharedView(), which needs the alert to be
    // owned by a shared pointer already.
    alert->build(title, message, confirmButtonTitle, cancelButtonTitle);
    return alert;
}

void AlertView::build(const std::string& title, const std::string& message,
                      const std::string& confirmTitle, const std::string& cancelTitle) {
    const auto& screen = platform::Screen::main();
    const double w = screen.size().width;
    // The 640 x 1136-pixel screen is 568 points high; every other one is taken as 480.
    const bool tall = screen.size().width * screen.scale() == 640 &&
                      screen.size().height * screen.scale() == 1136;
    const double height = tall ? 568 : 480;
    const double centre = tall ? 284 : 240;
    setFrame({0, 0, w, height});
    setBackgroundColor(Color::clear());

    // The dimming is a sibling of the card, not its parent: alpha applies to a view's whole
    // subtree, so a card inside it would be drawn at 0.2 too.
    auto dim = std::make_shared<platform::View>(Rect(0, 0, w, height));
    dim->setBackgroundColor(Color::black());
    dim->setAlpha(0.2);
    addSubview(dim);

    auto picture = platform::Image::named("alert_bakgrount.png")->stretchable(135, 34);
    messageLabel = std::make_shared<platform::Label>();
    messageLabel->setBackgroundColor(Color::clear());
    messageLabel->setNumberOfLines(0);
    messageLabel->setFont(platform::Font::system(16));
    messageLabel->setLineBreakMode(platform::LineBreakMode::CharWrap);
    messageLabel->setText(message);
    // The height limit of 1e9 is effectively none, so the result is the full wrapped height. The
    // size 16 has to match the label's font, or the card would not fit its text.
    const double textHeight =
        FactoryFunction::getSizeWithStrig(message, {picture->size().width, 1e9}, 16).height;

    // 44 is the button row and 60 covers the title and the gaps. With a text height of 40 on the
    // 568-point screen the card is 144 high and starts at 284 - 72 = 212; the message spans 252 to
    // 292 and the buttons 312 to 356.
    const double cardHeight = textHeight + 44 + 60;
    const Rect card(w / 2 - 135, centre - cardHeight / 2, 270, cardHeight);
    alertBackImageView = std::make_shared<platform::ImageView>(card);
    alertBackImageView->setImage(picture);
    addSubview(alertBackImageView);

    messageLabel->setFrame(
        {card.origin.x + 15, card.origin.y + 40, card.size.width - 20, textHeight});
    addSubview(messageLabel);

    titleLabel = std::make_shared<platform::Label>(
        Rect(card.origin.x + 15, card.origin.y + 15, card.size.width - 20, 18));
    titleLabel->setTextAlignment(platform::TextAlignment::Center);
    titleLabel->setFont(platform::Font::system(18));
    titleLabel->setBackgroundColor(Color::clear());
    titleLabel->setText(title);
    addSubview(titleLabel);

    const Color normal(0.183, 0.341, 1.0, 1), highlighted(0.329, 0.513, 1.0, 1);
    // The tag becomes the index the delegate receives: 0 for confirm, 1 for cancel. Two buttons of
    // 135 side by side fill the card's width of 270.
    auto makeButton = [&](int tag, double x, const char* up, const char* down,
                          const std::string& text) {
        auto b = std::make_shared<platform::Button>(Rect(x, card.maxY() - 44, 135, 44));
        b->setTag(tag);
        b->setTitleColor(normal, platform::ControlStateNormal);
        b->setTitleColor(highlighted, platform::ControlStateHighlighted);
        b->setBackgroundImage(up, platform::ControlStateNormal);
        b->setBackgroundImage(down, platform::ControlStateHighlighted);
        b->setTitle(text);
        b->addTarget(std::static_pointer_cast<AlertView>(sharedView()),
                     &AlertView::touchButtonAction, platform::ControlEventTouchUpInside);
        addSubview(b);
        return b;
    };
    confirmButton =
        makeButton(0, card.origin.x, "alet_left_normal1.png", "alert_left_press.png", confirmTitle);
    cancelButton = makeButton(1, card.origin.x + 135, "alert_right_normal.png",
                              "alert_right_press.png", cancelTitle);
    cancelButton->titleLabel().setTextColor(normal);
    // Starting at 0 gives show() something to fade from; without that call the alert stays
    // invisible.
    setAlpha(0);
}

void AlertView::show() {
    auto window = rememberedWindow().lock();
    // With the window gone nothing is shown, and so the delegate hears nothing either.
    if (!window) return;
    window->addSubview(sharedView());
    platform::Animation::animate(kFadeSeconds, [this] { setAlpha(1); });
}

void AlertView::touchButtonAction(platform::Button* button) {
    if (!button) return;
    // Holds the alert through the fade, since its superview may be the only other owner and
    // removeFromSuperview() would drop that reference.
    std::shared_ptr<platform::View> self = sharedView();
    platform::Animation::animate(
        kFadeSeconds, [this] { setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
    // Runs as soon as the fade has been started, without waiting for its 0.5 seconds, so the alert
    // can still be in the window during this call. A delegate that no longer exists is skipped.
    if (auto d = alertDelegate.lock()) d->alertViewClickedButtonAtIndex(*this, button->tag());
}
