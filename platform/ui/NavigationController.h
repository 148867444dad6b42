// NavigationController: a stack of controllers under a navigation bar; push
// slides a page in from the right, pop takes it away, with the will/did
// appear and disappear calls in the platform's order; the bar shows the top
// page's title and bar items. Owns its pages. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController : public ViewController {
  public:
    NavigationController();
    explicit NavigationController(const std::shared_ptr<ViewController>& root);

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
        return childViewControllers();
    }
    std::shared_ptr<ViewController> topViewController() const;
    // The top page, or what it presents.
    std::shared_ptr<ViewController> visibleViewController() const;

    virtual void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
    // The page taken off, or null when only the root is left.
    virtual std::shared_ptr<ViewController> popViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* vc,
                                                                     bool animated);
    void setViewControllers(const std::vector<std::shared_ptr<ViewController>>& vcs, bool animated);

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return barHidden_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    // Shows the top page's item again (after a page changed its navigationItem).
    void refreshNavigationBar();
    // A transition (push or pop) is running.
    bool isTransitioning() const { return transitioning_; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    std::vector<std::shared_ptr<ViewController>> appearanceChildren() const override;
    // The top page's orientation.
    unsigned supportedInterfaceOrientations() const override;

    // The frame a page's view gets (under the bar unless it is hidden).
    Rect contentFrame() const;

  private:
    void transition(const std::shared_ptr<ViewController>& from,
                    const std::shared_ptr<ViewController>& to, bool push, bool animated,
                    std::vector<std::shared_ptr<ViewController>> dropped);
    void layoutPages();
    void stackChanged(bool animated);
    std::shared_ptr<NavigationBar> bar_;
    bool barHidden_ = false;
    bool transitioning_ = false;
};

}  // namespace platform
