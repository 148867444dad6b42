/*
 * Builds the three-tab page and passes user actions on to its lists. viewDidLoad creates the tabs
 * first, then puts the lists and the search bar into their scrolling area. The lists do their own
 * loading and paging through pull-down and pull-up blocks. Search works on the third list alone:
 * the delegate methods set its searchText and then start a reload, which reads that text.
 */
#include "directory/AnaSquareViewController.h"

#include "core/ui/BackButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using namespace platform;

void AnaSquareViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    setTitle("分析师广场");
    view()->setBackgroundColor(Color::white(0.949));
    AnaSquareViewController* raw = this;
    addBackButton(*this, [raw] { raw->backAction(); });

    const Size screen = Screen::main().size();
    const double w = screen.width;
    const double areaH = screen.height - 106;
    if (tabs_) tabs_->removeFromSuperviews();
    tabs_ =
        std::make_unique<PageTabs>(std::vector<std::string>{"最佳人气", "最活跃排行", "分析师广场"},
                                   0, kTabHeight, kTabHeight, Rect{0, kAreaY, w, areaH});
    tabs_->area()->bounces = false;
    // Needs the controller to be held by a shared_ptr already, as shared_from_this() does. The
    // cast down to this class comes first, so that the conversion to the delegate base starts from
    // the full type.
    tabs_->area()->setDelegate(std::static_pointer_cast<ScrollViewDelegate>(
        std::dynamic_pointer_cast<AnaSquareViewController>(shared_from_this())));
    tabs_->addTo(*view());

    zuijiarenqi = makeList(1, {0, 0, w, areaH});
    zuihuoyue = makeList(2, {w, 0, w, areaH});
    // The lists lie one screen width apart. The third starts 50 lower to clear the search bar and
    // is 50 shorter (156 instead of 106 off the screen height), so its bottom edge matches the
    // others.
    fenxishiguangchang = makeList(3, {w * 2, kAreaY, w, screen.height - 156});
    fenxishiguangchang->searchText = "";

    searchBar = std::make_shared<SearchBar>(Rect{w * 2, 0, w, kSearchBarHeight});
    searchBar->setDelegate(std::dynamic_pointer_cast<AnaSquareViewController>(shared_from_this()));
    searchBar->setKeyboardType(KeyboardType::Default);
    searchBar->setShowsCancelButton(false);
    // What the search matches: the analysts' names.
    searchBar->setPlaceholder(kSearchPlaceholder);
    tabs_->area()->addSubview(searchBar);
}

// tabs_ must exist before this is called, since the list is added to its area. The blocks get the
// list as their argument and capture nothing, so the list does not hold itself.
std::shared_ptr<AnaSquareTableView> AnaSquareViewController::makeList(int status,
                                                                      const Rect& frame) {
    auto list = std::make_shared<AnaSquareTableView>(frame);
    list->tableStatus = status;
    list->setBackgroundColor(Color::white(0.949));
    list->setPullDownBlock([](BaseTableView& t) { t.sentRequest(); });
    list->setPullUpBlock([](BaseTableView& t) { t.sentMoreRequest(); });
    list->setFirstLoad(true);
    tabs_->area()->addSubview(list);
    return list;
}

void AnaSquareViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void AnaSquareViewController::switchTableViewAction(int index) {
    if (tabs_) tabs_->switchTo(index);
}

void AnaSquareViewController::scrollViewDidEndDecelerating(ScrollView& sv) {
    // Compares addresses, so that only the paged area settles a tab.
    if (tabs_ && &sv == tabs_->area().get()) tabs_->pageDidSettle();
}

void AnaSquareViewController::searchBarTextDidBeginEditing(SearchBar& bar) {
    bar.setShowsCancelButton(true, true);
}

void AnaSquareViewController::searchBarSearchButtonClicked(SearchBar& bar) {
    // The text must be set before sentRequest(), which builds its parameters from it at once.
    fenxishiguangchang->searchText = bar.text();
    fenxishiguangchang->sentRequest();
}

// Puts away the button and the keyboard; the text and the found rows stay.
void AnaSquareViewController::searchBarCancelButtonClicked(SearchBar& bar) {
    bar.setShowsCancelButton(false, true);
    bar.resignFirstResponder();
}

void AnaSquareViewController::searchBarTextDidChange(SearchBar&, const std::string& text) {
    // Typing sends nothing, as a search waits for the search button. Emptying the bar brings the
    // full list back right away.
    if (!text.empty()) return;
    fenxishiguangchang->searchText = "";
    fenxishiguangchang->sentRequest();
}
