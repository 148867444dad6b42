/*
 * Builds a room list page whose layout is chosen by typeList when the view loads, so typeList has
 * to be set before that. Most modes create one list at once, while the two market modes first
 * request their markets and build a tab strip and one list per market from the reply. Tabs and
 * market pages are matched by index through their tags, and lastButtonTag remembers the selected
 * tab for both tapping and swiping. Searches from the header go to the list that is on show.
 */
#include "directory/PlayListViewController.h"

#include <algorithm>

#include "core/net/RequestManage.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

constexpr double kPlayListStrip = 44;

Size playListScreen() {
    return Screen::main().size();
}

// Gives a list its refresh and load-more actions. The blocks receive the list as an argument and
// capture nothing, so a list does not keep itself alive through its own callbacks.
void wirePlayList(PlayingTableView& list) {
    list.setFirstLoad(true);
    list.setTimeKey("playRondTableViewTime");
    list.setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    list.setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
}

}  // namespace

// The page must already be owned by a shared_ptr when this runs, so it cannot be used from a
// constructor.
std::shared_ptr<PlayListViewController> PlayListViewController::self() {
    return std::static_pointer_cast<PlayListViewController>(shared_from_this());
}

std::shared_ptr<SearchHeaderView> PlayListViewController::searchHeader(const Rect& frame) {
    auto header = std::make_shared<SearchHeaderView>(frame);
    header->delegate = std::static_pointer_cast<SearchHeadViewDelegate>(self());
    return header;
}

void PlayListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The frames below are worked out by hand, so automatic insets would shift the list content a
    // second time.
    automaticallyAdjustsScrollViewInsets = false;
    auto back = std::make_shared<Button>(Rect{0, 0, 33, 32});
    back->setBackgroundImage("btn_back_normal");
    back->setBackgroundImage("btn_back_pressed", ControlStateHighlighted);
    back->setAccessibilityLabel("返回");
    // The button belongs to this page's navigation item. A strong capture would make page and
    // button keep each other alive.
    std::weak_ptr<PlayListViewController> weak = self();
    back->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto s = weak.lock()) s->backAction();
    });
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(back);
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false);
    view()->setBackgroundColor(Color::rgb(235, 240, 245));
    const Size s = playListScreen();
    double y = 0;
    switch (typeList) {
        case 5:
            setTitle("最近收听");
            // This list is set up by hand instead of through initTableView, because it gets a
            // pull-down action but no pull-up action and no time key.
            playRondTableView =
                std::make_shared<PlayingTableView>(Rect{0, 0, s.width, s.height - 64});
            playRondTableView->typeList = 5;
            playRondTableView->setFirstLoad(true);
            playRondTableView->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
            view()->addSubview(playRondTableView);
            return;
        case 0:
            setTitle("直播间排行榜");
            initSeg({"收藏数排行", "收听人数排行", "总时长排行"});
            // initSeg has to run first, since the position is read from the control: it ends at 5
            // + 34 = 39, so the list starts at 44.
            y = segControl->frame().maxY() + 5;
            playRondTableView =
                std::make_shared<PlayingTableView>(Rect{0, y, s.width, s.height - 108});
            playRondTableView->typeList = 0;
            // Flag 1 belongs to the first segment, which initSeg selects. segmentAction later
            // keeps the same rule of index plus one.
            playRondTableView->flag = 1;
            initTableView();
            return;
        case 1: {
            setTitle("我的关注");
            initSeg({"我的关注", "我的收藏"});
            y = segControl->frame().maxY() + 5;
            auto header = searchHeader(Rect{0, y, s.width, 44});
            view()->addSubview(header);
            // The header covers 44 to 88 below the segments, so the list starts at 88.
            y = header->frame().maxY();
            playRondTableView =
                std::make_shared<PlayingTableView>(Rect{0, y, s.width, s.height - 108});
            playRondTableView->typeList = 1;
            playRondTableView->flag = 1;
            initTableView();
            return;
        }
        case 2:
            setTitle("贵金属");
            // No list exists yet when viewDidLoad returns from here. Until the reply arrives
            // tabView and scroll are null, which is why the tab and search methods test them.
            requestMarkets("1001");
            return;
        case 3:
            setTitle("原油外汇");
            requestMarkets("1003,1006");
            return;
        // Mode 4 lands here together with any value not listed above, and the list receives the
        // value unchanged.
        default:
            setTitle("正在直播");
            view()->addSubview(searchHeader(Rect{0, 0, s.width, 44}));
            playRondTableView =
                std::make_shared<PlayingTableView>(Rect{0, 44, s.width, s.height - 108});
            playRondTableView->typeList = typeList;
            initTableView();
            return;
    }
}

