// NavigationItem and BarButtonItem: what a controller shows in the navigation
// bar while it is on top: a title or a custom title view, a back button
// title, and left and right bar items (a custom view such as a 33 x 32 back
// button, or a titled item with an action). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

class BarButtonItem {
  public:
    BarButtonItem() = default;
    // A titled item; the action runs on a tap.
    BarButtonItem(std::string title, std::function<void()> action)
        : title(std::move(title)), action(std::move(action)) {}
    // An item showing a custom view (usually a button with its own target).
    explicit BarButtonItem(std::shared_ptr<View> custom) : customView(std::move(custom)) {}
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> v) {
        return std::make_shared<BarButtonItem>(std::move(v));
    }
    static std::shared_ptr<BarButtonItem> withTitle(std::string t, std::function<void()> a) {
        return std::make_shared<BarButtonItem>(std::move(t), std::move(a));
    }

    std::string title;
    std::function<void()> action;
    std::shared_ptr<View> customView;
    double width = 0;  // 0: natural width
    int tag = 0;
    bool enabled = true;
};

class NavigationItem {
  public:
    std::string title;
    std::shared_ptr<View> titleView;
    std::shared_ptr<BarButtonItem> leftBarButtonItem;
    std::shared_ptr<BarButtonItem> rightBarButtonItem;
    std::vector<std::shared_ptr<BarButtonItem>> leftBarButtonItems;   // used when not empty
    std::vector<std::shared_ptr<BarButtonItem>> rightBarButtonItems;  // used when not empty
    std::shared_ptr<BarButtonItem> backBarButtonItem;
    bool hidesBackButton = false;
};

}  // namespace platform
