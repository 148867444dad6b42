/*
 * Runs three screens, chosen by `typeList`: the home page with category tabs over a paged row of
 * room lists (2), favourites and recent rooms (1) and search results (7). At home,
 * startNetworkWork() leads to requestKinds(), which brings the stored categories up to date, and
 * reloadTitles() rebuilds tabs and lists from that store. Tabs and lists are joined by tags: a
 * tab's tag plus 382 is its list's tag. `lastButtonTag` names the current tab; the sort choice and
 * the on-air filter are copied into a list just before it is asked to load.
 */
#include "directory/HomePlayViewController.h"

#include <algorithm>
#include <set>

#include "core/net/InitDataClass.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "core/ui/AppShell.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "directory/SelectedShowKinds.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// These are values of `typeList`. It is also handed on to the lists, so a change here reaches
// their requests too.
constexpr int kRootMode = 2;
constexpr int kCollectMode = 1;
constexpr int kSearchMode = 7;
constexpr double kStripHeight = 44;
constexpr const char* kNoNetwork = "网络不给力，请稍候再试！";
constexpr double kNoNetworkSeconds = 5;
// The position in this array is the sort index; lists get it plus one as `flag`, so the second
// title is sent as 2. Reordering the titles changes what they ask for.
const char* const kSortTitles[4] = {"综合排行", "按收藏最多排行", "按收听人数排行",
                                    "按直播总时长排序"};

double screenWidth() {
    return Screen::main().bounds().width();
}
double screenHeight() {
    return Screen::main().bounds().height();
}

}  // namespace

HomePlayViewController::~HomePlayViewController() = default;

// Works only while a shared pointer owns the controller, so it must not be called from a
// constructor.
std::shared_ptr<HomePlayViewController> HomePlayViewController::self() {
    return std::static_pointer_cast<HomePlayViewController>(shared_from_this());
}

// Gives null before the lists are built and for a tag that no list has. Callers rely on this to do
// nothing, and showCategory() to find the end of the row.
std::shared_ptr<RoomListTableView> HomePlayViewController::listWithTag(int tag) const {
    if (!scrollView_) return nullptr;
    return std::dynamic_pointer_cast<RoomListTableView>(scrollView_->viewWithTag(tag));
}

// --- Lifecycle ---

void HomePlayViewController::viewDidLoad() {
    // `typeList` and, for a search, `keyString` have to be set before the view loads, since they
    // are read here to decide what is built.
    ViewController::viewDidLoad();
    automaticallyAdjustsScrollViewInsets = false;
    isShowPlaying = false;
    sortSelectIndex = 0;

    if (typeList == kRootMode) {
        initNavButtons();
        initTitleViewSearch();
        // The home page builds no lists here; they come with the categories, once the request has
        // ended in a reply or a failure.
        startNetworkWork();
    } else if (typeList == kCollectMode || typeList == kSearchMode) {
        auto back = std::make_shared<Button>(Rect{0, 0, 33, 32});
        back->setImage("btn_back_normal");
        back->setImage("btn_back_pressed", ControlStateHighlighted);
        back->setAccessibilityLabel("返回");
        back->addTarget(self(), &HomePlayViewController::backAction, ControlEventTouchUpInside);
        navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(back);
        if (typeList == kSearchMode) initTitleViewSearch();
    }

    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
    view()->setBackgroundColor(Color::rgb(235, 240, 245));

    const double w = screenWidth();
    if (typeList == kCollectMode) {
        setTitle("我的收藏");
        segment_ = std::make_shared<SegmentedControl>(
            Rect{10, 5, w - 20, 34}, std::vector<std::string>{"我的收藏", "最近收听"});
        segment_->setSelectedSegmentIndex(0);
        segment_->tintColor = Color::rgb(252, 13, 27);
        segment_->setBackgroundColor(Color::clear());
        segment_->addTarget(self(), &HomePlayViewController::segmentAction,
                            ControlEventValueChanged);
        view()->addSubview(segment_);
        // The control is 34 high with 5 above and below, so the list starts at 44, and its height
        // is cut by the same amount.
        const double top = 5 + 34 + 5;
        playRondTableView =
            std::make_shared<RoomListTableView>(Rect{0, top, w, screenHeight() - 64 - top});
        playRondTableView->typeList = 1;
        // Flag 2 belongs to the first segment, selected above; segmentAction() keeps the two in
        // step by adding 2 to the segment index.
        playRondTableView->flag = 2;
        initTableView(playRondTableView);
    } else if (typeList == kSearchMode) {
        if (searchField_) searchField_->setText(keyString);
        playRondTableView = std::make_shared<RoomListTableView>(Rect{0, 0, w, screenHeight() - 64});
        playRondTableView->typeList = kSearchMode;
        playRondTableView->flag = 0;
        // The key is in place before initTableView() puts the list on the page, so that its first
        // request can already carry it.
        playRondTableView->searchKey = keyString;
        initTableView(playRondTableView);
    }
}

