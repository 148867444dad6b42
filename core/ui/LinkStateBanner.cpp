/*
 * Ties a label's visibility to the link state: make() styles it, subscribes it and runs update()
 * once, and each later notification runs update() again. The state is read from CommonObject every
 * time, so the notification's content is not used.
 */
#include "core/ui/LinkStateBanner.h"

#include "core/net/CommonObject.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<LinkStateBanner> LinkStateBanner::make(double x, double y, double width,
                                                       double height) {
    auto banner =
        std::shared_ptr<LinkStateBanner>(new LinkStateBanner(platform::Rect(x, y, width, height)));
    banner->setText(kText);
    banner->setFont(platform::Font::system(12));
    banner->setTextColor(platform::Color::white());
    banner->setTextAlignment(platform::TextAlignment::Center);
    // Opaque: what it lies over does not show through its text.
    banner->setBackgroundColor(platform::Color(0.90, 0.45, 0.10, 1.0));
    std::weak_ptr<LinkStateBanner> weak = banner;
    // The closure holds the banner weakly, so the subscription does not keep it alive.
    platform::NotificationCenter::defaultCenter().addObserver(
        weak, CommonObject::kLinkStateNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->update();
        });
    // A banner made while the link is already down would otherwise wait for the next notification.
    // It has no parent yet, so this call sets the hidden flag alone.
    banner->update();
    return banner;
}

void LinkStateBanner::update() {
    const bool shown = CommonObject::linkState() == CommonObject::LinkState::Reconnecting;
    setHidden(!shown);
    // Over whatever the screen has added since.
    if (auto parent = superview(); parent && shown) parent->bringSubviewToFront(this);
}
