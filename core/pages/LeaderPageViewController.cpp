/*
 * Builds a paged scroll view of three pictures that the user leaves in one of two ways: by a
 * successful login from the button on the last page, or at once when the picture set for this
 * screen is not there. viewDidLoad fixes the picture prefix in imgName, which viewDidAppear then
 * tests. Both ways end in leaveGuide. The page indicator and the scroll view drive each other: a
 * scroll updates the indicator, a tap on the indicator scrolls.
 */
#include "core/pages/LeaderPageViewController.h"

#include "core/net/RequestManage.h"
#include "core/ui/AppShell.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standardUserDefaults();
}

// A reply's code compared as text with "0" (a number 0 counts the same).
bool codeIsZero(const Value& code) {
    // Text must be exactly "0", so "00" is a failure. A boolean is kept out of the numeric test so
    // that false does not pass for 0, and a code of another kind counts as failure too.
    if (code.isString()) return code.string() == "0";
    return code.isNumber() && !code.isBool() && code.doubleValue() == 0;
}

}  // namespace

std::string LeaderPageViewController::prefixForScreen(platform::Size s) {
    // Height matters only at width 320: 320 x 480 gives "640x960-", 320 x 568 gives "640x1136-".
    // Widths other than 320 and 375, such as 414, take the largest set.
    if (s.width == 320) return s.height == 480 ? "640x960-" : "640x1136-";
    if (s.width == 375) return "750x1334-";
    return "1242x2208-";
}

void LeaderPageViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const double sw = platform::Screen::main().size().width;
    const double sh = platform::Screen::main().size().height;
    view()->setBackgroundColor(Color::black());

    scrollView = std::make_shared<platform::ScrollView>(view()->bounds());
    scrollView->pagingEnabled = true;
    scrollView->setContentSize({3 * sw, sh});
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->setDelegate(selfAs<platform::ScrollViewDelegate>());

    imgName = prefixForScreen({sw, sh});
    for (int i = 0; i < 3; ++i) {
        auto page = std::make_shared<platform::ImageView>(Rect(i * sw, 0, sw, sh));
        page->setImage(imgName + std::to_string(i + 1) + ".png");
        page->setBackgroundColor(Color::black());
        auto strip = std::make_shared<platform::View>(Rect(0, 0, sw, 20));
        strip->setBackgroundColor(Color::black());
        page->addSubview(strip);
        if (i == 2) {
            // An image view ignores touches by default, and its subviews with it; without this the
            // start button gets no taps.
            page->setUserInteractionEnabled(true);
            auto picture = platform::Image::named(imgName + "start_btn");
            const platform::Size ps = picture->size();
            // Centred, with its lower edge 50 points above the screen's: a 200 x 40 picture on 375
            // x 667 lands at x 87.5, y 577.
            startButton = std::make_shared<platform::Button>(
                Rect((sw - ps.width) / 2, sh - 50 - ps.height, ps.width, ps.height));
            startButton->setImage(picture);
            startButton->setTag(kStartButtonTag);
            startButton->addTarget(selfAs<LeaderPageViewController>(),
                                   &LeaderPageViewController::oneKeyLogin,
                                   platform::ControlEventTouchUpInside);
            page->addSubview(startButton);
        }
        scrollView->addSubview(page);
    }
    view()->addSubview(scrollView);

    pageControl = std::make_shared<platform::PageControl>(Rect(0, sh - 40, sw, 44));
    pageControl->setNumberOfPages(3);
    pageControl->currentPageIndicatorTintColor = Color::rgb(250, 58, 58);
    pageControl->pageIndicatorTintColor = Color::rgb(207, 205, 205);
    pageControl->setTag(kPageControlTag);
    // A tap on the indicator turns the page, as on the platform.
    std::weak_ptr<LeaderPageViewController> weak = selfAs<LeaderPageViewController>();
    // The page owns the indicator and the indicator owns this closure, so a strong pointer here
    // would keep both alive for good.
    pageControl->addAction(platform::ControlEventValueChanged, [weak, sw](platform::Control&) {
        auto self = weak.lock();
        if (self)
            self->scrollView->setContentOffset({self->pageControl->currentPage() * sw, 0}, true);
    });
    view()->addSubview(pageControl);
}

void LeaderPageViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    // Picture 1 stands for the whole set. Without it there is nothing to show, so the guide is
    // passed over and marked as seen.
    if (!platform::Image::exists(imgName + "1.png")) leaveGuide();
}

void LeaderPageViewController::leaveGuide() {
    if (auto app = AppShell::shared()) app->showTabFrame();
    defaults().setInteger(1, "isFirstKey");
    defaults().synchronize();
}

void LeaderPageViewController::scrollViewDidScroll(platform::ScrollView& sv) {
    const double sw = platform::Screen::main().size().width;
    // The cast cuts the fraction off, so going forward the indicator moves once the next page is
    // fully in: at width 375 an offset of 700 still gives page 1, 750 gives page 2. The null test
    // covers a scroll reported before viewDidLoad has made the indicator.
    if (pageControl && sw > 0) pageControl->setCurrentPage(int(sv.contentOffset().x / sw));
}

void LeaderPageViewController::oneKeyLogin() {
    auto params = platform::Dictionary::make({{"DeviceId", Value("zorivozivovu")},
                                              {"ClientType", Value("1000")},
                                              {"SysVersion", Value(Utils::systemVersion())},
                                              {"IMSI", Value("")},
                                              {"IP", Value(Utils::getIPAddress(true))},
                                              {"OrganId", Value(0)}});
    WDAlert::shareAlert()->showLodingWithTitle("登录中...", view());
    std::weak_ptr<LeaderPageViewController> weak = selfAs<LeaderPageViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "11013",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            if (!codeIsZero(reply["Code"])) {
                WDAlert::shareAlert()->hiddenHUD();
                WDAlert::showAlertWithMessage(reply["Des"].string(), 0.5);
                return;
            }
            const Value& user = reply["Data"].objectAtIndex(0);
            if (!user.isDict()) {
                // A success without an account: nothing to store; the guide stays.
                WDAlert::shareAlert()->hiddenHUD();
                platform::log("one-key login: the reply carried no account");
                return;
            }
            // The presence of "UserId" is what the me page takes as being logged in. The service's
            // UserName is stored as "NickNum", the account number shown there, and the numeric id
            // as text, 42 as "42".
            auto& d = defaults();
            d.setObject(Value(user["UserName"].string()), "NickNum");
            d.setObject(Value(user["NickName"].string()), "NickName");
            d.setObject(Value(std::to_string(user["UserId"].integerValue())), "UserId");
            d.setObject(Value(user["HeadImg"].string()), "UserHeadImage");
            auto& credentials = platform::CredentialStore::shared();
            (void)credentials.set("Token", user["Token"].string());
            (void)credentials.set("LoginToken", user["LoginToken"].string());
            // Stored before leaveGuide, because the me page reads the identity from these settings
            // when it appears.
            d.synchronize();
            WDAlert::shareAlert()->hiddenHUD();
            self->leaveGuide();
        },
        [](const platform::Status&) {},
        // Also a reply that is not JSON ends the indicator: the start button works again.
        [weak] {
            if (weak.lock()) WDAlert::shareAlert()->hiddenHUD();
        });
}
