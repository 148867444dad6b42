/*
 * Runs a page with a paging picture banner above six square buttons that open room lists.
 * viewDidLoad builds the outer scroll view, then the banner inside it, then the buttons below; the
 * banner's rows arrive later through requestBanner and handleBanner. handleBanner fills the lists
 * that changeImage and showBanner read, and starts the timer that turns the pictures. closeBanner
 * drops scrollBanner, so code that can run afterwards tests it for null. Callbacks hold the page
 * weakly and do nothing once it is gone.
 */
#include "directory/RoomClassificationViewController.h"

#include "core/net/RequestManage.h"
#include "core/ui/AppShell.h"
#include "core/ui/WDAlert.h"
#include "core/util/ColorHelper.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "directory/PlayListViewController.h"
#include "platform/kits/SystemURLOpener.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

struct ClassButton {
    const char* title;
    const char* image;
    Color color;
};

// The order matters: a row's index becomes its button's tag offset, and tabButton derives the list
// kind from that. The loop in viewDidLoad counts on six rows.
const ClassButton kClassButtons[] = {
    {"排行", "ranking_bg", Color::rgb(134, 1, 1)},
    {"正在直播", "live_btn", Color::rgb(104, 1, 96)},
    {"贵金属", "precious_metals", Color::rgb(158, 112, 1)},
    {"原油、外汇", "crude_oil", Color::rgb(46, 81, 0)},
    {"我的关注", "focus_bg", Color::rgb(1, 94, 78)},
    {"最近收听", "lieten_to_recently", Color::rgb(8, 1, 94)},
};

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

// The timer repeats and the observer stays registered until told otherwise, so both end with the
// page. Either may be unset, for instance when the view was never loaded.
RoomClassificationViewController::~RoomClassificationViewController() {
    if (timer) timer->invalidate();
    if (hostObserver_) NotificationCenter::defaultCenter().removeObserver(hostObserver_);
}

// Needs a shared_ptr that already owns the page, so it cannot be used in the constructor or the
// destructor.
std::shared_ptr<RoomClassificationViewController> RoomClassificationViewController::self() {
    return std::static_pointer_cast<RoomClassificationViewController>(shared_from_this());
}

void RoomClassificationViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("直播");
    view()->setBackgroundColor(Color::black());
    automaticallyAdjustsScrollViewInsets = false;
    // A strong pointer in the observer would keep the page alive, and the destructor that removes
    // the observer would not run.
    std::weak_ptr<RoomClassificationViewController> weak = self();
    hostObserver_ = NotificationCenter::defaultCenter().addObserver(Notifications::getUserHost,
                                                                    [weak](const Notification&) {
                                                                        if (auto s = weak.lock())
                                                                            s->getUserHost();
                                                                    });
    // Offline, the page is still built and just shows a message; the notification observed above
    // can start the host request later.
    if (Utils::netWorkAvailable()) {
        getUserHost();
        if (auto app = AppShell::shared()) app->checkVision(2);
    } else {
        WDAlert::showAlertWithMessage("网络不给力，请稍候再试！", 5);
    }
    const Size s = Screen::main().size();
    // Two columns with gaps of 5 at the left, in the middle and at the right: a width of 320 gives
    // squares of 152.5.
    const double a = (s.width - 15) / 2;
    scrollBg = std::make_shared<ScrollView>(Rect{0, 0, s.width, s.height - 115});
    scrollBg->setBackgroundColor(Color::clear());
    scrollBg->showsVerticalScrollIndicator = false;
    view()->addSubview(scrollBg);
    // Must come after scrollBg exists, since the banner is added to it, and before the loop, which
    // places the buttons by the bannerHight set there.
    initBanner();
    double bottom = 0;
    for (int i = 0; i < 6; ++i) {
        const ClassButton& c = kClassButtons[i];
        // The remainder picks the column and the quotient the row. At a width of 320, button 3
        // lands at x 162.5 and y 242.5.
        auto b = std::make_shared<Button>(
            Rect{5 + (a + 5) * (i % 2), bannerHight + 5 + (a + 5) * (i / 2), a, a});
        b->setImage(c.image);
        b->setBackgroundImage(ColorImage::imageWithColor(c.color, {a, a}));
        b->setTag(kButtonTagBase + i);
        b->addTarget(self(), &RoomClassificationViewController::tabButton,
                     ControlEventTouchUpInside);
        auto label = std::make_shared<Label>(Rect{10, 0, a, 35});
        label->setText(c.title);
        label->setTextColor(Color::white());
        label->setFont(Font::boldSystem(20));
        label->setTextAlignment(TextAlignment::Left);
        label->setBackgroundColor(Color::clear());
        b->addSubview(label);
        scrollBg->addSubview(b);
        bottom = b->frame().maxY();
    }
    // Ends 20 points below the last button, so the bottom row can be scrolled clear of the edge.
    scrollBg->setContentSize({scrollBg->frame().width(), bottom + 20});
}

