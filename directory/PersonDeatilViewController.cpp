/*
 * Builds one analyst's page from a person dictionary that must be set before the view loads.
 * Loading lays out the header, reads the name, id and picture, and goes on to the three lists and
 * the follow button only when there is an id. The follow button's title doubles as the follow
 * state: likeAna chooses its request by it, and privateMessage refuses while it says not followed.
 * The navigation bar is hidden while the page shows and brought back when it leaves.
 */
#include "directory/PersonDeatilViewController.h"

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/ui/Pages.h"
#include "core/ui/TalkScreen.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "directory/ForeCastTableView.h"
#include "directory/ForecastText.h"
#include "directory/PersonMessageTableView.h"
#include "directory/PlayingTableView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

constexpr const char* kPersonFollowed = "已关注";
constexpr const char* kPersonFollow = "关注";

// The value of the first key whose text is not empty.
std::string firstNonEmpty(const Dict& d, const char* first, const char* second) {
    if (!d) return {};
    // An empty first text gives way to the second key: "" under the first and "A" under the second
    // yields "A", where firstPresent would yield the empty text.
    std::string v = textOfValue(d->objectForKey(first));
    return v.empty() ? textOfValue(d->objectForKey(second)) : v;
}

// The value of the first key present (an empty text included).
std::string firstPresent(const Dict& d, const char* first, const char* second) {
    if (!d) return {};
    return textOfValue(d->objectForKey(d->hasKey(first) ? first : second));
}

}  // namespace

PersonDeatilViewController::PersonDeatilViewController() = default;

std::shared_ptr<PersonDeatilViewController> PersonDeatilViewController::self() {
    // Needs a shared_ptr to own the page already, so it cannot be used in the constructor.
    return std::dynamic_pointer_cast<PersonDeatilViewController>(shared_from_this());
}

std::string PersonDeatilViewController::analystIdOf(const Dict& person) {
    if (!person) return "0";
    // Zero counts as missing: OwnerId 0, AnalystId 42 and UId 7 give "42".
    for (const char* key : {"OwnerId", "AnalystId", "UId"}) {
        const int64_t id = person->integerForKey(key);
        if (id != 0) return std::to_string(id);
    }
    return std::to_string(person->integerForKey("Id"));
}

void PersonDeatilViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::rgb(235, 240, 245));
    // Comes first, since the lines below fill the label and the picture view it creates.
    buildHeader();
    setNavigationBarHidden(true);
    userNameLabel->setText(firstNonEmpty(personDict_, "AnalystNickName", "NickName"));
    // Set before buildPages, which copies the id into each list.
    intoAnaId_ = analystIdOf(personDict_);
    intoAnaHead_ = firstNonEmpty(personDict_, "AnalystHeadImg", "HeadImg");
    userHeadImageView->setImageWithURL(intoAnaHead_, Image::named("touxiang"));
    if (intoAnaId_ == "0") {
        // No analyst to show: the header alone, and nothing is asked of the service.
        likePersonButton->setHidden(true);
        privateBtn->setHidden(true);
        return;
    }
    buildPages();
    initLikeView();
}