void HomePlayViewController::initTableView(const std::shared_ptr<RoomListTableView>& list) {
    list->setFirstLoad(true);
    view()->addSubview(list);
    list->setTimeKey("playRondTableViewTime");
    // The blocks work on the table they are given and capture nothing, so the list does not hold
    // itself or the page alive through them.
    list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
}

void HomePlayViewController::startNetworkWork() {
    // Without network nothing is marked as started, so a later appearance of the page runs the
    // whole start again.
    if (!Utils::netWorkAvailable()) {
        WDAlert::showAlertWithMessage(kNoNetwork, kNoNetworkSeconds);
        return;
    }
    // This part runs once, however often the start is retried; otherwise each retry would add
    // another observer and one notice would send several requests.
    if (!started_) {
        started_ = true;
        auto chain = InitDataClass::create();
        // The chain lives on as the observer of "getUserHost". That notice follows a cleared
        // settings store (the settings page's cache clearing): the categories shown are gone
        // with it, so they are fetched again, as on a first start, and the strip rebuilt.
        std::weak_ptr<HomePlayViewController> weak = self();
        NotificationCenter::defaultCenter().addObserver(Notifications::getUserHost,
                                                        [chain, weak](const Notification&) {
                                                            chain->getUserHost();
                                                            if (auto me = weak.lock()) {
                                                                me->kindsLoaded_ = false;
                                                                // A categories request already under way is left to
                                                                // finish; a second one would rebuild the strip
                                                                // twice.
                                                                if (!me->kindsInFlight_)
                                                                    me->requestKinds();
                                                            }
                                                        });
        chain->getUserHost();
        if (auto app = AppShell::shared()) app->checkVision(2);
    }
    // Reached on a retry as well: after a failed request just the categories are asked for again,
    // without repeating the steps above.
    if (!kindsLoaded_) requestKinds();
}

void HomePlayViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (typeList == kRootMode) {
        // Without network at load, or after a failed categories request, try again now
        // (the first appearance follows the load, which has just tried).
        if (appearedOnce_ && startPending() && !kindsInFlight_) startNetworkWork();
        appearedOnce_ = true;
        // Coming back to the home page reloads the list of the current tab. Before the categories
        // are in there is no such list, and the call does nothing.
        reloadTableView(lastButtonTag + 382);
    } else {
        // Pushed pages post true when they appear and false when they go. The two must stay
        // paired, or the tab bar would be left in the wrong state for the home page.
        NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                 Value(true));
    }
}

void HomePlayViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    if (typeList != kRootMode) {
        NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                 Value(false));
    }
    if (searchField_) searchField_->resignFirstResponder();
}

// --- Category tabs ---

