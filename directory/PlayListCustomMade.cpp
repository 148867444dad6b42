/*
 * Builds the page once in viewDidLoad and fills its card strip from a request. requestList
 * replaces dataList and then calls initPlayList, which makes one card for each row and writes the
 * row's index into the tags of the card and its notice button. A tap turns the tag back into an
 * index into dataList, so list and cards have to change together. The start-up chain runs apart
 * from this, at load when there is a network and again on each getUserHost notification.
 */
#include "directory/PlayListCustomMade.h"

#include "core/net/RequestManage.h"
#include "core/ui/AppShell.h"
#include "core/ui/Pages.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "directory/NoticePopup.h"
#include "directory/RoomEntry.h"
#include "directory/cellAsset.h"
#include "platform/kits/WebView.h"
#include "platform/render/Image.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// The point is the middle of a 10 by 10 button. The tag is what tells scrollList which way to go.
std::shared_ptr<Button> customArrow(Point center, const char* normal, const char* pressed,
                                    int tag) {
    auto b = std::make_shared<Button>(Rect(center.x - 5, center.y - 5, 10, 10));
    b->setImage(normal);
    b->setImage(pressed, ControlStateSelected);
    b->setTag(tag);
    return b;
}

}  // namespace

PlayListCustomMade::~PlayListCustomMade() {
    // The id stays 0 until viewDidLoad registers the observer, so a page whose view was never
    // loaded has nothing to remove.
    if (hostObserver_) NotificationCenter::defaultCenter().removeObserver(hostObserver_);
}

std::shared_ptr<PlayListCustomMade> PlayListCustomMade::self() {
    // Works only while a shared_ptr owns the page, so it must not be called from the constructor
    // or the destructor.
    return std::static_pointer_cast<PlayListCustomMade>(shared_from_this());
}

void PlayListCustomMade::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("直播");
    automaticallyAdjustsScrollViewInsets = false;
    // The closures below are stored by the notification centre and by the page's own views; a
    // strong pointer in them would keep the page alive.
    std::weak_ptr<PlayListCustomMade> weak = self();
    hostObserver_ = NotificationCenter::defaultCenter().addObserver(Notifications::getUserHost,
                                                                    [weak](const Notification&) {
                                                                        if (auto s = weak.lock())
                                                                            s->getUserHost();
                                                                    });
    // Only the start-up work depends on the network. The views are built either way, and the list
    // is asked for at the next appearance.
    if (Utils::netWorkAvailable()) {
        getUserHost();
        if (auto app = AppShell::shared()) app->checkVision(2);
    } else {
        WDAlert::showAlertWithMessage("网络不给力，请稍候再试！", 5);
    }
    const Size s = Screen::main().size();
    // A is the height all parts of the page are derived from. scrollList computes it again with
    // the same 113, so the two must be changed together.
    const double W = s.width, A = s.height - 113;
    auto bg = std::make_shared<ImageView>(Rect(0, 0, W, A));
    bg->setImage("home_live_bg");
    view()->addSubview(bg);
    scrollBg = std::make_shared<ScrollView>(Rect(0, 0, W, A));
    scrollBg->setBackgroundColor(Color::clear());
    // One point more than the visible height, so the page can be dragged although everything fits.
    scrollBg->setContentSize({W, A + 1});
    view()->addSubview(scrollBg);

    auto upper = std::make_shared<View>(Rect(0, 0, W, A / 2));
    upper->setBackgroundColor(Color::clear());
    scrollBg->addSubview(upper);
    // A / 4 is the middle of the upper half. The arrows fill the 10-point margins that the strip
    // below leaves on both sides.
    leftArrow = customArrow({5, A / 4}, "leftsliding_normal", "leftsliding_press", kLeftArrowTag);
    rightArrow =
        customArrow({W - 5, A / 4}, "rightsliding_normal", "rightsliding_press", kRightArrowTag);
    for (const auto& arrow : {leftArrow, rightArrow}) {
        arrow->addTarget(self(), &PlayListCustomMade::scrollList, ControlEventTouchUpInside);
        upper->addSubview(arrow);
    }
    listScrollView = std::make_shared<ScrollView>(Rect(10, 0, W - 20, A / 2));
    listScrollView->setBackgroundColor(Color::clear());
    listScrollView->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    upper->addSubview(listScrollView);

    auto lower = std::make_shared<View>(Rect(0, A / 2, W, A / 2));
    lower->setBackgroundColor(Color::clear());
    scrollBg->addSubview(lower);
    auto account = std::make_shared<Button>(Rect(40, A / 4 - 50, W - 80, 50));
    account->setTitle("官方开户平台");
    account->setTitleColor(Color::white());
    account->setBackgroundColor(Color::rgb(206, 22, 40));
    account->setCornerRadius(5);
    account->setClipsToBounds(true);
    account->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->intoLoginPage();
    });
    lower->addSubview(account);
    auto bar = std::make_shared<View>(Rect(0, A / 2 - 60, W, 60));
    bar->setBackgroundColor(Color::black().withAlpha(0.4));
    lower->addSubview(bar);
    auto icon = Image::named("phone_icon");
    // Without the picture the size is zero: the button vanishes and the labels start at x 40.
    const Size is = icon ? icon->size() : Size{0, 0};
    auto phone = std::make_shared<Button>(Rect(20, 30 - is.height / 2, is.width, is.height));
    phone->setImage(icon);
    phone->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto p = weak.lock()) p->callPhone();
    });
    bar->addSubview(phone);
    auto hotlineTitle = std::make_shared<Label>(Rect(is.width + 40, 5, W - is.width - 60, 25));
    hotlineTitle->setText("咨询热线:");
    hotlineTitle->setTextColor(Color::white());
    hotlineTitle->setFont(Font::boldSystem(20));
    // A label ignores touches by default, so the tap recognizer would not fire without this.
    hotlineTitle->setUserInteractionEnabled(true);
    hotlineTitle->addGestureRecognizer(std::make_shared<TapGesture>([weak](GestureRecognizer& g) {
        auto p = weak.lock();
        if (p && g.state() == GestureState::Ended) p->callPhone();
    }));
    bar->addSubview(hotlineTitle);
    auto number = std::make_shared<Label>(Rect(is.width + 40, 30, W - is.width - 60, 25));
    // The text is read once, here; a hotline must be set before the view loads to be seen, while
    // callPhone reads it at each tap.
    number->setText(hotline);
    number->setTextColor(Color::red());
    number->setFont(Font::boldSystem(20));
    bar->addSubview(number);
}