void PersonDeatilViewController::buildHeader() {
    const double w = Screen::main().size().width;
    bgImage = std::make_shared<ImageView>(Rect{0, 0, w, kHeaderHeight});
    bgImage->setImage(Image::named("person_header_bg"));
    view()->addSubview(bgImage);

    backButton = std::make_shared<Button>(Rect{10, 26, 33, 32});
    backButton->setBackgroundImage("btn_back_normal.png");
    backButton->setBackgroundImage("btn_back_pressed.png", ControlStateHighlighted);
    backButton->setAccessibilityLabel("back");
    // A raw pointer, as a shared one would make the page and its own button keep each other alive.
    PersonDeatilViewController* raw = this;
    backButton->addAction(
        ControlEventTouchUpInside, [raw](Control&) { raw->back(); }, this);
    view()->addSubview(backButton);

    // Straddles the background's lower edge: top at 150 - 45 = 105, bottom at 195. A radius of
    // half the side makes it round.
    userHeadImageView = std::make_shared<ImageView>(Rect{15, kHeaderHeight - 45, 90, 90});
    userHeadImageView->setCornerRadius(45);
    userHeadImageView->setClipsToBounds(true);
    userHeadImageView->setBorderColor(Color::white());
    userHeadImageView->setBorderWidth(2);
    view()->addSubview(userHeadImageView);

    userNameLabel = std::make_shared<Label>(Rect{115, kHeaderHeight + 4, w - 125, 22});
    userNameLabel->setFont(Font::boldSystem(17));
    userNameLabel->setTextColor(Color::black());
    userNameLabel->setBackgroundColor(Color::clear());
    view()->addSubview(userNameLabel);

    // Gets no action here; initLikeView adds it once the analyst is known.
    likePersonButton = std::make_shared<Button>(Rect{115, kHeaderHeight + 30, 70, 26});
    likePersonButton->setTitle(kPersonFollow);
    likePersonButton->setBackgroundColor(Color::rgb(252, 13, 27));
    likePersonButton->setTitleColor(Color::white());
    privateBtn = std::make_shared<Button>(Rect{195, kHeaderHeight + 30, 70, 26});
    privateBtn->setTitle("私信");
    privateBtn->setBackgroundColor(Color::white());
    privateBtn->setTitleColor(Color::rgb(252, 13, 27));
    privateBtn->setBorderColor(Color::rgb(252, 13, 27));
    privateBtn->setBorderWidth(1);
    for (auto& b : {likePersonButton, privateBtn}) {
        b->titleLabel().setFont(Font::system(14));
        b->setCornerRadius(4);
        b->setClipsToBounds(true);
        view()->addSubview(b);
    }
    privateBtn->addAction(
        ControlEventTouchUpInside, [raw](Control&) { raw->privateMessage(); }, this);
}

void PersonDeatilViewController::buildPages() {
    const Size screen = Screen::main().size();
    const double w = screen.width;
    // On a rebuild the old pieces must leave the view first, since replacing tabs_ alone would not
    // take them out of it.
    if (tabs_) tabs_->removeFromSuperviews();
    // With the background ending at 150, the tabs start at 210, the indicator at 250 and the area
    // at 254, from where it runs to the screen's bottom.
    const double tabY = bgImage->frame().maxY() + kTabsBelowHeader;
    const double indicatorY = tabY + kTabHeight;
    const double areaY = indicatorY + PageTabs::kIndicatorHeight;
    const double areaH = screen.height - areaY;
    tabs_ = std::make_unique<PageTabs>(std::vector<std::string>{"直播", "预测", "简介"}, tabY,
                                       kTabHeight, indicatorY, Rect{0, areaY, w, areaH});
    tabs_->area()->bounces = true;
    // Brings the end of a swipe to scrollViewDidEndDecelerating, which hands it on to the tabs.
    tabs_->area()->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    tabs_->addTo(*view());
    auto& area = *tabs_->area();

    playNow = std::make_shared<PlayingTableView>(Rect{0, 0, w, areaH});
    playNow->anaId = intoAnaId_;
    playNow->typeList = 6;
    playNow->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    playNow->setFirstLoad(true);
    area.addSubview(playNow);

    // The x position decides the tab: w puts this list on page 1, and w * 2 puts the next one on
    // page 2.
    foreCast = std::make_shared<ForeCastTableView>(Rect{w, 0, w, areaH});
    foreCast->anaForecast = intoAnaId_;
    foreCast->status = 1;
    foreCast->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    foreCast->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
    foreCast->setFirstLoad(true);
    area.addSubview(foreCast);

    personMessage =
        std::make_shared<PersonMessageTableView>(Rect{w * 2, 0, w, screen.height - 195});
    personMessage->UId = intoAnaId_;
    personMessage->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    area.addSubview(personMessage);
    // Asked for at once, after the id is set; the other two lists are marked with setFirstLoad
    // instead.
    personMessage->sentRequest();
}

