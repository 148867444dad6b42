/*
 * Builds the five-tab frame of the application and keeps the buttons laid over the tab bar in step
 * with the tab shown. Tags tie it together: a tab's position, its bar item's tag, its button's tag
 * and its place in the two picture arrays are the same number. A tap or selectedWithIndex finds
 * the item by tag, restyles the buttons through tabBarDidSelectItem and then sets the index, while
 * selectNum sets the index alone. Notifications drive the same methods from elsewhere, through
 * observers that init() registers and the destructor removes.
 */
#include "app/RootTabBarController.h"

#include "core/pages/MoreViewController.h"
#include "core/util/Notifications.h"
#include "directory/HomePlayViewController.h"
#include "messages/MessageViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "quotes/QuickViewController.h"
#include "quotes/QuotesListViewController.h"

using namespace platform;

namespace {

constexpr int kTabCount = 5;
// Choosing this tab is the one choice that does not post STOPSPEAK.
constexpr int kNewsFlashTab = 2;
constexpr double kButtonHeight = 49;

// The tag must equal the tab's position in setViewControllers, because the selection code passes
// it straight to setSelectedIndex.
std::shared_ptr<XXNavigationController> wrap(const std::shared_ptr<ViewController>& root, int tag) {
    auto nav = std::make_shared<XXNavigationController>(root);
    nav->navigationBar().setBackgroundImage("top_bg");
    nav->navigationBar().setTitleTextColor(Color::white());
    nav->tabBarItem().tag = tag;
    return nav;
}

}  // namespace

std::shared_ptr<RootTabBarController> RootTabBarController::create() {
    auto c = std::make_shared<RootTabBarController>();
    c->init();
    return c;
}

RootTabBarController::~RootTabBarController() {
    // No shared_ptr can be taken from this object any more, but the expired weak pointer still
    // refers to the control block the observers were registered under, so it can identify them.
    NotificationCenter::defaultCenter().removeObserver(weak_from_this());
}

void RootTabBarController::init() {
    // A second run would add another set of observers and buttons. The work can't move into the
    // constructor, since shared_from_this() needs a shared_ptr that already owns the object.
    if (initialised_) return;
    initialised_ = true;
    // 1. Observers.
    auto& nc = NotificationCenter::defaultCenter();
    // The handlers hold the controller weakly, so a registration does not keep it alive, and a
    // notification that finds it gone does nothing.
    std::weak_ptr<RootTabBarController> weak =
        std::static_pointer_cast<RootTabBarController>(shared_from_this());
    std::weak_ptr<const void> owner = weak_from_this();
    nc.addObserver(owner, Notifications::TOUCH_NUM, [weak](const Notification&) {
        if (auto self = weak.lock()) self->touchNum();
    });
    nc.addObserver(owner, Notifications::LoginSuccess, [weak](const Notification&) {
        if (auto self = weak.lock()) self->LoginSuccess();
    });
    nc.addObserver(owner, Notifications::HidenTabbar, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->hidenTabbar(n);
    });

    // 2-3. The five roots in their containers, in tag order.
    auto home = std::make_shared<HomePlayViewController>();
    home->typeList = 2;
    play_ = home;
    homenavigationController_ = wrap(home, 0);
    hqNav_ = wrap(std::make_shared<QuotesListViewController>(), 1);
    commentnavigationController_ = wrap(std::make_shared<QuickViewController>(), 2);
    auto messages = std::make_shared<MessageViewController>();
    messages->navigationItem().title = "";
    shoppingCartNav_ = wrap(messages, 3);
    auto more = std::make_shared<MoreViewController>();
    more->navigationItem().title = "";
    settingNavigationController_ = wrap(more, 4);
    setViewControllers({homenavigationController_, hqNav_, commentnavigationController_,
                        shoppingCartNav_, settingNavigationController_});

    // 4. No button exists yet: this only posts "STOPSPEAK".
    tabBarDidSelectItem(tabBar(), homenavigationController_->tabBarItem());

    // 5. Picture names by tag.
    normalImageArray_ = {"zhibo_nor", "hangqing_nor", "kuaixun_nor", "xiaoxi_nor", "wo_nor"};
    selectedImageArray_ = {"zhibo_press", "hangqing_press", "kuaixun_press", "xiaoxi_press",
                           "wo_press"};

    // 6. The buttons over the bar's items.
    double w = Screen::main().bounds().width();
    auto self = std::static_pointer_cast<RootTabBarController>(shared_from_this());
    for (int i = 0; i < int(viewControllers().size()) && i < kTabCount; ++i) {
        // Each button is half a point wider than its fifth, so neighbours overlap slightly: on a
        // 320-point screen button 3 starts at 192 and is 64.5 wide, which puts its dot at x =
        // 49.5.
        auto button = std::make_shared<Button>(Rect(i * w / 5, 0, w / 5 + 0.5, kButtonHeight));
        button->setBackgroundImage(normalImageArray_[size_t(i)], ControlStateNormal);
        button->setTag(i);
        button->addTarget(self, &RootTabBarController::tabBarSelected, ControlEventTouchUpInside);
        if (i == 3) {
            auto dot = std::make_shared<ImageView>(Rect(button->frame().width() - 15, 3, 10, 10));
            dot->setBackgroundColor(Color::red());
            dot->setBorderColor(Color::white());
            dot->setBorderWidth(1.6);
            dot->setCornerRadius(5);
            dot->setClipsToBounds(true);
            dot->setTag(kUnreadDotTag);
            dot->setHidden(true);
            button->addSubview(dot);
        }
        // Step 4 ran before the buttons existed, so the first tab's chosen picture has to be set
        // here.
        if (i == 0) button->setBackgroundImage(selectedImageArray_[size_t(i)], ControlStateNormal);
        tabBar().addSubview(button);
    }
}

