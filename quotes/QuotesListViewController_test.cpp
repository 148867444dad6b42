// The quotes tab against the stand-in over real sockets: the kinds and the strip, the
// watchlist and kind requests, the rows and their looks, paging by scrolling, lists that are
// not the tab's own, the transport failure, the first visit; and the shared quote helpers.
#include "quotes/QuotesListViewController.h"

#include "core/store/SaveRoom.h"
#include "core/store/SaveZixuan.h"
#include "core/ui/LinkStateBanner.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "quotes/MySelectedPage.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesChartViewController.h"
#include "quotes/QuotesTestSupport_test.h"
#include "quotes/SelecteKinds.h"

using namespace platform;

namespace {

class QuotesListTest : public QuotesTest {
  protected:
    std::shared_ptr<QuotesListViewController> page;
    std::shared_ptr<XXNavigationController> nav;

    size_t answers = 0;  // quote lists posted since the tab was shown
    platform::NotificationCenter::ObserverId answersObserver = 0;

    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(answersObserver);
        QuotesTest::TearDown();
    }
    // Waits until every quote request the stand-in got has had its list, so that no late answer
    // to an earlier request is taken for the answer to a later one.
    void waitAnswers() {
        EXPECT_TRUE(loop().runUntil([&] {
            return answers >= std::max<size_t>(1, bodies(10035).size());
        })) << "answers to the tab's quote requests";
        loop().runUntilIdle();
    }
    // Shows the tab and waits for its first quote lists (the kinds are asked for on loading and
    // again on appearing: both answered).
    void open() {
        page = std::make_shared<QuotesListViewController>();
        nav = std::make_shared<XXNavigationController>(page);
        answersObserver = platform::NotificationCenter::defaultCenter().addObserver(
            "QUOTELISTSDATA", [this](const platform::Notification&) { ++answers; });
        scope.show(nav);
        settle();
        waitAnswers();
        // A request the tab sent on showing may still be on its way to the stand-in on a busy
        // machine: given a moment to arrive (and be answered), so that a tap's request is not
        // taken for it.
        for (size_t n = bodies(10035).size(); loop().runUntil(
                 [&] { return bodies(10035).size() > n; }, std::chrono::milliseconds(300));
             n = bodies(10035).size())
            waitAnswers();
    }
    std::vector<std::string> tabs() {
        std::vector<std::string> out;
        for (const auto& b : page->strip->buttons) out.push_back(b->currentTitle());
        return out;
    }
    std::string cellText(TableView& t, int row, int tag) {
        auto cell = t.cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        auto l = cell ? std::dynamic_pointer_cast<Label>(cell->viewWithTag(tag)) : nullptr;
        return l ? l->text() : "<none>";
    }
    // Taps a tab and waits for the answer to the request it sends.
    void tapTab(const std::string& name) {
        const size_t sent = bodies(10035).size();
        ASSERT_TRUE(ui().tap(name));
        waitPackets(10035, sent + 1);
        waitAnswers();
        settle();
    }
};

TEST_F(QuotesListTest, FirstLoadStoresTheKindsAndAsksForTheWatchlist) {
    SaveZixuan::addZixuan(Value("XAU"), QuoteKind::kZixuanKey);
    open();
    EXPECT_GE(countOf("150624"), 1u);
    ASSERT_TRUE(SaveRoom::getKindNames());
    EXPECT_EQ(requestTexts().back(), "PMAU,PMAG,PMUDI,IXNECLA0,XAU");
    EXPECT_EQ(requestType(bodies(10035).back()), 1);
    EXPECT_EQ(tabs(), std::vector<std::string>{"自选"});
    EXPECT_EQ(page->title(), "行情");
    ASSERT_TRUE(page->mySelectedPage);
    EXPECT_FALSE(page->mySelectedPage->isHidden());
    EXPECT_EQ(page->mySelectedPage->mustZixuan->count(), 4u);
    ASSERT_EQ(page->mySelectedPage->optionZixuan->count(), 1u);
    EXPECT_EQ(page->mySelectedPage->optionZixuan->objectAtIndex(0)["kind"].string(), "XAU");
}

