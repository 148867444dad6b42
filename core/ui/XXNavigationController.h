// XXNavigationController: the navigation container of every tab and of every page presented
// modally with a navigation bar. It keeps its pages in portrait and adds nothing else.
// Created by RootTabBarController and by pages that present others. Main thread.
#pragma once

#include <memory>

#include "platform/ui/NavigationController.h"

class XXNavigationController : public platform::NavigationController {
  public:
    XXNavigationController() = default;
    explicit XXNavigationController(const std::shared_ptr<platform::ViewController>& root)
        : platform::NavigationController(root) {}

    unsigned supportedInterfaceOrientations() const override {
        return platform::OrientationMaskPortrait;
    }
    bool shouldAutorotate() const override { return false; }
};