void PlayListCustomMade::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    requestList();
}

void PlayListCustomMade::getUserHost() {
    // The chain is made on first use and kept, so a repeated notification runs the same object
    // again.
    if (!chain_) chain_ = InitDataClass::create();
    chain_->getUserHost();
}

// One page of up to 50 rooms is requested and no further one. A failure changes nothing: the cards
// of the last reply stay and remain usable.
void PlayListCustomMade::requestList() {
    std::weak_ptr<PlayListCustomMade> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"PageSize", 50}, {"PageIndex", 1}, {"OrganId", 0}, {"KeyQuery", ""}}),
        RequestManage::endpointURL(), "111001",
        [weak](const Value& reply) {
            auto s = weak.lock();
            if (!s) return;
            // A new array, filled and turned into cards within this one callback, so no tap can
            // come between and meet tags that belong to the old list.
            s->dataList = Array::make();
            if (const List rows = reply["Data"].asList())
                for (const auto& row : *rows) s->dataList->addObject(row);
            // An empty reply clears the old cards too: none may stand for a room no longer listed.
            s->initPlayList();
        },
        [](const Status&) {});
}

void PlayListCustomMade::initPlayList() {
    // Loops over a copy, because removing a view changes the list of subviews.
    for (const auto& v : std::vector<std::shared_ptr<View>>(listScrollView->subviews()))
        v->removeFromSuperview();
    const std::size_t n = dataList->count();
    const double h = listScrollView->frame().height(), w = h - 30;
    const double stripW = listScrollView->frame().width();
    // Cards are 30 narrower than they are high, with gaps of 10, and are centred when they do not
    // fill the strip. On a 320 by 568 screen h is 227.5, w 197.5 and the strip 300: one card gives
    // T = 197.5 and m = 51.25, two give T = 405 and m = 0. With no rows T is -10, but the loop
    // does not run and the content width is 0.
    const double T = double(n) * w + 10 * (double(n) - 1);
    const double m = T < stripW ? (stripW - T) / 2 : 0;
    std::weak_ptr<PlayListCustomMade> weak = self();
    for (std::size_t i = 0; i < n; ++i) {
        auto card = std::make_shared<cellAsset>(Rect(m + (w + 10) * double(i), 0, w, h));
        // The index into dataList is carried in the tag: the third card has 1630 and its notice
        // button 102.
        card->setTag(kCardTagBase + int(i));
        card->setUserInteractionEnabled(true);
        card->addGestureRecognizer(std::make_shared<TapGesture>([weak](GestureRecognizer& g) {
            auto p = weak.lock();
            auto v = g.view();
            if (p && v && g.state() == GestureState::Ended) p->intoRoom(v->tag());
        }));
        card->setRoom(dataList->objectAtIndex(i).asDict());
        card->noticBtn->setTag(kNoticeTagBase + int(i));
        card->noticBtn->addTarget(self(), &PlayListCustomMade::showNotic,
                                  ControlEventTouchUpInside);
        listScrollView->addSubview(card);
    }
    listScrollView->setContentSize({(w + 10) * double(n), h});
}