TEST_F(QuotesListTest, KindTabsComeFromTheChosenCodesThatHaveATopLevelKind) {
    for (const char* code : {"3", "99", "1"})
        SaveZixuan::addZixuan(Value(code), QuoteKind::kKindsKey);
    open();
    EXPECT_EQ(tabs(), (std::vector<std::string>{"自选", "外汇", "贵金属"}));
    EXPECT_EQ(page->strip->buttons[2]->tag(), 1552);
}

TEST_F(QuotesListTest, AKindPagesItsRowsAndShowsThem) {
    SaveZixuan::addZixuan(Value("1"), QuoteKind::kKindsKey);
    open();
    tapTab("贵金属");
    EXPECT_EQ(requestTexts().back(), "1,0,15");
    EXPECT_EQ(requestType(bodies(10035).back()), 2);
    EXPECT_TRUE(page->mySelectedPage->isHidden());
    ASSERT_EQ(page->datalist->count(), 15u);
    // Fifteen rows make the tables and the body 750 points tall.
    EXPECT_EQ(page->leftTableView->frame().height(), 750);
    EXPECT_EQ(page->bodyBgScrollView->contentSize().height, 750);

    const Dict first = page->datalist->objectAtIndex(0).asDict();
    EXPECT_EQ(cellText(*page->leftTableView, 0, 3001), first->objectForKey("kindname").string());
    EXPECT_EQ(cellText(*page->rightTableView, 0, 3100),
              QuoteStyle::price(first->objectForKey("last").doubleValue()));
    EXPECT_EQ(cellText(*page->rightTableView, 0, 3101), QuoteStyle::change(first));
    EXPECT_EQ(cellText(*page->rightTableView, 0, 3102),
              QuoteStyle::price(first->objectForKey("buy").doubleValue()));

    // The six columns and their header scroll sideways together; the arrows show what is
    // hidden on either side.
    EXPECT_FALSE(page->left->isEnabled());
    EXPECT_TRUE(page->right->isEnabled());
    page->topHeadScrollView->setContentOffset({100, 0});
    EXPECT_EQ(page->rightBgScrollView->contentOffset().x, 100);
    EXPECT_TRUE(page->left->isEnabled());
    page->rightBgScrollView->setContentOffset({6 * 73 - 220, 0});
    EXPECT_EQ(page->topHeadScrollView->contentOffset().x, 6 * 73 - 220);
    EXPECT_FALSE(page->right->isEnabled());

    // The body comes to rest at row 5: the next request starts there and its rows replace
    // and extend the list; the rows before it stay.
    const std::string row0 = page->datalist->objectAtIndex(0)["kind"].string();
    page->bodyBgScrollView->setContentOffset({0, 250});
    waitNotifications("QUOTELISTSDATA", 1,
                      [&] { page->scrollViewDidEndDecelerating(*page->bodyBgScrollView); });
    EXPECT_EQ(requestTexts().back(), "1,5,15");
    EXPECT_EQ(page->startIndex, 5);
    ASSERT_EQ(page->datalist->count(), 18u);
    EXPECT_EQ(page->datalist->objectAtIndex(0)["kind"].string(), row0);

    // Back on "自选" the rows are dropped and the watchlist is asked for.
    tapTab("自选");
    EXPECT_EQ(page->datalist->count(), 0u);
    EXPECT_EQ(requestType(bodies(10035).back()), 1);
    EXPECT_EQ(page->bodyBgScrollView->contentSize().height, 386);  // body height + 1
}