void HomePlayViewController::requestKinds() {
    // Set before sending and cleared in the reply as well as in the failure. Left set, it would
    // keep viewWillAppear() from ever trying again.
    kindsInFlight_ = true;
    std::weak_ptr<HomePlayViewController> weak = self();
    // Until the first categories are in, the page has nothing to show: the loading
    // indicator shows the wait. Only this request's indicator is hidden when it ends.
    std::weak_ptr<ProgressHUD> loading;
    if (!titleScroll_) {
        auto alert = WDAlert::shareAlert();
        alert->showLodingWithTitle("加载中", view());
        loading = alert->HUD;
    }
    RequestManage::requestWithParams(
        Dictionary::make({{"EditTime", "0"}}), RequestManage::endpointURL(), "50534",
        [weak](const Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->kindsInFlight_ = false;
            // Another code leaves `kindsLoaded_` false, so the next appearance asks again;
            // meanwhile the strip is built from what is stored.
            if (reply["Code"].intValue() == 0) {
                me->kindsLoaded_ = true;
                // Categories in reply order, each id once.
                auto kinds = Array::make();
                // A vector keeps the reply's order, which a set would lose: ids 3, 5, 3 are stored
                // as 3, 5. The first name given for an id wins.
                std::vector<int64_t> ids;
                if (List rows = reply["Data"].asList()) {
                    for (const auto& row : *rows) {
                        const int64_t id = row["CategoryId"].integerValue();
                        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
                        ids.push_back(id);
                        kinds->addObject(Dictionary::make({{"CategoryId", row["CategoryId"]},
                                                           {"CategoryName", row["CategoryName"]}}));
                    }
                }
                if (!SaveRoom::saveNewAllKind(kinds, kKindsFile)) {
                    platform::log("room categories: could not store " + std::string(kKindsFile));
                }
                // The shown ids are brought in line with the reply. With 1, 2 stored and 2, 3
                // replied, 3 is added, 1 is deleted and 2 is left untouched. A reply with code 0
                // but no rows deletes the stored ids, leaving "推荐" alone.
                List snapshot = SaveZixuan::readZixuanSaveKey(kShowRoomKind);
                std::vector<int64_t> stored;
                for (const auto& v : *snapshot) stored.push_back(v.integerValue());
                for (const auto& kind : *kinds) {
                    const int64_t id = kind["CategoryId"].integerValue();
                    if (std::find(stored.begin(), stored.end(), id) == stored.end()) {
                        SaveZixuan::addZixuan(kind["CategoryId"], kShowRoomKind);
                    }
                }
                for (const auto& v : *snapshot) {
                    if (std::find(ids.begin(), ids.end(), v.integerValue()) == ids.end()) {
                        SaveZixuan::deleteZixuan(v, kShowRoomKind);
                    }
                }
            }
            // Runs for a refused request too, so the page gets its strip and lists whatever the
            // code was.
            me->reloadTitles();
        },
        [weak](const Status&) {
            auto me = weak.lock();
            if (!me) return;
            me->kindsInFlight_ = false;
            WDAlert::showAlertWithMessage(kNoNetwork, kNoNetworkSeconds);
            // The stored categories (or "推荐" alone), each list showing it is empty.
            me->reloadTitles();
        },
        [loading] {
            auto alert = WDAlert::shareAlert();
            // The alert is shared: if another caller has put up its own indicator since, that one
            // stays. When the strip was already there, `loading` is empty and nothing is hidden.
            if (auto hud = loading.lock(); hud && alert->HUD == hud) alert->hiddenHUD();
        });
}

// Builds titles and codes side by side, so that index i means the same category in both; tabs and
// lists are later matched by that index alone. "推荐" takes index 0.
void HomePlayViewController::reloadTitles() {
    auto titles = Array::make();
    titles->addObject(Dictionary::make({{"code", "999999"}, {"name", "推荐"}}));
    std::vector<int64_t> codes{RoomListTableView::kRecommended};
    List kinds = SaveRoom::getNewKindNames(kKindsFile);
    List shown = SaveZixuan::readZixuanSaveKey(kShowRoomKind);
    std::set<int64_t> used;
    // The shown ids decide the order, the stored categories supply the names, and an id without a
    // stored category is left out. Shown 5, 3, 5, 9 with names for 3 and 5 gives "推荐", 5, 3.
    for (const auto& id : *shown) {
        const int64_t n = id.integerValue();
        if (!kinds || used.count(n)) continue;  // a category shows once
        for (const auto& kind : *kinds) {
            if (kind["CategoryId"].integerValue() != n) continue;
            used.insert(n);
            titles->addObject(Dictionary::make({{"code", id}, {"name", kind["CategoryName"]}}));
            codes.push_back(kind["CategoryId"].integerValue());
            break;
        }
    }
    // The strip is rebuilt first and goes back to its first tab; the new lists then start at
    // offset 0, which matches it.
    initTopTabbarMetal(titles);
    initScrollView(kStripHeight, codes);
}

