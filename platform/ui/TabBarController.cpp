/*
 * Shows one child controller at a time above a shared tab bar and switches between them by tap or
 * by index. A tap goes from the bar's onSelect to tabBarDidSelectItem, which finds the child and
 * calls setSelectedIndex. That call swaps the views, brackets the swap with appearance transitions
 * when on screen, and lays everything out. The selection can be set before the view is loaded;
 * loadView then inserts the selected child's view. layoutChildren is the one place that sizes the
 * bar and the page.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
// Root view that hands each layout pass to the controller, so a size change also resizes the bar
// and the page. It does not own the controller.
class TabView : public View {
  public:
    explicit TabView(TabBarController* tab) : View(Screen::main().bounds()), tab_(tab) {}
    void layoutSubviews() override { tab_->viewWillLayoutSubviews(); }
    TabBarController* tab_;
};
}  // namespace

TabBarController::TabBarController() {
    bar_ = std::make_shared<TabBar>();
    TabBarController* self = this;
    bar_->onSelect = [self](int i) {
        auto& vcs = self->viewControllers();
        if (i < 0 || size_t(i) >= vcs.size()) return;
        self->tabBarDidSelectItem(*self->bar_, vcs[size_t(i)]->tabBarItem());
    };
}

void TabBarController::setViewControllers(const std::vector<std::shared_ptr<ViewController>>& vcs) {
    // A copy, because releasing children in the loop changes the controller's own list.
    auto old = childViewControllers();
    // Must be read before the children are released, as it is looked up by index in that list.
    auto shown = selectedViewController();
    bool onScreen = appearance() == Appearance::Appeared;
    for (auto& o : old) {
        // The loaded check avoids creating a view just to remove it.
        if (o->isViewLoaded()) o->view()->removeFromSuperview();
        if (onScreen && o == shown) {
            o->beginAppearanceTransition(false, false);
            o->endAppearanceTransition();
        }
        releaseChild(o.get());
    }
    std::vector<TabBarItem*> items;
    for (auto& v : vcs) {
        adoptChild(v);
        // The bar stores addresses of items that live in the children; setItems below replaces
        // those of the released ones.
        items.push_back(&v->tabBarItem());
    }
    bar_->setItems(items);
    // A new set of children starts at the first tab, whatever was selected before.
    selected_ = 0;
    bar_->setSelectedIndex(0);
    if (isViewLoaded()) {
        if (auto s = selectedViewController()) {
            view()->insertSubviewBelow(s->view(), bar_.get());
            if (onScreen) {
                s->beginAppearanceTransition(true, false);
                s->endAppearanceTransition();
            }
        }
        layoutChildren();
    }
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
    auto& c = childViewControllers();
    if (selected_ < 0 || size_t(selected_) >= c.size()) return nullptr;
    return c[size_t(selected_)];
}

void TabBarController::setSelectedIndex(int i) {
    auto& c = childViewControllers();
    if (i < 0 || size_t(i) >= c.size()) return;
    // Selecting the current tab again does nothing, unless the view is loaded and the child's view
    // is not yet in it; then the code goes on to insert it.
    if (i == selected_ && (!isViewLoaded() || (c[size_t(i)]->isViewLoaded() &&
                                               c[size_t(i)]->view()->superviewPtr()))) {
        return;
    }
    auto from = selectedViewController();
    selected_ = i;
    bar_->setSelectedIndex(i);
    // Without a view the stored index is enough, since loadView reads it later.
    if (!isViewLoaded()) return;
    auto to = selectedViewController();
    bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (onScreen && from && from != to) from->beginAppearanceTransition(false, false);
    // Inserted below the bar so that the page never covers it.
    view()->insertSubviewBelow(to->view(), bar_.get());
    if (onScreen) to->beginAppearanceTransition(true, false);
    if (from && from != to && from->isViewLoaded()) from->view()->removeFromSuperview();
    // The new page gets its final frame before its appearance transition ends.
    layoutChildren();
    if (onScreen && from && from != to) from->endAppearanceTransition();
    if (onScreen) to->endAppearanceTransition();
}

void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
    auto& c = childViewControllers();
    // Compares addresses, not contents, so two tabs with equal titles stay distinct.
    for (size_t i = 0; i < c.size(); ++i)
        if (&c[i]->tabBarItem() == &item) setSelectedIndex(int(i));
}

void TabBarController::loadView() {
    auto v = std::make_shared<TabView>(this);
    v->setBackgroundColor(Color::white());
    // Set before the children are added, because layoutChildren returns early until the view is
    // loaded.
    setView(v);
    v->addSubview(bar_);
    if (auto s = selectedViewController()) v->insertSubviewBelow(s->view(), bar_.get());
    layoutChildren();
}

// Applies only when the selected child is a navigation controller. The search starts at index 1,
// so the root page's own flag is ignored: in a stack of root, A and B, a flag on A keeps the bar
// hidden while B is on top.
bool TabBarController::bottomBarHiddenByPage() const {
    auto s = selectedViewController();
    auto nav = std::dynamic_pointer_cast<NavigationController>(s);
    if (!nav) return false;
    auto& vcs = nav->viewControllers();
    // A page that hides the bar hides it for every page pushed above it.
    for (size_t i = 1; i < vcs.size(); ++i)
        if (vcs[i]->hidesBottomBarWhenPushed()) return true;
    return !vcs.empty() && vcs.size() == 1 ? false : false;
}

void TabBarController::layoutChildren() {
    if (!isViewLoaded()) return;
    Rect b = view()->bounds();
    bool pageHides = bottomBarHiddenByPage();
    // A hidden bar leaves the whole height to the page, as a page pushed with the bar hidden
    // has it: its controls at the bottom are drawn there and must take touches there too.
    bool barHidden = bar_->isHidden();
    // The bar keeps its frame at the bottom even when hidden, so it is in place when shown again.
    bar_->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    // For a page that hides the bar, it is moved one full width to the left: at width 320 it sits
    // at x = -320. Its hidden flag is left alone, so that still reflects only what others set.
    if (pageHides)
        bar_->setFrame({-b.width(), b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
    if (auto s = selectedViewController()) {
        // In a view 568 points high the page gets 519 above a visible bar, and all 568 when the
        // bar is hidden in either way.
        double h = pageHides || barHidden ? b.height() : b.height() - TabBar::kHeight;
        s->view()->setFrame({0, 0, b.width(), h});
    }
}

// Recomputes the frames from the current page stack, so call it after the stack or a page's hiding
// flag has changed.
void TabBarController::updateBottomBar(bool) {
    layoutChildren();
}

void TabBarController::viewWillLayoutSubviews() {
    layoutChildren();
}

// Names only the selected child, as the other tabs are not on screen; with no children the list is
// empty.
std::vector<std::shared_ptr<ViewController>> TabBarController::appearanceChildren() const {
    if (auto s = selectedViewController()) return {s};
    return {};
}

}  // namespace platform