// The service away for 7 s: the tab says the link is coming back instead of showing an empty
// strip, and once the service is back its subscription is restored and quotes flow again,
// without a tap.
TEST_F(QuotesListTest, AnOutageIsShownAndTheQuotesComeBack) {
    SaveZixuan::addZixuan(Value("1"), QuoteKind::kKindsKey);
    open();
    tapTab("贵金属");
    EXPECT_FALSE(ui().exists(LinkStateBanner::kText));
    const service::Service::Options options{.httpPort = svc.ports().http,
                                            .mainPort = svc.ports().main,
                                            .secondPort = svc.ports().second,
                                            .audioPort = svc.ports().audio};
    svc.stop();
    ASSERT_TRUE(loop().runUntil(
        [] { return CommonObject::linkState() == CommonObject::LinkState::Reconnecting; }));
    ui().advance(0.1);
    EXPECT_TRUE(ui().exists(LinkStateBanner::kText));
    // In the place of the kinds' tabs: it hides their labels whole rather than lying half over
    // them, and leaves the quotes under them alone.
    const Rect banner = ui().find(LinkStateBanner::kText)->frameInWindow();
    for (const auto& tab : page->strip->buttons) {
        const Rect shown = tab->frameInWindow().intersection(page->strip->topView->frameInWindow());
        EXPECT_TRUE(banner.contains(shown)) << tab->currentTitle();
    }
    EXPECT_LE(banner.maxY(), page->strip->topView->frameInWindow().maxY());
    ui().advance(7);
    ASSERT_TRUE(svc.start(options).ok());
    // Virtual time moves only while the link waits for its next attempt; an attempt under way
    // takes its real time. Back within 10 s of the service.
    auto connected = [] { return CommonObject::linkState() == CommonObject::LinkState::Connected; };
    for (int i = 0; i < 100 && !connected();) {
        if (CommonObject::connected()) {  // an attempt under way
            (void)loop().runUntil([&] { return connected() || !CommonObject::connected(); });
            continue;
        }
        ui().advance(0.1);
        ++i;
    }
    ASSERT_TRUE(connected());
    ui().advance(0.1);
    EXPECT_FALSE(ui().exists(LinkStateBanner::kText));
    // The restored subscriptions: the kind's page and the index strip's codes; the next round
    // reaches the tab.
    waitPackets(10035, 2);
    EXPECT_EQ(requestTexts(), (std::vector<std::string>{"PMAU,PMAG,PMUDI,IXNECLA0", "1,0,15"}));
    page->datalist->removeAllObjects();
    // The round pushes each restored subscription: the kind's rows may come second.
    {
        std::lock_guard lock(svc.state().mutex());
        (void)service::pushQuoteRound(svc);
    }
    EXPECT_TRUE(loop().runUntil([&] { return page->datalist->count() == 15u; }));
    EXPECT_EQ(page->datalist->count(), 15u);
}

TEST_F(QuotesListTest, ListsOfOtherScreensAndPagesAreNotShown) {
    SaveZixuan::addZixuan(Value("1"), QuoteKind::kKindsKey);
    open();
    tapTab("贵金属");
    const double before = page->datalist->objectAtIndex(0)["last"].doubleValue();

    // A row opens the detail page; lists arriving meanwhile are not the tab's.
    ASSERT_TRUE(ui().tap(page->leftTableView->cellForRowAtIndexPath(IndexPath::forRow(0, 0))));
    settle();
    auto detail = std::dynamic_pointer_cast<QuotesChartViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_TRUE(page->isIntoQuote);
    waitPackets(10035, 4);
    waitNotifications("QUOTELISTSDATA", 2, [&] { EXPECT_EQ(service::pushQuoteRound(svc), 3u); });
    EXPECT_EQ(page->datalist->objectAtIndex(0)["last"].doubleValue(), before);

    // Back from a row's detail page the tab keeps its kind and rows and asks nothing.
    const size_t sent = bodies(10035).size();
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    EXPECT_EQ(page->selectIndex, 1);
    EXPECT_EQ(page->datalist->count(), 15u);
    EXPECT_EQ(bodies(10035).size(), sent);

    // The tab's own subscription pushed anew updates the rows in place.
    waitNotifications("QUOTELISTSDATA", 2, [&] { (void)service::pushQuoteRound(svc); });
    EXPECT_NE(page->datalist->objectAtIndex(0)["last"].doubleValue(), before);

    // A list for codes the tab did not ask for (another screen's request) is not applied.
    auto other = LiveTradeDataHelper::CreatLiveTradeDataHelper();
    other->setRequestString("PMUDI,EURUSD");
    waitNotifications("QUOTELISTSDATA", 1, [&] {
        CommonObject::sharedInstance()->postData(other->requestPackageWithType(1));
    });
    EXPECT_EQ(page->datalist->objectAtIndex(0)["kind"].string(), "PMAU");
}

