// KindTabStrip: the sideways scrolling strip of kind tabs of the quotes tab and the watchlist
// editor: one button per title (white, the platform red when selected, bold 15 shrinking to
// fit), tags from a base, and an underline of two stretched pictures ("left_line_bg" ending
// and "right_line_bg" starting at the centre of the selected tab). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

class KindTabStrip {
  public:
    // A strip in the frame with tabs of tabWidth; the action gets the tapped button.
    KindTabStrip(const platform::Rect& frame, double tabWidth, int tagBase,
                 const std::vector<std::string>& titles,
                 std::function<void(platform::Button*)> action);

    std::shared_ptr<platform::ScrollView> topView;
    std::shared_ptr<platform::ImageView> highlightLeft;
    std::shared_ptr<platform::ImageView> highlightRight;
    std::vector<std::shared_ptr<platform::Button>> buttons;
    int tagBase;
    double tabWidth;

    // Selects one button, deselects the rest.
    void select(int index);
    // Places the underline's meeting point at x (animated over 0.1 s when asked).
    void moveUnderline(double x, bool animated);
    // The underline's meeting point for a tab: w * 0.5 + w * index, w = content / count.
    double markerX(int index) const;
};