void HomePlayViewController::initTopTabbarMetal(const List& titles) {
    const double w = screenWidth();
    if (titleScroll_) {
        // A rebuild replaces the strip but keeps the chooser button, which would otherwise pile up
        // with its action at the right edge.
        titleScroll_->removeFromSuperview();
    } else {
        chooserButton_ = std::make_shared<Button>(Rect{w - 44, 0, 44, 44});
        chooserButton_->setBackgroundImage("live_down_normal");
        chooserButton_->setBackgroundImage("live_down_press", ControlStateHighlighted);
        chooserButton_->setAccessibilityLabel("选择分类");
        chooserButton_->addTarget(self(), &HomePlayViewController::setShowKind,
                                  ControlEventTouchUpInside);
        view()->addSubview(chooserButton_);
    }
    titleScroll_ = std::make_shared<ScrollView>(Rect{0, 0, w - 44, kStripHeight});
    titleScroll_->showsHorizontalScrollIndicator = false;
    // Four tabs fill the strip: on a screen 320 wide it is 276, and a tab is 69. Further tabs are
    // reached by scrolling.
    titleWidth = titleScroll_->frame().width() / 4;
    double right = 0;
    for (size_t i = 0; i < titles->count(); ++i) {
        auto b =
            std::make_shared<Button>(Rect{titleWidth * double(i), 0, titleWidth, kStripHeight});
        b->setTitle(titles->objectAtIndex(i)["name"].string());
        b->titleLabel().setFont(Font::boldSystem(14));
        b->setTitleColor(Color::black());
        b->setTitleColor(Color::red(), ControlStateHighlighted);
        b->setTitleColor(Color::red(), ControlStateSelected);
        // Tags run on without gaps from the base. The tab's index is got back by subtraction, and
        // its list is found by adding 382, so the two tag bases must stay that far apart.
        b->setTag(kTabTagBase + int(i));
        b->addTarget(self(), &HomePlayViewController::actionTab, ControlEventTouchUpInside);
        if (i == 0) b->setSelected(true);
        titleScroll_->addSubview(b);
        right = b->frame().maxX();
    }
    // Has to name the tab selected in the loop, as the next tap or swipe uses it to find the tab
    // to deselect.
    lastButtonTag = kTabTagBase;
    // At the first build there is no scroll view yet and the width counts as 0; on a rebuild it is
    // still the old one's.
    const double areaWidth = scrollView_ ? scrollView_->frame().width() : 0;
    titleScroll_->setContentSize({std::max(right, areaWidth), kStripHeight});
    // The bar is 4 high and sits on the lower edge of the 44 high strip, under the first tab.
    redBar_ = std::make_shared<ImageView>(Rect{0, 40, titleWidth, 4});
    redBar_->setBackgroundColor(Color::red());
    titleScroll_->addSubview(redBar_);
    view()->addSubview(titleScroll_);
}

void HomePlayViewController::initScrollView(double y, const std::vector<int64_t>& codes) {
    const double w = screenWidth();
    // The old lists leave the page with their scroll view, so their tags cannot be found in the
    // new one.
    if (scrollView_) scrollView_->removeFromSuperview();
    scrollView_ = std::make_shared<ScrollView>(Rect{0, y, w, screenHeight() - 152});
    scrollView_->setBackgroundColor(Color::clear());
    scrollView_->pagingEnabled = true;
    scrollView_->showsHorizontalScrollIndicator = false;
    // The delegate call at the end of a swipe is what moves the tab selection along with the page.
    scrollView_->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    const double h = scrollView_->frame().height();
    double right = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        // List i lies exactly i screen widths in. Tab taps, swipes and the search methods turn an
        // index into an offset, or back, on that basis.
        auto list = std::make_shared<RoomListTableView>(Rect{double(i) * w, 0, w, h});
        list->typeList = typeList;
        list->marketId = int(codes[i]);
        // The meaning is turned round: 0 in the list stands for rooms on air only, 1 for no such
        // filter.
        list->isPlaying = isShowPlaying ? 0 : 1;
        list->flag = sortSelectIndex + 1;
        list->setTag(kListTagBase + int(i));
        list->setFirstLoad(true);
        list->setTimeKey("playRondTableViewTime");
        list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
        list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
        scrollView_->addSubview(list);
        right = list->frame().maxX();
    }
    scrollView_->setContentSize({std::max(right, w), h});
    view()->addSubview(scrollView_);
    // Categories that come after the page's last layout: the next layout fits the lists
    // above the tab bar (viewDidLayoutSubviews).
    view()->setNeedsLayout();
}

