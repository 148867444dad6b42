// PageTabs: the row of three tabs with a red indicator over a horizontally paged area, as the
// analyst page and the analyst square show them. A tab tap selects it, scrolls the area to
// its page (animated) and moves the indicator; after a swipe settles, the page under the
// area selects its tab. The owner places the pieces and puts its lists into the area.
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class PageTabs {
  public:
    static constexpr double kIndicatorHeight = 4;
    static constexpr double kIndicatorSeconds = 0.1;

    // Tabs of screen width / count, `tabHeight` high at `tabY`; the indicator at `indicatorY`;
    // the area's frame and delegate are the owner's.
    PageTabs(const std::vector<std::string>& titles, double tabY, double tabHeight,
             double indicatorY, const platform::Rect& areaFrame);

    // Adds the tabs, the indicator and the area to `parent`.
    void addTo(platform::View& parent);
    void removeFromSuperviews();

    // A tab tap: selects it, scrolls to its page and moves the indicator.
    void switchTo(int index);
    // After a swipe came to rest: the page under the area selects its tab.
    void pageDidSettle();
    int selectedIndex() const { return selected_; }

    const std::vector<std::shared_ptr<platform::Button>>& buttons() const { return buttons_; }
    const std::shared_ptr<platform::ImageView>& indicator() const { return indicator_; }
    const std::shared_ptr<platform::ScrollView>& area() const { return area_; }

  private:
    void select(int index);
    std::vector<std::shared_ptr<platform::Button>> buttons_;
    std::shared_ptr<platform::ImageView> indicator_;
    std::shared_ptr<platform::ScrollView> area_;
    int selected_ = 0;
};
