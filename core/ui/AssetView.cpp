/*
 * Turns the gestures on one tile into calls to its owner's callbacks. The style is fixed at
 * construction and decides both what a tap means and whether a long press is recognised at all.
 * The callbacks are read when a gesture fires, so they can be set or changed after construction.
 */
#include "core/ui/AssetView.h"

#include "platform/ui/Gestures.h"

using platform::GestureRecognizer;
using platform::GestureState;

AssetView::AssetView(const platform::Rect& frame, int tapActionStyle)
    : View(frame), style_(tapActionStyle) {
    setBackgroundColor(platform::Color::rgb(23, 27, 31));
    name = std::make_shared<platform::Label>(bounds());
    name->setTextAlignment(platform::TextAlignment::Center);
    name->setTextColor(platform::Color::rgb(219, 218, 218));
    name->setBackgroundColor(platform::Color::clear());
    name->setFont(platform::Font::system(14));
    addSubview(name);
    setUserInteractionEnabled(true);
    addGestureRecognizer(std::make_shared<platform::TapGesture>([this](GestureRecognizer& g) {
        if (g.state() != GestureState::Ended || !actionFinish) return;
        auto keep = actionFinish;  // the owner may replace the callback while it runs
        keep(*this, style_ == 1);
    }));
    if (style_ != 1) return;
    addGestureRecognizer(std::make_shared<platform::LongPressGesture>([this](GestureRecognizer& g) {
        int phase;
        switch (g.state()) {
            case GestureState::Began:
                phase = 0;
                break;
            case GestureState::Changed:
                phase = 1;
                break;
            case GestureState::Ended:
                phase = 2;
                break;
            default:
                return;
        }
        // Without a callback the gesture is dropped. The copy below keeps the function alive if
        // the owner replaces it during the call.
        if (!actionMove) return;
        auto keep = actionMove;
        // Superview coordinates stay steady even when the owner moves the tile under the finger.
        keep(*this, g.locationInView(superviewPtr()), phase);
    }));
}

void AssetView::setFrame(const platform::Rect& frame) {
    View::setFrame(frame);
    // Keeps the label filling the tile after a resize; the label is public and may have been set
    // to null.
    if (name) name->setFrame(bounds());
}
