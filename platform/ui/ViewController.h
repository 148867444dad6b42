// ViewController: owns one screen's view and receives its lifecycle:
// loadView/viewDidLoad on first access of view(), then will/did appear and
// will/did disappear as containers and presentation show and hide it. It
// presents other controllers modally (with completion) and knows its
// navigation and tab bar controllers. Per-controller orientation: the live
// room is landscape, the rest portrait. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TabBarItem.h"

namespace platform {

class View;
class NavigationController;
class TabBarController;

enum InterfaceOrientationMask : unsigned {
    OrientationMaskPortrait = 1u << 1,
    OrientationMaskLandscapeLeft = 1u << 4,
    OrientationMaskLandscapeRight = 1u << 3,
    OrientationMaskLandscape = (1u << 4) | (1u << 3),
    OrientationMaskAll = 0x1eu,
};

enum class StatusBarStyle { Default, LightContent };

class ViewController : public Responder {
  public:
    ViewController();
    ~ViewController() override;

    // The root view; created by loadView() (then viewDidLoad()) on first use.
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }
    void setView(std::shared_ptr<View> v);

    // --- Lifecycle, overridden by screens (call the base first) ---
    virtual void loadView();  // default: a plain view of the screen's size
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    // Around the layout of the root view (when it is resized or asks for layout).
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void didReceiveMemoryWarning() {}

    // --- Titles, bar items ---
    const std::string& title() const { return title_; }
    virtual void setTitle(const std::string& t);
    NavigationItem& navigationItem() { return navigationItem_; }
    TabBarItem& tabBarItem() { return tabBarItem_; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
    void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }

    // --- Relations ---
    ViewController* parentViewController() const { return parent_; }
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();

    // --- Modal presentation ---
    // Shows vc over everything (full screen), animated from the bottom; the
    // covered controllers disappear; completion runs when vc has appeared.
    void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                               std::function<void()> completion = {});
    // Dismisses the controller this one presented (or this one, when it is
    // presented), with everything presented above it.
    void dismissViewController(bool animated, std::function<void()> completion = {});
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    ViewController* presentingViewController() const { return presenting_; }

    // --- Presentation settings ---
    virtual unsigned supportedInterfaceOrientations() const { return OrientationMaskPortrait; }
    virtual bool shouldAutorotate() const { return false; }
    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    virtual bool prefersStatusBarHidden() const { return false; }
    bool automaticallyAdjustsScrollViewInsets = true;

    // Where the controller stands in its appearance cycle.
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    Appearance appearance() const { return appearance_; }
    bool isVisible() const { return appearance_ == Appearance::Appeared; }

    // --- For containers: send the appearance calls to this controller and its
    // shown children (each call is sent once per transition) ---
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // The children that are on screen while this one is (a navigation
    // controller's top, a tab bar controller's selected one).
    virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const;

    std::shared_ptr<Responder> nextResponder() const override;
    // The run loop seconds a push, pop, present or dismiss takes when animated.
    static constexpr double kTransitionDuration = 0.35;

  protected:
    // Subclass containers adopt children through these.
    void adoptChild(const std::shared_ptr<ViewController>& child);
    void releaseChild(ViewController* child);

  private:
    friend class Window;
    std::shared_ptr<View> view_;
    std::string title_;
    NavigationItem navigationItem_;
    TabBarItem tabBarItem_;
    bool hidesBottomBar_ = false;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    Appearance appearance_ = Appearance::Disappeared;
    bool transitionAnimated_ = false;
};

}  // namespace platform