void RoomClassificationViewController::getUserHost() {
    // Kept in a member so that it outlives this call, and reused when the notification comes
    // again.
    if (!chain_) chain_ = InitDataClass::create();
    chain_->getUserHost();
}

void RoomClassificationViewController::initBanner() {
    const double w = Screen::main().size().width;
    bannerHight = 80;
    scrollBanner = std::make_shared<ScrollView>(Rect{0, 0, w, bannerHight});
    scrollBanner->pagingEnabled = true;
    scrollBanner->showsHorizontalScrollIndicator = false;
    scrollBanner->showsVerticalScrollIndicator = false;
    scrollBanner->scrollsToTop = false;
    scrollBanner->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    scrollBg->addSubview(scrollBanner);
    requestBanner();
    // The box lies in scrollBg and not in the banner, so the close button stays in place while the
    // pictures are paged. closeBanner finds it by its tag.
    auto box = std::make_shared<View>(Rect{w - 40, 0, 40, bannerHight});
    box->setBackgroundColor(Color::clear());
    box->setTag(kCloseContainerTag);
    auto close = std::make_shared<Button>(Rect{0, 30, 20, 20});
    close->setCornerRadius(10);
    close->setClipsToBounds(true);
    close->setBackgroundColor(Color::lightGray());
    close->setAlpha(0.8);
    close->setTitle("×");
    close->titleLabel().setFont(Font::system(18));
    close->setAccessibilityLabel("closeBanner");
    std::weak_ptr<RoomClassificationViewController> weak = self();
    close->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto s = weak.lock()) s->closeBanner();
    });
    box->addSubview(close);
    scrollBg->addSubview(box);
}

void RoomClassificationViewController::requestBanner() {
    std::weak_ptr<RoomClassificationViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"DeviceType", 1}, {"DisplayType", 3}}), RequestManage::endpointURL(),
        "190710",
        [weak](const Value& reply) {
            if (auto s = weak.lock()) s->handleBanner(reply);
        },
        [](const Status&) {});
}

