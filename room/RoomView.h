// RoomView: the live room's root view. It says when one of its views is about to leave it (a
// panel that closes itself by leaving the room's view, as the wallet panel does), so that the
// room's side panels can tell which one is on top now. Made by the room screen's loadView.
// Main thread.
#pragma once

#include <functional>

#include "platform/ui/View.h"

class RoomView : public platform::View {
  public:
    using View::View;
    // Called with each subview about to be taken out (also one that is only moved).
    std::function<void(const platform::View&)> subviewLeaving;

    void willRemoveSubview(platform::View* view) override {
        if (view && subviewLeaving) subviewLeaving(*view);
    }
};
