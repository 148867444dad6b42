// RootTabBarController: the frame of the application — five tabs (live rooms, quotes, news
// flash, messages, me), each root inside an XXNavigationController, with five buttons of its
// own over the tab bar carrying the tab pictures and, on the messages button, the unread dot
// (tag 2030 inside the bar's view with tag 3). Pages hide the bar with "HidenTabbar".
// Created once at launch by the application delegate. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ui/XXNavigationController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"

class RootTabBarController : public platform::TabBarController {
  public:
    // Tag of the messages tab's unread dot, inside the tab bar's view with tag 3.
    static constexpr int kUnreadDotTag = 2030;

    // Creates the controller and runs init().
    static std::shared_ptr<RootTabBarController> create();
    RootTabBarController() = default;
    ~RootTabBarController() override;

    // Builds the tabs, the buttons and the observers. Once.
    void init();

    // The action of the five buttons: the item of the same tag is chosen.
    void tabBarSelected(platform::Button* button);
    // The same with a tab index.
    void selectedWithIndex(int index);
    // Restyles the buttons for the item's tab and stops the news flash reading aloud; does not
    // change the selected index.
    void tabBarDidSelectItem(platform::TabBar& bar, platform::TabBarItem& item) override;
    // Sets the selected index only.
    void selectNum(int index);
    // Type 4 and 1 select that tab; others do nothing.
    void preNum(int type);
    // Observers.
    void hidenTabbar(const platform::Notification& n);
    void touchNum();
    void LoginSuccess();

    std::shared_ptr<XXNavigationController> homenavigationController() const {
        return homenavigationController_;
    }
    std::shared_ptr<XXNavigationController> hqNav() const { return hqNav_; }
    std::shared_ptr<XXNavigationController> shoppingCartNav() const { return shoppingCartNav_; }
    std::shared_ptr<platform::ViewController> play() const { return play_; }
    const std::vector<std::string>& normalImageArray() const { return normalImageArray_; }
    const std::vector<std::string>& selectedImageArray() const { return selectedImageArray_; }
    const std::vector<std::string>& pressImageArray() const { return pressImageArray_; }

    unsigned supportedInterfaceOrientations() const override {
        return platform::OrientationMaskPortrait;
    }
    bool shouldAutorotate() const override { return false; }
    platform::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::StatusBarStyle::LightContent;
    }
    bool prefersStatusBarHidden() const override { return false; }
    void viewDidAppear(bool animated) override;

  private:
    std::shared_ptr<XXNavigationController> homenavigationController_;
    std::shared_ptr<XXNavigationController> hqNav_;
    std::shared_ptr<XXNavigationController> commentnavigationController_;
    std::shared_ptr<XXNavigationController> shoppingCartNav_;
    std::shared_ptr<XXNavigationController> settingNavigationController_;
    std::shared_ptr<platform::ViewController> play_;
    std::vector<std::string> normalImageArray_;
    std::vector<std::string> selectedImageArray_;
    std::vector<std::string> pressImageArray_;
    bool initialised_ = false;
};
