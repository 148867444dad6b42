// ModalCover: a dimmed cover over the whole window that holds one panel with an input (the
// room password panel) and takes every touch around it, so the page under it gets none until
// the panel goes. The panel keeps the place its owner's view gives it. Used by RoomEntry.
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class ModalCover : public platform::View {
  public:
    // Covers the window of `owner` and lays `panel` on the cover at the place its frame names
    // in `owner`'s coordinates. Without a window (a page not on screen) the panel goes on
    // `owner` itself, uncovered.
    static void present(platform::View& owner, const std::shared_ptr<platform::View>& panel);
    // Removes the cover that holds `panel`, or `panel` alone when no cover holds it.
    static void dismiss(platform::View& panel);

    explicit ModalCover(const platform::Rect& frame);
    const char* className() const override { return "ModalCover"; }
};