TEST_F(QuotesListTest, NoKindsAndNoNetworkGiveOnlyTheWatchlistAndThePushSwitch) {
    RequestManage::setEndpointURL("http://127.0.0.1:1/req.aspx");
    page = std::make_shared<QuotesListViewController>();
    nav = std::make_shared<XXNavigationController>(page);
    scope.show(nav);
    settle();
    waitPackets(10034, 1);
    EXPECT_EQ(tabs(), std::vector<std::string>{"自选"});
    EXPECT_FALSE(SaveRoom::getKindNames());
    EXPECT_EQ(bodies(10034)[0], std::string("\x01\0\0\0\0", 5));
}

TEST_F(QuotesListTest, TheFirstVisitShowsTheChooserOnce) {
    defaults().setInteger(0, QuotesListViewController::kFirstVisitKey);
    open();
    EXPECT_TRUE(ui().findClass<SelecteKinds>());
    EXPECT_EQ(defaults().integerForKey(QuotesListViewController::kFirstVisitKey), 1);
    // The watchlist page under the chooser rests.
    ASSERT_TRUE(page->mySelectedPage);
    EXPECT_TRUE(page->mySelectedPage->isCovered());
    auto close = ui().findAccessibility("close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(ui().tap(close));
    settle();
    EXPECT_FALSE(ui().findClass<SelecteKinds>());
    EXPECT_FALSE(page->mySelectedPage->isCovered());
    page->viewDidAppear(false);
    EXPECT_FALSE(ui().findClass<SelecteKinds>());
    // The strip's button opens it whenever asked.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("kinds")));
    EXPECT_TRUE(ui().findClass<SelecteKinds>());
    EXPECT_TRUE(page->mySelectedPage->isCovered());
}

TEST(QuoteStyleTest, ColourSignAndChange) {
    struct Case {
        double last, close;
        Color color;
        const char* change;
    } cases[] = {
        {11, 10, Color::rgb(184, 25, 37), "+10.00%"},
        {9, 10, Color::rgb(50, 127, 20), "-10.00%"},
        {10, 10, Color::lightGray(), "0.00%"},
        // A fall that rounds to nothing shows no sign.
        {1.19999, 1.2, Color::rgb(50, 127, 20), "0.00%"},
        {10, 0, Color::rgb(184, 25, 37), "--"},
    };
    for (const Case& c : cases) {
        const Dict r = Dictionary::make({{"last", c.last}, {"close", c.close}});
        EXPECT_EQ(QuoteStyle::ofRecord(r).color, c.color) << c.last << " " << c.close;
        EXPECT_EQ(QuoteStyle::change(r), c.change);
    }
    EXPECT_EQ(QuoteStyle::ofRecord(Dictionary::make({{"last", 11}, {"close", 10}})).sign, "+");
}

TEST(QuoteStyleTest, PageCountAndListForm) {
    EXPECT_EQ(QuotesListViewController::pageCountFor(568), 15);
    EXPECT_EQ(QuotesListViewController::pageCountFor(480), 11);
    const uint8_t text[] = {0, 0, 0, 2, 'a', ';'};
    const uint8_t binary[] = {0, 0, 0, 1, 'a', ';'};
    EXPECT_TRUE(isTextQuoteList(text));
    EXPECT_FALSE(isTextQuoteList(binary));
    EXPECT_FALSE(isTextQuoteList(std::span<const uint8_t>(text, 3)));
}

}  // namespace