void RoomClassificationViewController::handleBanner(const Value& reply) {
    // Rebuilt from nothing, so that the three lists describe this reply alone.
    urlArray.clear();
    picturePages_.clear();
    showUrlArray = Array::make();
    const List rows = reply["Data"].asList();
    const std::size_t n = rows ? rows->count() : 0;
    // This resets scrollBanner, so the null checks further down matter within this same call.
    if (n == 0) closeBanner();
    const double w = Screen::main().size().width;
    for (std::size_t i = 0; i < n; ++i) {
        const Value row = rows->objectAtIndex(i);
        // Rows without a picture are kept here too, so that row index, page position and picture
        // tag agree. If the middle one of three rows has no picture, picturePages_ becomes 0 and
        // 2, and a tap on the last picture still finds row 2.
        showUrlArray->addObject(row);
        const std::string pic = row["PicUrl"].isString() ? row["PicUrl"].string() : "";
        if (pic.empty() || !scrollBanner) continue;
        urlArray.push_back(pic);
        picturePages_.push_back(int(i));
        auto image = std::make_shared<ImageView>(Rect{double(i) * w, 0, w, bannerHight});
        image->setBackgroundColor(Color::clear());
        image->setImageWithURL(pic);
        image->setTag(kPictureTagBase + int(i));
        image->setUserInteractionEnabled(true);
        std::weak_ptr<RoomClassificationViewController> weak = self();
        image->addGestureRecognizer(std::make_shared<TapGesture>([weak](GestureRecognizer& g) {
            auto s = weak.lock();
            auto v = g.view();
            if (s && v && g.state() == GestureState::Ended) s->showBanner(v->tag());
        }));
        scrollBanner->addSubview(image);
        curPageIndex = 0;
    }
    if (scrollBanner) scrollBanner->setContentSize({double(n) * w, 80});
    // A second reply would otherwise leave two timers turning the same banner.
    if (timer) timer->invalidate();
    std::weak_ptr<RoomClassificationViewController> weak = self();
    timer = Timer::scheduledTimer(secondsF(5), true, [weak] {
        if (auto s = weak.lock()) s->changeImage();
    });
}

void RoomClassificationViewController::changeImage() {
    if (!scrollBanner) return;
    // The turning walks the pages that have a picture and then runs back to the first.
    ++curPageIndex;
    // curPageIndex counts entries of picturePages_, not pages. With pages 0 and 2, index 1 scrolls
    // to x 640 at a width of 320, and the next turn goes back to 0.
    if (curPageIndex >= int(picturePages_.size())) curPageIndex = 0;
    const double w = Screen::main().size().width;
    // An empty list must not be indexed; the banner then stays at its first page.
    const double x = picturePages_.empty() ? 0 : picturePages_[std::size_t(curPageIndex)] * w;
    scrollBanner->scrollRectToVisible({x, 0, w, bannerHight}, true);
}

// Takes the row back out of the picture's tag and ignores a tag outside the current rows. A
// missing link or one that is not text becomes an empty string, which isWebAddress refuses.
void RoomClassificationViewController::showBanner(int tag) {
    const int row = tag - kPictureTagBase;
    if (row < 0 || std::size_t(row) >= showUrlArray->count()) return;
    const Value link = showUrlArray->objectAtIndex(std::size_t(row))["LinkUrl"];
    const std::string url = link.isString() ? link.string() : "";
    // Only web addresses from the service are handed to the system.
    if (isWebAddress(url)) SystemURLOpener::openURL(url);
}

void RoomClassificationViewController::closeBanner() {
    // A repeated call stops here, so the frame below is shifted only once per banner.
    if (!scrollBanner) return;
    scrollBanner->removeFromSuperview();
    scrollBanner.reset();
    if (auto box = scrollBg->viewWithTag(kCloseContainerTag)) box->removeFromSuperview();
    Rect f = scrollBg->frame();
    // Moves the scroll view up by the banner's height and makes it taller by the same amount, so
    // its bottom edge stays put. The buttons keep their positions inside it: the first row, at y
    // 85 in the content, now appears at 5.
    scrollBg->setFrame({f.x(), f.y() - bannerHight, f.width(), f.height() + bannerHight});
}

void RoomClassificationViewController::tabButton(Button* sender) {
    if (!sender) return;
    int mode = sender->tag() - kButtonTagBase;
    // Two buttons differ in order from the list kinds: button 1, the rooms on air, opens kind 4,
    // and button 4, the followed rooms, opens kind 1. The other buttons use their index as it is.
    // The else keeps the second test from undoing the first swap.
    if (mode == 1) {
        mode = 4;
    } else if (mode == 4) {
        mode = 1;
    }
    auto page = std::make_shared<PlayListViewController>();
    page->setHidesBottomBarWhenPushed(true);
    // Set before the push, because the pushed page may load its view and read the kind straight
    // away.
    page->typeList = mode;
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void RoomClassificationViewController::scrollViewDidEndDecelerating(ScrollView&) {
    // A banner moved by hand stays where it came to rest; the automatic turning goes on
    // from its own page.
}