void HomePlayViewController::actionTab(Button* sender) {
    if (!sender) return;
    // Uses the previous tag, so it has to come before `lastButtonTag` is overwritten.
    if (auto last = std::dynamic_pointer_cast<Button>(titleScroll_->viewWithTag(lastButtonTag)))
        last->setSelected(false);
    sender->setSelected(true);
    const int tag = sender->tag();
    // The third tab has index 2 and scrolls to twice the screen width.
    if (scrollView_) scrollView_->setContentOffset({screenWidth() * (tag - kTabTagBase), 0}, true);
    // Set before changeButton(), which takes the red bar's new place from it.
    lastButtonTag = tag;
    changeButton();
    reloadTableView(tag + 382);
}

void HomePlayViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (!scrollView_) return;
    // No deeper than the page: the lists' last rows must not lie under the tab bar.
    Rect f = scrollView_->frame();
    const double h = std::min(screenHeight() - 152, view()->bounds().height() - f.y());
    // Skips a view without usable height yet. An unchanged height ends here too, so that setting
    // frames does not go on causing further layouts.
    if (h <= 0 || h == f.height()) return;
    f.size.height = h;
    scrollView_->setFrame(f);
    // The lists are as high as the scroll view, so they have to shrink or grow with it; the
    // content width, and with it the paging, stays as it was.
    for (const auto& list : scrollView_->subviews()) {
        Rect l = list->frame();
        l.size.height = h;
        list->setFrame(l);
    }
    Size content = scrollView_->contentSize();
    scrollView_->setContentSize({content.width, h});
}

bool HomePlayViewController::showCategory(int64_t code) {
    if (!titleScroll_) return false;
    // Walks the lists by their consecutive tags; the first missing one means that no list has this
    // code. The result is false then, as it is before the strip exists.
    for (int i = 0;; ++i) {
        auto list = listWithTag(kListTagBase + i);
        if (!list) return false;
        if (list->marketId != code) continue;
        auto tab = std::dynamic_pointer_cast<Button>(titleScroll_->viewWithTag(kTabTagBase + i));
        if (!tab) return false;
        // Goes the way of a tap, so selection, red bar, page and reload are handled in one place.
        actionTab(tab.get());
        // A tab outside the strip's view comes into it whole, with its red bar.
        titleScroll_->scrollRectToVisible(tab->frame(), true);
        return true;
    }
}

void HomePlayViewController::changeButton() {
    if (!redBar_) return;
    Rect f = redBar_->frame();
    auto bar = redBar_;
    // With tabs 69 wide, the third tab puts the bar at 138.
    const double x = titleWidth * (lastButtonTag - kTabTagBase);
    Animation::animate(0.3, [&] { bar->setFrame({x, f.y(), f.width(), f.height()}); });
}

void HomePlayViewController::scrollViewDidEndDecelerating(ScrollView& sv) {
    // Ignores other scroll views that report here, and a swipe that ends before there is a strip.
    if (&sv != scrollView_.get() || !titleScroll_) return;
    // Truncation gives the page: an offset of 640 on a screen 320 wide is page 2. Unlike a tap, a
    // swipe sends no request from here, so the list keeps the sort and filter it had.
    const int p = int(sv.contentOffset().x / screenWidth());
    if (auto last = std::dynamic_pointer_cast<Button>(titleScroll_->viewWithTag(lastButtonTag)))
        last->setSelected(false);
    auto b = std::dynamic_pointer_cast<Button>(titleScroll_->viewWithTag(kTabTagBase + p));
    if (!b) return;
    b->setSelected(true);
    lastButtonTag = kTabTagBase + p;
    changeButton();
    const double w = screenWidth();
    const double off = titleScroll_->contentOffset().x;
    double x = b->frame().x();
    // The strip moves only if the tab starts left of the view or beyond three quarters of the
    // screen width. With 320 and offset 0 the limit is 240: the tab at 207 stays put, the one at
    // 276 scrolls. If the strip is 414 long, x is pulled back to 94, so that the wanted area ends
    // with the content.
    if (x > off + w * 3 / 4 || x < off) {
        if (x + w > titleScroll_->contentSize().width) x = titleScroll_->contentSize().width - w;
        titleScroll_->scrollRectToVisible({x, 0, w, titleScroll_->frame().height()}, true);
    }
}