// Asks for the markets in a comma-separated id list and builds the rest of the page from the
// reply. The reply may come after the page has been popped, so it holds the page weakly and does
// nothing once it is gone. If the request fails, the page keeps just its title and background.
void PlayListViewController::requestMarkets(const char* ids) {
    std::weak_ptr<PlayListViewController> weak = self();
    RequestManage::requestWithParams(
        Dictionary::make({{"MarketId", ids}, {"EditTime", "0"}}), RequestManage::endpointURL(),
        "50511",
        [weak](const Value& reply) {
            auto s = weak.lock();
            if (!s) return;
            std::vector<std::string> titles;
            std::vector<int64_t> markets;
            // Names and ids are collected in the same pass, so index i means the same market in
            // both vectors. Tab i and page i rely on that. A reply without Data leaves both empty,
            // and the strip and header are still built.
            if (const List rows = reply["Data"].asList()) {
                for (const auto& row : *rows) {
                    titles.push_back(row["MarketName"].description());
                    markets.push_back(row["MarketId"].integerValue());
                }
            }
            s->initTopTabbarMetal(titles);
            const double w = playListScreen().width;
            auto top = std::make_shared<View>(Rect{0, 0, w, 88});
            top->setBackgroundColor(Color::clear());
            // The strip takes 0 to 44 and the search header 44 to 88, so the pages start at the
            // container's height of 88.
            top->addSubview(s->tabView);
            top->addSubview(s->searchHeader(Rect{0, 44, w, 44}));
            s->view()->addSubview(top);
            s->initScrollView(top->frame().height(), markets);
        },
        [](const Status&) {});
}

void PlayListViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void PlayListViewController::initSeg(const std::vector<std::string>& titles) {
    segControl =
        std::make_shared<SegmentedControl>(Rect{10, 5, playListScreen().width - 20, 34}, titles);
    segControl->setSelectedSegmentIndex(0);
    segControl->tintColor = Color::rgb(252, 13, 27);
    segControl->setBackgroundColor(Color::clear());
    segControl->addTarget(self(), &PlayListViewController::segmentAction, ControlEventValueChanged);
    view()->addSubview(segControl);
}

void PlayListViewController::segmentAction(SegmentedControl* sender) {
    if (!sender || !playRondTableView) return;
    // Segments count from 0 and flags from 1, so choosing the third segment gives flag 3. The flag
    // must be set before the request, which is sent for the new order.
    playRondTableView->flag = sender->selectedSegmentIndex() + 1;
    playRondTableView->sentRequest();
}

// Expects playRondTableView to exist already, with its typeList and flag set, and dereferences it
// without a test.
void PlayListViewController::initTableView() {
    wirePlayList(*playRondTableView);
    view()->addSubview(playRondTableView);
}

// Lays out one tab per title. Tabs share the screen width but are never narrower than 64: on a
// width of 320, two markets get 160 each, while nine get 64 and make a strip of 576 that scrolls.
// The test for an empty list avoids dividing by zero, which would give an infinite width.
void PlayListViewController::initTopTabbarMetal(const std::vector<std::string>& titles) {
    const double w = playListScreen().width;
    tabView = std::make_shared<ScrollView>(Rect{0, 0, w, kPlayListStrip});
    tabView->setBackgroundColor(Color::white());
    tabView->showsHorizontalScrollIndicator = false;
    // No markets: an empty strip (and a bar of no width).
    titleWidth = titles.empty() ? 0 : std::max(64.0, w / double(titles.size()));
    double right = 0;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto b =
            std::make_shared<Button>(Rect{titleWidth * double(i), 0, titleWidth, kPlayListStrip});
        b->setTitle(titles[i]);
        b->setTitleColor(Color::black());
        b->setTitleColor(Color::red(), ControlStateHighlighted);
        b->setTitleColor(Color::red(), ControlStateSelected);
        b->titleLabel().setFont(Font::boldSystem(14));
        b->addTarget(self(), &PlayListViewController::actionTab, ControlEventTouchUpInside);
        // The tag carries the tab's index, and actionTab and changeButton get it back by
        // subtracting the base.
        b->setTag(kTabTagBase + int(i));
        if (i == 0) b->setSelected(true);
        tabView->addSubview(b);
        right = b->frame().maxX();
    }
    // Matches the first tab, selected in the loop, so that the next change knows which tab to
    // deselect.
    lastButtonTag = kTabTagBase;
    tabView->setContentSize({right, kPlayListStrip});
    // The bar is 4 high at 40, so it ends exactly at the bottom edge of the 44 high strip.
    highlight = std::make_shared<ImageView>(Rect{0, 40, titleWidth, 4});
    highlight->setBackgroundColor(Color::red());
    tabView->addSubview(highlight);
}

