/*
 * Runs a stack of child controllers whose last entry is the page on show. Push, pop and
 * replacement change the child list first and then call transition, which places the new page's
 * view, refreshes the bar, sends the appearance calls and slides the pages when asked to animate.
 * Before the view is loaded only the list changes, and loadView later shows whatever is on top.
 * While a slide runs, transitioning_ keeps layoutPages off the page frames; the finishing step
 * clears it and lays out again.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
// The container view: lays out the bar and the top page on every resize.
class NavigationView : public View {
  public:
    // nav_ is a plain pointer that owns nothing, so the controller must outlive every layout pass
    // of this view.
    explicit NavigationView(NavigationController* nav) : View(Screen::main().bounds()), nav_(nav) {}
    void layoutSubviews() override { nav_->viewWillLayoutSubviews(); }
    NavigationController* nav_;
};
}  // namespace

NavigationController::NavigationController() {
    bar_ = std::make_shared<NavigationBar>();
}

NavigationController::NavigationController(const std::shared_ptr<ViewController>& root)
    : NavigationController() {
    // No transition is needed here: there is no view yet, and loadView inserts the top page when
    // it runs.
    if (root) adoptChild(root);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    auto& c = childViewControllers();
    return c.empty() ? nullptr : c.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    auto top = topViewController();
    if (top && top->presentedViewController()) return top->presentedViewController();
    return top;
}

NavigationBar& NavigationController::navigationBar() {
    return *bar_;
}

void NavigationController::loadView() {
    auto v = std::make_shared<NavigationView>(this);
    v->setBackgroundColor(Color::white());
    // The view is set before the rest because layoutPages does nothing until isViewLoaded() is
    // true.
    setView(v);
    v->addSubview(bar_);
    if (auto top = topViewController()) {
        // Index 0 puts the page beneath the bar, which was added just before.
        v->insertSubview(top->view(), 0);
        refreshNavigationBar();
    }
    layoutPages();
}

Rect NavigationController::contentFrame() const {
    Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                            : Screen::main().bounds();
    // With the bar shown, 20 + 44 = 64 points are left free at the top, so a 320 x 568 view gives
    // a page {0, 64, 320, 504}. With it hidden the page starts at 0, under the status bar.
    double top = barHidden_ ? 0 : Screen::kStatusBarHeight + NavigationBar::kHeight;
    return {0, top, b.width(), b.height() - top};
}

void NavigationController::layoutPages() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    bar_->setFrame({0, Screen::kStatusBarHeight, b.width(), NavigationBar::kHeight});
    bar_->setHidden(barHidden_);
    // During a slide only the bar is laid out; setting the page's frame here would pull it out of
    // its animated position.
    if (transitioning_) return;
    if (auto top = topViewController()) {
        if (top->isViewLoaded()) top->view()->setFrame(contentFrame());
    }
}

void NavigationController::viewWillLayoutSubviews() {
    layoutPages();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::appearanceChildren() const {
    // Pages below the top one are left out, since they are not on show.
    if (auto top = topViewController()) return {top};
    return {};
}

unsigned NavigationController::supportedInterfaceOrientations() const {
    auto top = topViewController();
    return top ? top->supportedInterfaceOrientations() : OrientationMaskPortrait;
}

void NavigationController::refreshNavigationBar() {
    auto top = topViewController();
    if (!top) return;
    std::function<void()> back;
    if (childViewControllers().size() > 1) {
        // The bar belongs to this controller, so the back action holds it weakly; a strong pointer
        // kept by the bar would form a cycle and neither would be freed.
        std::weak_ptr<NavigationController> weak = selfAs<NavigationController>();
        back = [weak] {
            if (auto n = weak.lock()) n->popViewController(true);
        };
    }
    bar_->showItem(top->navigationItem(), back);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    layoutPages();
}

void NavigationController::stackChanged(bool animated) {
    if (auto tab = tabBarController()) tab->updateBottomBar(animated);
}

// Expects the child list to be changed already, with `to` as the new top. The non-animated path
// runs the same finishing step at once, so both paths end in the same state.
void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool push,
                                      bool animated,
                                      std::vector<std::shared_ptr<ViewController>> dropped) {
    if (!isViewLoaded()) {
        // Not shown yet: the stack changes silently.
        return;
    }
    auto self = selfAs<NavigationController>();
    bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    // The same page is still on top, so its view and appearance stay as they are and only the bar
    // can differ.
    if (from == to) {
        refreshNavigationBar();
        return;
    }
    auto toView = to->view();
    Rect content = contentFrame();
    // A pushed page goes over the old one but under the bar. A page coming back goes under the old
    // one, so that it is uncovered as the old one slides off.
    if (push)
        view()->insertSubviewBelow(toView, bar_.get());
    else if (!toView->superview() && from && from->isViewLoaded())
        view()->insertSubviewBelow(toView, from->view().get());
    else if (!toView->superviewPtr())
        view()->insertSubviewBelow(toView, bar_.get());
    toView->setFrame(content);
    refreshNavigationBar();
    stackChanged(animated);
    if (onScreen) {
        if (from) from->beginAppearanceTransition(false, animated);
        to->beginAppearanceTransition(true, animated);
    }
    // The strong self and page pointers keep the controller and both pages alive until the slide
    // has ended.
    auto finish = [self, from, to, onScreen, dropped](bool) {
        // Must be cleared before layoutPages below, which skips the page while it is set.
        self->transitioning_ = false;
        // The old view stays if its page is on top again by the time the slide ends.
        if (from && from->isViewLoaded() && from != self->topViewController())
            from->view()->removeFromSuperview();
        if (onScreen) {
            if (from) from->endAppearanceTransition();
            to->endAppearanceTransition();
        }
        self->layoutPages();
        (void)dropped;  // popped pages are released once the transition is over
    };
    if (animated && onScreen) {
        transitioning_ = true;
        double w = content.width();
        // Sets the starting position without animating it. At a width of 320 a pushed page starts
        // at x = 320, and a page coming back starts at x = -96, 30% to the left.
        Animation::performWithoutAnimation([&] {
            if (push)
                toView->setFrame(content.offset(w, 0));
            else
                toView->setFrame(content.offset(-w * 0.3, 0));
        });
        Animation::animate(
            kTransitionDuration,
            [&] {
                toView->setFrame(content);
                // The old page moves the other way: to x = -96 on a push, to x = 320 on a pop.
                if (from && from->isViewLoaded()) {
                    from->view()->setFrame(push ? content.offset(-w * 0.3, 0)
                                                : content.offset(w, 0));
                }
            },
            finish);
    } else {
        finish(true);
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc,
                                              bool animated) {
    // Null, or a page already in this stack, is ignored, so a page cannot appear twice.
    if (!vc || vc->parentViewController() == this) return;
    // Read before adoptChild, which makes vc the new top.
    auto from = topViewController();
    adoptChild(vc);
    transition(from, vc, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
    auto& c = childViewControllers();
    if (c.size() < 2) return nullptr;
    // A copy of the pointer, not a reference into the list, so the page survives releaseChild and
    // can be returned.
    auto from = c.back();
    releaseChild(from.get());
    transition(from, topViewController(), false, animated, {from});
    return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* target, bool animated) {
    std::vector<std::shared_ptr<ViewController>> popped;
    auto& c = childViewControllers();
    auto it = std::find_if(c.begin(), c.end(), [&](auto& x) { return x.get() == target; });
    // An unknown target, or one already on top, pops nothing.
    if (it == c.end() || it + 1 == c.end()) return popped;
    auto from = c.back();
    // Copied before the loop, because releasing children changes the list `it` points into. With
    // A, B, C, D and target B, this holds C and D: C's view goes at once, D's stays to slide out,
    // and transition brings B back.
    popped.assign(it + 1, c.end());
    for (auto& p : popped) {
        if (p != from && p->isViewLoaded()) p->view()->removeFromSuperview();
        releaseChild(p.get());
    }
    transition(from, topViewController(), false, animated, popped);
    return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
    auto& c = childViewControllers();
    // front() is undefined on an empty list.
    if (c.empty()) return {};
    return popToViewController(c.front().get(), animated);
}

void NavigationController::setViewControllers(
    const std::vector<std::shared_ptr<ViewController>>& vcs, bool animated) {
    auto from = topViewController();
    // A copy, since the loop releases the children it walks over.
    auto old = childViewControllers();
    for (auto& o : old) {
        // The old top keeps its view for now, as the transition still has to move it away.
        if (o != from && o->isViewLoaded()) o->view()->removeFromSuperview();
        releaseChild(o.get());
    }
    for (auto& v : vcs) adoptChild(v);
    auto to = topViewController();
    if (to) transition(from, to, true, animated, old);
}

}  // namespace platform
