/*
 * Creates a controller's view on demand, keeps the parent and presentation links in step, and
 * sends appearance calls in begin and end pairs. Ownership runs one way: a parent holds its
 * children and a presenter holds the presented controller by shared_ptr, while the links back are
 * raw pointers that have to be cleared in time. Presenting and dismissing begin the transition on
 * two controllers, move the views, then end it in a finish callback, which runs at once when not
 * animated. Many paths turn `this` back into a shared_ptr, so a controller must be owned by one.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // Another owner can keep a child alive after this controller is gone. Without the reset, its
    // navigationController() would walk through a freed parent.
    for (auto& c : children_) c->parent_ = nullptr;
    if (presented_) presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
    if (!view_) {
        // view_ is still empty while loadView() runs, so an override that calls view() before
        // setting one would enter this branch again without end.
        loadView();
        if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
        view_->setOwningController(selfAs<ViewController>());
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(std::shared_ptr<View> v) {
    view_ = std::move(v);
    if (view_) {
        // During construction no shared_ptr owns the object yet, so lock() gives null and the link
        // to the view is skipped.
        auto self = std::dynamic_pointer_cast<ViewController>(weak_from_this().lock());
        if (self) view_->setOwningController(self);
    }
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::main().bounds());
    v->setBackgroundColor(Color::clear());
    view_ = v;
}

void ViewController::setTitle(const std::string& t) {
    title_ = t;
    navigationItem_.title = t;
    // A page that names itself while it is shown (on appearing) shows the new title at once.
    if (auto nav = navigationController(); nav && nav->topViewController().get() == this)
        nav->refreshNavigationBar();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The walk starts at the parent, so a navigation controller does not find itself, and with
    // nested ones the nearest wins.
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav->selfAs<NavigationController>();
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (ViewController* p = parent_; p; p = p->parent_) {
        if (auto* tab = dynamic_cast<TabBarController*>(p)) return tab->selfAs<TabBarController>();
    }
    return nullptr;
}

void ViewController::adoptChild(const std::shared_ptr<ViewController>& child) {
    // Adding a child again to the same parent changes nothing, so children_ holds no duplicates. A
    // child of another parent leaves that one first.
    if (!child || child->parent_ == this) return;
    if (child->parent_) child->removeFromParentViewController();
    child->parent_ = this;
    children_.push_back(child);
}

void ViewController::releaseChild(ViewController* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    adoptChild(child);
}

void ViewController::removeFromParentViewController() {
    if (!parent_) return;
    // The parent's list may hold the last reference. Without this one, erasing the entry would
    // destroy the object while its own method is running.
    auto keep = selfAs<ViewController>();
    parent_->releaseChild(this);
}

std::vector<std::shared_ptr<ViewController>> ViewController::appearanceChildren() const {
    // Plain containment: children whose views are inside this view.
    std::vector<std::shared_ptr<ViewController>> out;
    // Reads view_ directly, because calling view() would build the views of children that have not
    // been shown.
    for (auto& c : children_)
        if (c->isViewLoaded() && view_ && c->view_->isDescendantOf(view_.get())) out.push_back(c);
    return out;
}

// A repeated call in the same direction is ignored, but a reversal midway is accepted: Appearing
// goes straight to Disappearing, and viewDidAppear() is not sent for the cut-off half.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto keep = selfAs<ViewController>();
    if (appearing) {
        if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
        view();
        // The state changes before the hook runs, so a hook that starts the same transition again
        // returns early.
        appearance_ = Appearance::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared)
            return;
        appearance_ = Appearance::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // The list is taken after this controller's own hook, so children added there are included. It
    // is a separate vector, so changes to children_ do not disturb the loop.
    for (auto& c : appearanceChildren()) c->beginAppearanceTransition(appearing, animated);
}

// The state left by beginAppearanceTransition() picks the hook. With no transition open, the call
// stops here and does not reach the children.
void ViewController::endAppearanceTransition() {
    auto keep = selfAs<ViewController>();
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (auto& c : appearanceChildren()) c->endAppearanceTransition();
}

std::shared_ptr<Responder> ViewController::nextResponder() const {
    if (view_) {
        if (auto sup = view_->superview()) return sup;
    }
    if (parent_) return parent_->selfAs<ViewController>();
    return nullptr;
}

// --- Modal presentation ---

static ViewController* rootAncestor(ViewController* vc) {
    while (vc->parentViewController()) vc = vc->parentViewController();
    return vc;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc || vc->presenting_ || vc->parent_) return;
    // The presenter is the top of the chain, not necessarily this controller: if A already
    // presents B, A presenting C makes B the presenter of C.
    ViewController* p = rootAncestor(this);
    while (p->presented_) p = p->presented_.get();
    Window* w = p->isViewLoaded() ? p->view_->window() : nullptr;
    if (!w) w = Window::keyWindow().get();
    // With no window, nothing has been linked yet, and completion is not called.
    if (!w) return;
    auto presenter = p->selfAs<ViewController>();
    // Both links are set before the view loads, so vc's load and appearance hooks can already read
    // presentingViewController().
    p->presented_ = vc;
    vc->presenting_ = p;

    auto v = vc->view();
    w->orientForController(vc.get());
    Rect full = w->bounds();
    p->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    w->addSubview(v);
    auto finish = [presenter, vc, completion = std::move(completion)](bool) {
        if (auto pv = presenter->view_) {
            // The presenter's view stays attached until the slide ends, as it shows behind the
            // moving view. If a dismissal has already completed, presenting_ is null and the view
            // is left in place.
            if (vc->presenting_ == presenter.get()) pv->removeFromSuperview();
        }
        presenter->endAppearanceTransition();
        vc->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        // The slide starts one window height down: for a height of 568, the view goes from y = 568
        // to y = 0.
        Animation::performWithoutAnimation([&] { v->setFrame(full.offset(0, full.height())); });
        Animation::animate(
            kTransitionDuration, [&] { v->setFrame(full); }, finish);
    } else {
        v->setFrame(full);
        finish(true);
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // The presented controller takes precedence over this one. With A presenting B and B
    // presenting C, a call on B or C removes C, and a call on A removes both.
    std::shared_ptr<ViewController> target = presented_;
    if (!target) {
        if (!presenting_) {
            // A child of a presented container dismisses the container.
            ViewController* root = rootAncestor(this);
            if (root != this && root->presenting_) {
                root->dismissViewController(animated, std::move(completion));
            }
            return;
        }
        target = selfAs<ViewController>();
    }
    ViewController* p = target->presenting_;
    if (!p) return;
    auto presenter = p->selfAs<ViewController>();
    // The chain from target up to the top-most presented controller.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto c = target; c; c = c->presented_) chain.push_back(c);
    auto top = chain.back();
    Window* w = top->isViewLoaded() ? top->view_->window() : nullptr;
    if (!w) w = Window::keyWindow().get();

    if (w) {
        auto pv = presenter->view();
        // Put the presenter back under the presented views.
        w->orientForController(presenter.get());
        pv->setFrame(w->bounds());
        // A finished presentation took the presenter's view out of the window. One that is still
        // sliding has not, so the view is inserted only when it has no superview.
        if (!pv->superviewPtr()) w->insertSubviewBelow(pv, target->view_.get());
    }
    // Controllers between target and top get no appearance calls here, since they began
    // disappearing when they were covered.
    top->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);
    // The captured chain keeps the controllers alive through the animation and while the links are
    // reset. Completion comes after that, so it can present another controller from the same
    // presenter.
    auto finish = [presenter, chain, top, completion = std::move(completion)](bool) {
        for (auto& c : chain) {
            if (c->view_) c->view_->removeFromSuperview();
        }
        top->endAppearanceTransition();
        presenter->endAppearanceTransition();
        for (auto& c : chain) {
            c->presenting_ = nullptr;
            c->presented_.reset();
        }
        presenter->presented_.reset();
        if (completion) completion();
    };
    if (animated && top->view_) {
        Rect f = top->view_->frame();
        Animation::animate(
            kTransitionDuration, [&] { top->view_->setFrame(f.offset(0, f.height())); }, finish);
    } else {
        finish(true);
    }
}

}  // namespace platform