// Puts one list per market side by side. Each page is exactly one screen wide, which is what lets
// the offset divided by the screen width serve as the page index elsewhere.
void PlayListViewController::initScrollView(double y, const std::vector<int64_t>& ids) {
    const Size s = playListScreen();
    scroll = std::make_shared<ScrollView>(Rect{0, y, s.width, s.height - 152});
    scroll->setBackgroundColor(Color::clear());
    scroll->pagingEnabled = true;
    scroll->showsHorizontalScrollIndicator = false;
    // Needed for swiping: scrollViewDidEndDecelerating is what moves the tab selection after the
    // user changes page.
    scroll->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(self()));
    const double h = scroll->frame().height();
    double right = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto list = std::make_shared<PlayingTableView>(Rect{double(i) * s.width, 0, s.width, h});
        list->typeList = typeList;
        list->marketId = int(ids[i]);
        list->setTag(kListTagBase + int(i));
        wirePlayList(*list);
        scroll->addSubview(list);
        right = list->frame().maxX();
    }
    scroll->setContentSize({right, h});
    view()->addSubview(scroll);
}

// Gives null before the market pages are built, and also when no list has this tag.
std::shared_ptr<PlayingTableView> PlayListViewController::listWithTag(int tag) const {
    return scroll ? std::dynamic_pointer_cast<PlayingTableView>(scroll->viewWithTag(tag)) : nullptr;
}

void PlayListViewController::actionTab(Button* sender) {
    if (!sender || !tabView) return;
    // The old tab is deselected before the new one is selected. When the current tab is tapped
    // again both are the same button, and the other order would leave it unselected.
    if (auto last = std::dynamic_pointer_cast<Button>(tabView->viewWithTag(lastButtonTag)))
        last->setSelected(false);
    sender->setSelected(true);
    if (scroll)
        scroll->setContentOffset({playListScreen().width * (sender->tag() - kTabTagBase), 0}, true);
    // changeButton reads this tag to place the bar, so it has to be updated first.
    lastButtonTag = sender->tag();
    changeButton();
}

void PlayListViewController::changeButton() {
    if (!highlight) return;
    auto bar = highlight;
    const Rect f = bar->frame();
    // With a tab width of 64, tag 1351 is index 2 and puts the bar at 128. The animation block
    // below captures these locals by reference, so it must run before this method returns.
    const double x = titleWidth * (lastButtonTag - kTabTagBase);
    Animation::animate(0.2, [&] { bar->setFrame({x, f.y(), f.width(), f.height()}); });
}

void PlayListViewController::scrollViewDidEndDecelerating(ScrollView& sv) {
    // Other scroll views may report here too; just the market pages change the tabs.
    if (&sv != scroll.get() || !tabView) return;
    const double w = playListScreen().width;
    // A settled page rests on a multiple of the width, so on a width of 320 an offset of 640 gives
    // page 2.
    const int p = int(sv.contentOffset().x / w);
    if (auto last = std::dynamic_pointer_cast<Button>(tabView->viewWithTag(lastButtonTag)))
        last->setSelected(false);
    auto b = std::dynamic_pointer_cast<Button>(tabView->viewWithTag(kTabTagBase + p));
    // With no markets there is no tab to find, so the last tag is kept and the tab position below
    // falls back to 0.
    if (b) {
        b->setSelected(true);
        lastButtonTag = b->tag();
    }
    changeButton();
    const double d = b ? b->frame().x() : 0;
    const double off = tabView->contentOffset().x;
    // The strip moves when the tab starts beyond three quarters of the visible width or left of
    // the visible part. On a width of 320 with tabs of 64, tab 3 at 192 stays put, while tab 4 at
    // 256 is past 240 and is brought to the left edge.
    if (d > off + w * 3 / 4 || d < off) {
        double x = d;
        // Keeps the target inside the strip. Tab 8 at 512 would need 832 of a content width of
        // 576, so the strip stops at 576 - 320 = 256.
        if (d + w > tabView->contentSize().width) x = tabView->contentSize().width - w;
        tabView->scrollRectToVisible({x, 0, w, kPlayListStrip}, true);
    }
}

// In the market modes the page is taken from the scroll offset, so the search follows what is on
// screen. It is null until the markets have arrived, and also when there were none, so callers
// must test it.
std::shared_ptr<PlayingTableView> PlayListViewController::searchTarget() const {
    if (typeList == 2 || typeList == 3) {
        if (!scroll) return nullptr;
        return listWithTag(kListTagBase + int(scroll->contentOffset().x / playListScreen().width));
    }
    return playRondTableView;
}

// Stores the key while the user is typing and sends nothing; goToSearchWithKey stores it and also
// reloads the list.
void PlayListViewController::setSearchKey(const std::string& key) {
    if (auto list = searchTarget()) list->searchKey = key;
}

void PlayListViewController::goToSearchWithKey(const std::string& key) {
    if (auto list = searchTarget()) {
        list->searchKey = key;
        list->sentRequest();
    }
}
