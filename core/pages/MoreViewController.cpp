/*
 * Builds the header's views once in viewDidLoad and gives them their final position, look and
 * content in viewWillAppear, which also makes a new table, so a login or logout made elsewhere
 * shows when the page comes back. The login state is the presence of "UserId" in the settings,
 * read afresh where it is needed. Taps that open a page go through pushPage, or through login,
 * which presents a modal page. This page hides the navigation bar for itself, so the bar has to be
 * turned on before a page that needs it is pushed.
 */
#include "core/pages/MoreViewController.h"

#include "core/pages/CallBackViewController.h"
#include "core/pages/SetViewController.h"
#include "core/ui/AppShell.h"
#include "core/ui/Pages.h"
#include "core/ui/XXNavigationController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standardUserDefaults();
}

const Color kPageBackground = Color::rgb(235, 240, 245);

// Sets up the title only. The red fill of loginButton and editButton is a background image that
// needs the button's size, so viewWillAppear adds it once the frame is known.
std::shared_ptr<platform::Button> redButton(const std::string& title) {
    auto b = std::make_shared<platform::Button>();
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(platform::Font::system(14));
    return b;
}

}  // namespace

MoreViewController::MoreViewController() {
    setTitle("我");
}

// The row has one label, so spaces push the version to the right; the wider gap is for widths over
// 400. A width of 375 or exactly 400 takes the short gap, 414 the long one.
std::string MoreViewController::versionRowText(double screenWidth) {
    const std::string version = AppShell::shortVersion();
    if (screenWidth > 400)
        return "版本更新                                      当前版本" + version;
    return "版本更新                   当前版本" + version;
}

void MoreViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const double sw = platform::Screen::main().size().width;
    view()->setBackgroundColor(kPageBackground);

    bgImage = std::make_shared<platform::ImageView>(Rect(0, 0, sw, 230));
    bgImage->setBackgroundColor(Color::rgb(32, 36, 46));
    view()->addSubview(bgImage);

    userHeadButton = std::make_shared<platform::Button>(Rect(20, 60, 90, 90));
    userHeadButton->setBackgroundColor(Color::rgb(200, 200, 205));
    userHeadButton->setAccessibilityLabel("avatar");
    userHeadButton->addTarget(selfAs<MoreViewController>(), &MoreViewController::intoChangePage,
                              platform::ControlEventTouchUpInside);
    view()->addSubview(userHeadButton);

    userNameLabel = std::make_shared<platform::Label>(Rect(122, 80, sw - 132, 24));
    userNameLabel->setTextColor(Color::white());
    userNameLabel->setFont(platform::Font::system(17));
    view()->addSubview(userNameLabel);
    userMoreNameLabel = std::make_shared<platform::Label>(Rect(122, 110, sw - 132, 20));
    userMoreNameLabel->setTextColor(Color::rgb(200, 204, 212));
    userMoreNameLabel->setFont(platform::Font::system(13));
    view()->addSubview(userMoreNameLabel);

    loginButton = redButton("登录");
    // The x is provisional: viewWillAppear moves this button and editButton to the same place at
    // the right edge and shows one of the two.
    loginButton->setFrame({0, 170, 80, 32});
    loginButton->addTarget(selfAs<MoreViewController>(), &MoreViewController::login,
                           platform::ControlEventTouchUpInside);
    view()->addSubview(loginButton);
    editButton = redButton("编辑资料");
    editButton->setFrame({0, 170, 80, 32});
    editButton->addTarget(selfAs<MoreViewController>(), &MoreViewController::changMyMessage,
                          platform::ControlEventTouchUpInside);
    view()->addSubview(editButton);
    registButton = redButton("注册");
    registButton->setFrame({20, 170, 80, 32});
    registButton->addTarget(selfAs<MoreViewController>(), &MoreViewController::registButtonAction,
                            platform::ControlEventTouchUpInside);
    view()->addSubview(registButton);
}

void MoreViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    const platform::Size screen = platform::Screen::main().size();
    const double sw = screen.width;

    // 1-3. Geometry and looks of the header.
    for (auto& b : {loginButton, editButton}) {
        Rect f = b->frame();
        // Right-aligned with a 10 point margin: at screen width 375 an 80 point button starts at
        // 285.
        f.origin.x = sw - 10 - f.size.width;
        b->setFrame(f);
        b->setBackgroundImage(platform::Image::withColor(Color::rgb(252, 13, 27), f.size),
                              platform::ControlStateNormal);
        b->setBackgroundImage(platform::Image::withColor(Color::rgb(253, 80, 91), f.size),
                              platform::ControlStateSelected);
        b->setCornerRadius(5);
        // Without clipping, the square background image would cover the rounded corners.
        b->setClipsToBounds(true);
    }
    Rect bg = bgImage->frame();
    bg.size.width = sw;
    bgImage->setFrame(bg);
    userHeadButton->setClipsToBounds(true);
    // Half the avatar's 90 points, which makes it a circle.
    userHeadButton->setCornerRadius(45);
    userHeadButton->setBorderColor(Color::white());
    userHeadButton->setBorderWidth(2);

    // 4-5. The login state.
    if (defaults().hasKey("UserId")) {
        loginButton->setHidden(true);
        const std::string head = defaults().stringForKey("UserHeadImage");
        // The picture shown so far stays until the new one has loaded.
        if (!head.empty())
            userHeadButton->setBackgroundImageWithURL(
                head, platform::ControlStateNormal,
                userHeadButton->ownBackgroundImage(platform::ControlStateNormal));
        userNameLabel->setText(defaults().stringForKey("NickName"));
        userMoreNameLabel->setText("账号：" + defaults().stringForKey("NickNum"));
        editButton->setHidden(false);
    } else {
        userNameLabel->setText("您还没有登录喔~");
        userMoreNameLabel->setText("");
        editButton->setHidden(true);
        loginButton->setHidden(false);
        // Puts the stock picture back, so the avatar of a user who has logged out does not remain.
        userHeadButton->setBackgroundImage("touxiang.png", platform::ControlStateNormal);
    }
    // 6.
    registButton->setHidden(true);
    // Repeated at each appearance, since a page pushed from here may have had the bar turned on.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);

    // 7. The rows and the list.
    moreArray = {"分析师广场", "我的钱包",         "功能设置", "意见反馈",
                 "帮助中心",   versionRowText(sw), "关于我们"};
    // The old list must leave the view first, or a new one would be stacked on it at each
    // appearance.
    if (moreTableView) moreTableView->removeFromSuperview();
    moreTableView = std::make_shared<platform::TableView>(Rect(0, 230, sw, screen.height - 275));
    moreTableView->setDataSource(selfAs<platform::TableViewDataSource>());
    moreTableView->setDelegate(selfAs<platform::TableViewDelegate>());
    moreTableView->setBackgroundColor(kPageBackground);
    auto empty = [] {
        auto v = std::make_shared<platform::View>(Rect());
        v->setBackgroundColor(Color::clear());
        return v;
    };
    moreTableView->setTableHeaderView(empty());
    moreTableView->setTableFooterView(empty());
    view()->addSubview(moreTableView);
    moreTableView->reloadData();
}

int MoreViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int(moreArray.size());
}

double MoreViewController::heightForRowAtIndexPath(platform::TableView&,
                                                   const platform::IndexPath&) {
    return 40;
}

std::shared_ptr<platform::TableViewCell> MoreViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("kBaseCellID");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "kBaseCellID");
    cell->accessoryType = platform::TableViewCellAccessory::DisclosureIndicator;
    cell->textLabel().setFont(platform::Font::system(16));
    // The rows share one reuse id, so a recycled cell still carries another row's text until this
    // sets it.
    cell->textLabel().setText(moreArray.at(size_t(ip.row)));
    return cell;
}

void MoreViewController::pushPage(const std::shared_ptr<platform::ViewController>& page,
                                  bool showBar) {
    auto nav = navigationController();
    if (!nav) return;
    if (showBar) nav->setNavigationBarHidden(false, false);
    // Must be set before the push, which is when the bottom bar's visibility is decided.
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, true);
}

void MoreViewController::pushWebPage(const std::string& title, const std::string& address) {
    auto page = std::make_shared<CallBackViewController>();
    // Both must be in place before the push, because the page reads them when its view loads.
    page->titleName = title;
    page->loadHtml = address;
    pushPage(page, false);
}

void MoreViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                 const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    // The bar is hidden while this page is in front, and the pages opened by rows need it. Turned
    // on here for every row, it lets the pushes below pass false for showBar.
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // The numbers follow the order of moreArray in viewWillAppear; a row moved there must move
    // here too.
    switch (ip.row) {
        case 0:
            pushPage(Pages::make("AnaSquareViewController"), false);
            break;
        case 1:
            if (defaults().hasKey("UserId"))
                pushPage(Pages::make("MoneyPacketViewController"), false);
            else
                login();
            break;
        case 2:
            pushPage(std::make_shared<SetViewController>(), false);
            break;
        case 3: {
            // A user without a login is known by "TempUserId". The identity ends the address, so
            // with id 42 it is the host setting followed by "42/".
            std::string identity = defaults().hasKey("UserId")
                                       ? defaults().stringForKey("UserId")
                                       : defaults().stringForKey("TempUserId");
            pushWebPage("意见反馈", defaults().stringForKey("TCP_FEEDBACK_HOST") + identity + "/");
            break;
        }
        case 4:
            pushWebPage("帮助中心", defaults().stringForKey("TCP_HELP_CENTER_HOST"));
            break;
        case 5:
            // This row opens no page, so the bar turned on above is taken off again.
            if (auto nav = navigationController()) nav->setNavigationBarHidden(true, false);
            if (auto app = AppShell::shared()) app->checkVision(1);
            break;
        case 6:
            pushWebPage("关于我们", defaults().stringForKey("TCP_ABOUT_CENTER_HOST"));
            break;
        default:
            break;
    }
}

void MoreViewController::login() {
    // The login page gets a navigation stack of its own, separate from the tab's, so pages it
    // pushes stay within the modal.
    auto nav = std::make_shared<XXNavigationController>(Pages::make("LoginViewViewController"));
    presentViewController(nav, true);
}

// Header buttons do not pass through didSelectRowAtIndexPath, so the bar is still hidden and
// showBar has to be true.
void MoreViewController::intoChangePage() {
    if (defaults().hasKey("UserId"))
        pushPage(Pages::make("ChangeMineViewController"), true);
    else
        login();
}

void MoreViewController::changMyMessage() {
    // No login test here: editButton, which leads here, is hidden while nobody is logged in.
    pushPage(Pages::make("ChangeMineViewController"), true);
}

void MoreViewController::registButtonAction() {
    pushPage(Pages::make("RegistViewController"), true);
}

void MoreViewController::anaSquare() {
    pushPage(Pages::make("AnaSquareViewController"), true);
}

void MoreViewController::checkTelephone() {
    // This and userMessage leave the navigation bar as they find it, without turning it on first.
    pushPage(Pages::make("LockTelephoneViewController"), false);
}

void MoreViewController::userMessage() {
    pushPage(Pages::make("PersonDeatilViewController"), false);
}
