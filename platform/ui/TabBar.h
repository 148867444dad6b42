// TabBar: the bar of tabs at the bottom of a tab bar controller (49 points
// high): one item per child, the selected one highlighted. Screens may cover
// the items with views of their own (they are subviews of the bar, so they
// hide and show with it). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace platform {

class TabBar : public View {
  public:
    static constexpr double kHeight = 49;
    TabBar();

    const std::vector<TabBarItem*>& items() const { return items_; }
    void setItems(std::vector<TabBarItem*> items) {
        items_ = std::move(items);
        setNeedsDisplay();
    }
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int i) {
        if (i != selected_) setNeedsDisplay();
        selected_ = i;
    }
    void setBackgroundImage(ImagePtr image) {
        background_ = std::move(image);
        setNeedsDisplay();
    }
    void setSelectedTintColor(const Color& c) {
        tint_ = c;
        setNeedsDisplay();
    }
    // Called with the item index when the user taps an item.
    std::function<void(int)> onSelect;

    void draw(GraphicsContext& g, const Rect& rect) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesBegan(const TouchList&) override {}
    const char* className() const override { return "TabBar"; }

  private:
    std::vector<TabBarItem*> items_;
    int selected_ = 0;
    ImagePtr background_;
    Color tint_ = Color::rgb(0, 122, 255);
};

}  // namespace platform