void HomePlayViewController::reloadTableView(int tag) {
    auto list = listWithTag(tag);
    if (!list) return;
    // Filter and sort are copied in just before the request. Lists under other tabs keep their old
    // values until they are reloaded themselves.
    list->isPlaying = isShowPlaying ? 0 : 1;
    list->flag = sortSelectIndex + 1;
    list->sentRequest();
}

// --- Sort menu ---

void HomePlayViewController::sortAction() {
    initPaixuView();
}

void HomePlayViewController::initPaixuView() {
    // The sort button works as a switch: pressed with the menu open, it closes it.
    if (isShowSort) {
        hideSort();
        return;
    }
    isShowSort = true;
    const double w = screenWidth();
    const double a = screenHeight() - 113;
    // The menu starts above the page and slides down to 0. On a screen 568 high, `a` is 455 and
    // the start is -411, which puts the lower edge of its 220 high panel at -191, out of sight.
    auto overlay = std::make_shared<Control>(Rect{0, 44 - a, w, a});
    overlay->setBackgroundColor(Color::clear());
    overlay->setTag(kSortMenuTag);
    view()->addSubview(overlay);

    auto panel = std::make_shared<View>(Rect{0, 0, w, 44 * 5});
    panel->setBackgroundColor(Color::white());
    overlay->addSubview(panel);
    for (int i = 0; i < 4; ++i) {
        auto b = std::make_shared<Button>(Rect{0, 44.0 * i, w, 43});
        // The tag is the sort index itself, and btnSelectAction() takes it over as it stands.
        b->setTag(i);
        b->setTitle(kSortTitles[i]);
        b->setTitle(kSortTitles[i], ControlStateSelected);
        b->titleLabel().setFont(Font::system(15));
        b->contentHorizontalAlignment = ContentHorizontalAlignment::Left;
        // Left-aligned, 10 points in: the platform's button moves its title by the
        // insets, so only the left one is given.
        b->titleEdgeInsets = EdgeInsets{0, 10, 0, 0};
        b->setTitleColor(Color::black());
        b->setTitleColor(Color::red(), ControlStateSelected);
        b->setSelected(i == sortSelectIndex);
        b->addTarget(self(), &HomePlayViewController::btnSelectAction, ControlEventTouchUpInside);
        panel->addSubview(b);
        auto line = std::make_shared<View>(Rect{0, 44.0 * i + 43, w, 1});
        line->setBackgroundColor(Color::rgb(215, 215, 215));
        panel->addSubview(line);
    }
    // The fifth row, below four of 44 each, holds the filter box; the panel's height of five rows
    // counts it in.
    auto row = std::make_shared<View>(Rect{0, 176, w, 44});
    row->setBackgroundColor(Color::rgb(237, 237, 237));
    panel->addSubview(row);
    auto box = std::make_shared<Button>(Rect{0, 0, w, 44});
    box->setTitle("只显示在播");
    box->setTitleColor(Color::black());
    box->setTitleColor(Color::black(), ControlStateDisabled);
    if (lastButtonTag == kTabTagBase) {
        box->setEnabled(false);
        box->setImage("live_check1", ControlStateDisabled);
        box->setImage("live_check1");
    } else {
        box->setImage("live_no_check");
        box->setImage("live_check", ControlStateSelected);
    }
    // The box shows what the list in view shows: a list that has not been reloaded since the
    // box last changed (one reached by a swipe) keeps its own state, and the recommended list
    // shows every room.
    bool onAirOnly = isShowPlaying;
    if (lastButtonTag == kTabTagBase)
        onAirOnly = false;
    else if (auto list = listWithTag(lastButtonTag + 382))
        onAirOnly = list->isPlaying == 0;
    box->setSelected(onAirOnly);
    box->addTarget(self(), &HomePlayViewController::chexSelect, ControlEventTouchUpInside);
    row->addSubview(box);

    Animation::animate(0.5, [&] { overlay->setFrame({0, 0, w, a}); });
}

