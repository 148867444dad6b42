// LeaderPageViewController: the first-start guide. Three full-screen pictures chosen for the
// screen size, swiped through with a page indicator; the last carries the start button, which
// performs the one-key login (request 11013). On success the identity goes to the settings
// store, the session credentials "Token" and "LoginToken" to the credential store, the tab
// frame becomes the window's root and "isFirstKey" is set. Made the root by AppDelegate while
// "isFirstKey" is 0. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class LeaderPageViewController : public platform::ViewController,
                                 public platform::ScrollViewDelegate {
  public:
    // Tags by which scripts and tests find the page indicator and the start button.
    static constexpr int kPageControlTag = 1601;
    static constexpr int kStartButtonTag = 1602;

    // The picture-name prefix for a screen size in points.
    static std::string prefixForScreen(platform::Size screen);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The start button's action.
    void oneKeyLogin();
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

    unsigned supportedInterfaceOrientations() const override {
        return platform::OrientationMaskPortrait;
    }
    bool shouldAutorotate() const override { return false; }

    std::string imgName;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::PageControl> pageControl;
    std::shared_ptr<platform::Button> startButton;

  private:
    // Leaves the guide for the tab frame and remembers that it was passed.
    void leaveGuide();
};
