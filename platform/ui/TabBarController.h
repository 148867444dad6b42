// TabBarController: a row of tabs, each with its own controller (usually a
// navigation controller); shows the selected child above the tab bar, hides
// the bar while a pushed page asks for it (hidesBottomBarWhenPushed), and
// sends the appearance calls when the tab changes. Owns its children.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController : public ViewController {
  public:
    TabBarController();

    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& vcs);
    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return childViewControllers();
    }
    int selectedIndex() const { return selected_; }
    // Shows the child at i (nothing for an index out of range).
    virtual void setSelectedIndex(int i);
    std::shared_ptr<ViewController> selectedViewController() const;
    TabBar& tabBar() { return *bar_; }
    const std::shared_ptr<TabBar>& tabBarView() const { return bar_; }

    // The tab bar's delegate call when the user taps an item of the bar; the
    // default selects it. Screens override it.
    virtual void tabBarDidSelectItem(TabBar& bar, TabBarItem& item);

    // Called by navigation children after a push or pop: hides or shows the bar
    // for the top page's hidesBottomBarWhenPushed.
    void updateBottomBar(bool animated);

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;

  private:
    bool bottomBarHiddenByPage() const;
    void layoutChildren();
    std::shared_ptr<TabBar> bar_;
    int selected_ = 0;
};

}  // namespace platform