void PersonDeatilViewController::initLikeView() {
    islike_ = false;
    // Without a list of likes the analyst counts as not followed. Ids are compared as text, so the
    // number 42 matches "42".
    if (List likes = CommonObject::sharedInstance()->getMyLikeArrayWihtUser()) {
        for (const auto& v : *likes) {
            if (std::to_string(v.integerValue()) == intoAnaId_) islike_ = true;
        }
    }
    PersonDeatilViewController* raw = this;
    // Drops this page's earlier action, so that a repeated call does not make one tap send two
    // requests.
    likePersonButton->removeTarget(this);
    likePersonButton->addAction(
        ControlEventTouchUpInside, [raw](Control&) { raw->likeAna(); }, this);
    likePersonButton->setTitle(islike_ ? kPersonFollowed : kPersonFollow);
}

void PersonDeatilViewController::likeAna() {
    auto& defaults = UserDefaults::standardUserDefaults();
    // Without a stored user id the login page opens and this tap sends no request.
    if (!defaults.hasKey("UserId")) {
        auto nav = std::make_shared<XXNavigationController>(Pages::make("LoginViewViewController"));
        presentViewController(nav, true);
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    // Read once at the tap and captured, so the reply switches the title according to the request
    // that was sent.
    const bool following = likePersonButton->titleForState(ControlStateNormal) == kPersonFollowed;
    auto params = Dictionary::make(
        {{"OwnerId", defaults.stringForKey("UserId")}, {"AttentionId", intoAnaId_}});
    // A reply that arrives after the page is gone is dropped. The block that hides the loading
    // sign does not depend on the page.
    std::weak_ptr<PersonDeatilViewController> weak = self();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), following ? "150095" : "150075",
        [weak, following](const Value& reply) {
            auto page = weak.lock();
            if (!page) return;
            // The button follows the service: only an accepted request changes it.
            if (reply["Code"].intValue() != 0) {
                std::string des = textOfValue(reply["Des"]);
                WDAlert::showAlertWithMessage(des.empty() ? "操作失败" : des, kToastSeconds);
                return;
            }
            page->likePersonButton->setTitle(following ? kPersonFollow : kPersonFollowed);
            // initLikeView takes its state from this shared object, so pages opened later depend
            // on the reload.
            CommonObject::sharedInstance()->reloadLike();
        },
        nullptr, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void PersonDeatilViewController::privateMessage() {
    // Goes by the title, which likeAna changes only after the service accepts.
    if (likePersonButton->titleForState(ControlStateNormal) == kPersonFollow) {
        WDAlert::showAlertWithMessage("关注后才能发私信", 1);
        return;
    }
    auto nav = navigationController();
    if (!nav) return;
    setNavigationBarHidden(false);
    auto talk = Pages::make("TalkViewController");
    // The chat gets its analyst before it is pushed; a page that is no TalkScreen is pushed as it
    // is.
    if (auto chat = std::dynamic_pointer_cast<TalkScreen>(talk)) {
        chat->setTalkAnaId(intoAnaId_);
        chat->setAnaHeadImage(firstPresent(personDict_, "AnalystHeadImg", "HeadImg"));
        chat->setAnaHeadNickName(firstPresent(personDict_, "AnalystNickName", "NickName"));
        chat->setRoomId("");
    }
    talk->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(talk, true);
}

void PersonDeatilViewController::back() {
    // Done before the pop, while the page can still reach its navigation controller.
    setNavigationBarHidden(false);
    if (auto nav = navigationController()) nav->popViewController(true);
}

void PersonDeatilViewController::switchTableViewAction(int index) {
    // There are no tabs when the page has no analyst.
    if (tabs_) tabs_->switchTo(index);
}

void PersonDeatilViewController::scrollViewDidEndDecelerating(ScrollView& sv) {
    // Compares addresses, so another scroll view reporting here does not move the tabs.
    if (tabs_ && &sv == tabs_->area().get()) tabs_->pageDidSettle();
}

void PersonDeatilViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Needed at each appearance, because viewWillDisappear shows the bar again, for example when
    // the chat opens.
    setNavigationBarHidden(true);
}

void PersonDeatilViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    setNavigationBarHidden(false);
}

void PersonDeatilViewController::setNavigationBarHidden(bool hidden) {
    if (auto nav = navigationController()) nav->setNavigationBarHidden(hidden, false);
}