void HomePlayViewController::hideSort() {
    auto overlay = view()->viewWithTag(kSortMenuTag);
    if (!overlay) {
        // No menu with the tag: either none is open or it is already sliding away. Clearing the
        // flag lets the next press open a new one.
        isShowSort = false;
        return;
    }
    Rect f = overlay->frame();
    std::weak_ptr<HomePlayViewController> weak = self();
    std::weak_ptr<View> weakOverlay = overlay;
    overlay->setTag(0);  // a menu opened meanwhile is a new one
    Animation::animate(
        0.5,
        [&] {
            overlay->setFrame({0, -f.height(), f.width(), f.height()});
        },
        [weak, weakOverlay](bool) {
            // The overlay is removed once it has slid out. Both pointers are weak, so the page may
            // be gone by then without harm.
            if (auto o = weakOverlay.lock()) o->removeFromSuperview();
            if (auto me = weak.lock()) me->isShowSort = false;
        });
}

void HomePlayViewController::btnSelectAction(Button* sender) {
    if (!sender) return;
    // Stored before the reload, which reads it. A list is asked even if the same order was picked
    // again.
    sortSelectIndex = sender->tag();
    hideSort();
    reloadTableView(lastButtonTag + 382);
}

void HomePlayViewController::chexSelect(Button* sender) {
    if (!sender) return;
    // The button does not switch its own state, so it is done here and the filter follows it. The
    // menu stays open, unlike after a sort choice.
    sender->setSelected(!sender->isSelected());
    isShowPlaying = sender->isSelected();
    reloadTableView(lastButtonTag + 382);
}

// --- Buttons and search ---

std::shared_ptr<Button> HomePlayViewController::navButton(const std::string& image,
                                                          const std::string& pressed,
                                                          const std::string& title) {
    auto b = std::make_shared<Button>(Rect{0, 0, 34, 44});
    b->setImage(image);
    b->setImage(pressed, ControlStateSelected);
    b->imageEdgeInsets = EdgeInsets{0, 0, 5, 0};
    auto label = std::make_shared<Label>(Rect{0, 30, 34, 15});
    label->setText(title);
    label->setTextColor(Color::white());
    label->setFont(Font::system(12));
    label->setTextAlignment(TextAlignment::Center);
    // The label lies on the button and would otherwise take the touches meant for it.
    label->setUserInteractionEnabled(false);
    b->addSubview(label);
    b->setAccessibilityLabel(title);
    return b;
}

void HomePlayViewController::initNavButtons() {
    auto sort = navButton("live_sort_normal", "live_sort_press", "排序");
    sort->addTarget(self(), &HomePlayViewController::sortAction, ControlEventTouchUpInside);
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(sort);
    auto collect = navButton("live_collect_normal", "live_collect_press", "收藏");
    collect->addTarget(self(), &HomePlayViewController::storeAction, ControlEventTouchUpInside);
    navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(collect);
}

void HomePlayViewController::initTitleViewSearch() {
    auto image = Image::named("live_search_normal");
    // The picture's size sets the height of the box and the width of its button, so the picture
    // has to exist.
    const Size is = image->size();
    const double w = typeList == kRootMode ? screenWidth() - is.width - 50 : screenWidth() - 88;
    auto box = std::make_shared<View>(Rect{0, (44 - is.height) / 2, w, is.height});
    box->setBackgroundColor(Color::white());
    box->setCornerRadius(2.5);
    // The field ends where the button begins: in a box 232 wide with a picture 30 wide it runs
    // from 10 to 202, and the button from 202 to 232.
    searchField_ = std::make_shared<TextField>(Rect{10, 0, w - is.width - 10, is.height});
    searchField_->setPlaceholder("直播间标题、ID或分析师名字");
    searchField_->font = Font::system(13);
    searchField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(self()));
    box->addSubview(searchField_);
    auto button = std::make_shared<Button>(Rect{w - is.width, 0, is.width, is.height});
    button->setImage(image);
    button->setImage("live_search_press", ControlStateSelected);
    button->setAccessibilityLabel("搜索");
    // The home page has no result list, so its button opens a search page; on the search page the
    // same button searches in place.
    if (typeList == kRootMode) {
        button->addTarget(self(), &HomePlayViewController::goToSearch, ControlEventTouchUpInside);
    } else {
        button->addTarget(self(), &HomePlayViewController::searchAction, ControlEventTouchUpInside);
    }
    box->addSubview(button);
    navigationItem().titleView = box;
}

