// NavigationBar: the bar at the top of a navigation controller: a background
// picture or colour, the top controller's title (or title view) in the title
// colour and font, and its left and right bar items. Rebuilt by the
// navigation controller whenever the top controller changes. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/render/Font.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

class Label;

class NavigationBar : public View {
  public:
    NavigationBar();
    static constexpr double kHeight = 44;

    void setBackgroundImage(ImagePtr image) {
        backgroundImage_ = std::move(image);
        setNeedsDisplay();
    }
    void setBackgroundImage(const std::string& name);
    const ImagePtr& backgroundImage() const { return backgroundImage_; }
    void setBarTintColor(const Color& c) {
        barTint_ = c;
        setNeedsDisplay();
    }
    const Color& barTintColor() const { return barTint_; }
    void setTintColor(const Color& c) { tint_ = c; }
    const Color& tintColor() const { return tint_; }
    // The title's colour and font ("title text attributes").
    void setTitleTextColor(const Color& c);
    const Color& titleTextColor() const { return titleColor_; }
    void setTitleFont(const Font& f);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool t) { translucent_ = t; }

    // Shows an item; `back` is the action of the default back button (null:
    // no back button).
    void showItem(const NavigationItem& item, std::function<void()> back);
    // The views on the bar now (for tests).
    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<View> titleView() const { return titleView_; }
    const std::vector<std::shared_ptr<View>>& leftViews() const { return left_; }
    const std::vector<std::shared_ptr<View>>& rightViews() const { return right_; }

    void layoutSubviews() override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    // The background also covers the status bar above the bar.
    Rect drawingExtent() const override {
        return {0, -frame().y(), bounds().width(), bounds().height() + frame().y()};
    }
    const char* className() const override { return "NavigationBar"; }

  private:
    std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);
    ImagePtr backgroundImage_;
    Color barTint_ = Color::rgb(247, 247, 247);
    Color tint_ = Color::rgb(0, 122, 255);
    Color titleColor_ = Color::black();
    Font titleFont_ = Font::boldSystem(17);
    bool translucent_ = false;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<View> titleView_;
    std::vector<std::shared_ptr<View>> left_;
    std::vector<std::shared_ptr<View>> right_;
    std::vector<std::shared_ptr<BarButtonItem>> items_;  // keeps the shown items alive
};

}  // namespace platform
