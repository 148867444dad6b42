// LinkStateBanner: a strip that tells the user the main link is lost and being opened again
// ("网络连接已断开，正在重新连接…"), shown while CommonObject's link state is Reconnecting and
// hidden otherwise. The screens whose data come over the link (the quotes tab, the live room,
// the chat) put one at the top of their content, under a bar whose back button and title must
// stay readable, or in the place of a bar that has nothing to do while the link is lost (the
// quotes' kind tabs); it is opaque, so what it lies over does not show through. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Label.h"

class LinkStateBanner : public platform::Label {
  public:
    static constexpr const char* kText = "网络连接已断开，正在重新连接…";
    static constexpr double kHeight = 24;

    // A banner of the width (and height) given at (x, y), following the link from then on.
    static std::shared_ptr<LinkStateBanner> make(double x, double y, double width,
                                                 double height = kHeight);
    // Shows (in front of its siblings) or hides the banner for the link's state now.
    void update();

  private:
    using platform::Label::Label;
};