void PlayListCustomMade::scrollList(Button* sender) {
    if (!sender) return;
    const double A = Screen::main().size().height - 113;
    // Exactly one card and its gap: the card width is A / 2 - 30 and the gap 10. On a
    // 568-point-high screen that is 207.5.
    const double step = A / 2 - 20;
    const double x = listScrollView->contentOffset().x;
    const Size size = listScrollView->frame().size;
    const double content = listScrollView->contentSize().width;
    if (sender->tag() == kLeftArrowTag) {
        if (x <= 0) return;
        // Stops at the left edge: from 115 a step of 207.5 would end at -92.5, so the target is 0.
        const double to = x - step > 0 ? x - step : 0;
        listScrollView->scrollRectToVisible({to, 0, size.width, size.height}, true);
    } else if (sender->tag() == kRightArrowTag) {
        // Nothing is left to show once the right edge of the strip reaches the end of the content.
        if (x + size.width >= content) return;
        const double to = x + step > content ? content : x + step;
        listScrollView->scrollRectToVisible({to, 0, size.width, size.height}, true);
    }
}

void PlayListCustomMade::showNotic(Button* sender) {
    if (!sender) return;
    const int i = sender->tag() - kNoticeTagBase;
    // The negative case is tested first, since the cast would turn it into a huge index.
    if (i < 0 || std::size_t(i) >= dataList->count()) return;
    NoticePopup::show(*view(), dataList->objectAtIndex(std::size_t(i))["noticeCon"].description());
}

void PlayListCustomMade::intoRoom(int cardTag) {
    const int i = cardTag - kCardTagBase;
    if (i < 0 || std::size_t(i) >= dataList->count()) return;
    const Dict row = dataList->objectAtIndex(std::size_t(i)).asDict();
    // A row that is not a dictionary has a card but cannot be entered.
    if (!row) return;
    // Zero means that the room opens at once; another value goes through RoomEntry::enter.
    if (row->intForKey("isOpenPassword") == 0) {
        goinRoom(row);
    } else {
        RoomEntry::enter(*view(), row);
    }
}

void PlayListCustomMade::goinRoom(const Dict& row) {
    if (!row) return;
    // The room gets a mutable copy of its own, so keys set there do not alter the row in dataList.
    // look holds on to the opened page.
    look = RoomEntry::open(*view(), row->mutableCopy());
}

void PlayListCustomMade::intoLoginPage() {
    auto form = Pages::make("TavrinLoginViewController");
    // The form is presented over the page in a navigation controller of its own, not pushed onto
    // the current stack.
    presentViewController(std::make_shared<XXNavigationController>(form), true);
}

void PlayListCustomMade::callPhone() {
    // Nothing to dial without a number.
    if (hotline.empty()) return;
    // The web view has no size and shows nothing; it serves only to load the tel: address, which
    // starts the call.
    auto web = std::make_shared<WebView>(Rect());
    view()->addSubview(web);
    web->loadRequest("tel:" + hotline);
}