bool HomePlayViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    // The return key searches, as the button beside the field does.
    if (&field == searchField_.get()) {
        if (typeList == kSearchMode)
            searchAction(nullptr);
        else
            goToSearch();
    }
    return true;
}

bool HomePlayViewController::shouldChangeCharactersInRange(TextField& field, TextRange range,
                                                           const std::string& replacement) {
    // The field's own text is still the old one here, so the edit is worked in by hand; returning
    // true then lets the field make the same change. The home page has no such list and skips
    // this.
    if (playRondTableView) {
        // The key as it will be after this edit.
        playRondTableView->searchKey =
            platform::replaceUtf16Range(field.text(), range.location, range.length, replacement);
    }
    return true;
}

void HomePlayViewController::storeAction() {
    auto page = std::make_shared<HomePlayViewController>();
    // Favourites are a second instance of this class. Its mode must be set before the push, as
    // loading the view reads it.
    page->typeList = kCollectMode;
    if (auto nav = navigationController()) nav->pushViewController(page, true);
}

void HomePlayViewController::goToSearch() {
    // An empty key opens nothing, and the user stays on the page.
    if (!searchField_ || searchField_->text().empty()) return;
    auto page = std::make_shared<HomePlayViewController>();
    page->typeList = kSearchMode;
    page->keyString = searchField_->text();
    searchField_->resignFirstResponder();
    auto nav = navigationController();
    // Without a navigation controller the method ends before the field is cleared, so the typed
    // key is kept.
    if (!nav) return;
    nav->pushViewController(page, false);
    // The key went with the search page: back here the field is empty again, showing its
    // placeholder, ready for a new search.
    searchField_->setText("");
}

// The button is not used, which is why the return key can pass null. Empty text leaves the present
// results standing.
void HomePlayViewController::searchAction(Button*) {
    if (!searchField_ || searchField_->text().empty() || !playRondTableView) return;
    playRondTableView->searchKey = searchField_->text();
    // Back to the first page, since the count reached with the old key means nothing for the new
    // one.
    playRondTableView->pages = 1;
    playRondTableView->sentRequest();
}

void HomePlayViewController::setShowKind(Button*) {
    const Size screen = Screen::main().size();
    // The chooser is laid over the page as a subview, so strip and lists stay in place beneath it.
    view()->addSubview(SelectedShowKinds::make(Rect{0, 0, screen.width, screen.height - 113}));
}

void HomePlayViewController::segmentAction(SegmentedControl* sender) {
    if (!sender || !playRondTableView) return;
    // Segment 0 gives flag 2 and segment 1 gives flag 3; the same list is then loaded anew with
    // it.
    playRondTableView->flag = sender->selectedSegmentIndex() + 2;
    playRondTableView->sentRequest();
}

void HomePlayViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(false);
}

void HomePlayViewController::setSearchKey(const std::string& key) {
    std::shared_ptr<RoomListTableView> list = playRondTableView;
    // Pages with a row of lists mean the one in view, found from the offset: 640 on a screen 320
    // wide is the third list. Other pages use their single list. The key is only stored; nothing
    // is requested.
    if ((typeList == kRootMode || typeList == 3) && scrollView_) {
        list = listWithTag(kListTagBase + int(scrollView_->contentOffset().x / screenWidth()));
    }
    if (list) list->searchKey = key;
}

void HomePlayViewController::goToSearchWithKey(const std::string& key) {
    std::shared_ptr<RoomListTableView> list = playRondTableView;
    if ((typeList == kRootMode || typeList == 3) && scrollView_) {
        list = listWithTag(kListTagBase + int(scrollView_->contentOffset().x / screenWidth()));
    }
    if (!list) return;
    // Picks its list as setSearchKey() does, but sends the request too, so the key has to be set
    // first.
    list->searchKey = key;
    list->sentRequest();
}