void RootTabBarController::tabBarSelected(Button* button) {
    if (!button) return;
    for (TabBarItem* item : tabBar().items()) {
        if (item && item->tag == button->tag()) {
            // Setting the index does not restyle the buttons, so that is done by hand first.
            // Tapping the tab already shown runs both steps again.
            tabBarDidSelectItem(tabBar(), *item);
            setSelectedIndex(item->tag);
        }
    }
}

// An index that matches no item's tag, such as 7, changes nothing.
void RootTabBarController::selectedWithIndex(int index) {
    for (TabBarItem* item : tabBar().items()) {
        if (item && item->tag == index) {
            tabBarDidSelectItem(tabBar(), *item);
            setSelectedIndex(item->tag);
        }
    }
}

void RootTabBarController::tabBarDidSelectItem(TabBar& bar, TabBarItem& item) {
    if (item.tag != kNewsFlashTab) {
        NotificationCenter::defaultCenter().postNotificationName(Notifications::STOPSPEAK);
    }
    for (const auto& sub : bar.subviews()) {
        auto button = std::dynamic_pointer_cast<Button>(sub);
        if (!button) continue;
        int tag = button->tag();
        // Keeps a button with a foreign tag from indexing past the picture arrays.
        if (tag < 0 || tag >= int(selectedImageArray_.size())) continue;
        if (tag == item.tag) {
            button->setBackgroundImage(selectedImageArray_[size_t(tag)], ControlStateNormal);
            // The chosen button keeps the same picture while a finger is on it.
            button->setBackgroundImage(selectedImageArray_[size_t(tag)], ControlStateHighlighted);
        } else {
            button->setBackgroundImage(normalImageArray_[size_t(tag)], ControlStateNormal);
            button->setBackgroundImage(std::string(), ControlStateHighlighted);
        }
    }
}

// Posts no STOPSPEAK and leaves the button pictures alone; a caller that needs them to follow
// calls tabBarDidSelectItem as well, as touchNum does.
void RootTabBarController::selectNum(int index) {
    setSelectedIndex(index);
}

void RootTabBarController::preNum(int type) {
    if (type == 4) selectNum(4);
    if (type == 1) selectNum(1);
}

void RootTabBarController::hidenTabbar(const Notification& n) {
    // The buttons and the unread dot are subviews of the bar, so they disappear and return with
    // it.
    tabBar().setHidden(Notifications::hidesTabBar(n));
    // The page in view takes the bar's room (or gives it back).
    updateBottomBar(false);
}

void RootTabBarController::touchNum() {
    tabBarDidSelectItem(tabBar(), homenavigationController_->tabBarItem());
    selectNum(0);
}

// Nothing posts "LoginSuccess". When something does, the news-flash tab is chosen with its
// button restyled to match, so the buttons never show another tab than the one shown.
void RootTabBarController::LoginSuccess() {
    // With tag 2 the restyling posts no STOPSPEAK.
    selectedWithIndex(kNewsFlashTab);
}

void RootTabBarController::viewDidAppear(bool animated) {
    (void)animated;
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
}
