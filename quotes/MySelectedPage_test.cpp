// The watchlist page: the header tiles and the grid from the lists the quotes tab hands it,
// their flashing, the news ticker fed by the stand-in's 160601 and 10015, and the pages its
// cells open.
#include "quotes/MySelectedPage.h"

#include "platform/render/Surface.h"
#include "platform/ui/NavigationController.h"
#include "quotes/CellAsset.h"
#include "quotes/ChangeZiXuanViewController.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesChartViewController.h"
#include "quotes/QuotesTestSupport_test.h"

using namespace platform;

namespace {

// Makes a quote record with the four keys the tests rely on. The shown name is the kind plus "名",
// so a test can find or tap a tile or cell by text unique to its record. A close of 0 stands for a
// record without a usable previous close.
Dict quote(const std::string& kind, double last, double close) {
    return Dictionary::make(
        {{"kind", kind}, {"kindname", kind + "名"}, {"last", last}, {"close", close}});
}

// Keeps the records in the order given, which matters: the first four fill the header tiles and
// the rest become grid cells.
List quotes(std::initializer_list<Dict> records) {
    List l = Array::make();
    for (const Dict& r : records) l->addObject(Value(r));
    return l;
}

// Each test calls open() before anything else, since page and nav are null until then.
class MySelectedPageTest : public QuotesTest {
  protected:
    std::shared_ptr<MySelectedPage> page;
    std::shared_ptr<XXNavigationController> nav;

    // Puts a fresh page inside a host controller under a navigation controller, which openQuote
    // needs for pushing. The callback runs once the page exists but before it joins a view, so a
    // test can act ahead of the first news reply. That reply has arrived by the end of the settle.
    void open(const std::function<void()>& made = {}) {
        auto host = std::make_shared<ViewController>();
        page = MySelectedPage::make(Rect(0, 44, 320, 568 - 157));
        if (made) made();
        host->view()->addSubview(page);
        nav = std::make_shared<XXNavigationController>(host);
        scope.show(nav);
        settle(0.1);
    }
    // Searches the view tree anew on each call and sorts by x, so index 0 is the leftmost tile
    // whatever order the search yields.
    std::vector<std::shared_ptr<CellAsset>> tiles() {
        std::vector<std::shared_ptr<CellAsset>> out;
        for (const auto& v : ui().findAll([](View& v) { return dynamic_cast<CellAsset*>(&v); }))
            out.push_back(std::static_pointer_cast<CellAsset>(v));
        std::sort(out.begin(), out.end(),
                  [](const auto& a, const auto& b) { return a->frame().x() < b->frame().x(); });
        return out;
    }
    std::string tickerText() { return page->quickNews->text(); }
};

TEST_F(MySelectedPageTest, HeaderTilesGridAndAddCell) {
    open();
    // Five records split into four tiles and one grid quote. They cover a rise (A), a fall (B), no
    // change (C) and a zero close (D).
    page->refrushList(quotes({quote("A", 11, 10), quote("B", 9, 10), quote("C", 10, 10),
                              quote("D", 10, 0), quote("E", 5, 4)}));
    settle(0.1);
    auto t = tiles();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0]->name->text(), "A名");
    EXPECT_EQ(t[0]->price->text(), "11.00");
    // (11 - 10) / 10 gives +10.00%, and B's 9 against 10 gives -10.00%. A rise is red, a fall
    // green and an unchanged price light gray.
    EXPECT_EQ(t[0]->flv->text(), "+10.00%");
    EXPECT_EQ(t[0]->flv->textColor(), Color::rgb(184, 25, 37));
    EXPECT_EQ(t[1]->flv->text(), "-10.00%");
    EXPECT_EQ(t[1]->price->textColor(), Color::rgb(50, 127, 20));
    EXPECT_EQ(t[2]->price->textColor(), Color::lightGray());
    // With a close of 0 there is nothing to divide by, so the tile shows dashes instead of a
    // percentage.
    EXPECT_EQ(t[3]->flv->text(), "--");
    // The first list flashes nothing: there was none before it.
    EXPECT_EQ(t[0]->backgroundColor(), Color::clear());
    // Five records less the four in the header leave one quote, plus the add cell: 2. E's 5
    // against 4 is the +25.00% below.
    EXPECT_EQ(page->collection->numberOfItemsInSection(0), 2);
    EXPECT_TRUE(ui().find("E名"));
    EXPECT_TRUE(ui().find("+25.00%"));

    // Four records: the grid holds only the add cell.
    page->refrushList(
        quotes({quote("A", 12, 10), quote("B", 9, 10), quote("C", 10, 10), quote("D", 10, 0)}));
    settle(0.1);
    // 4 - 4 + 1 = 1. The record count fell from five to four, so this list could not be refilled
    // in place; the next one, again of four, can.
    EXPECT_EQ(page->collection->numberOfItemsInSection(0), 1);
    // The same four again with A moved: A flashes in its colour, then rests clear.
    page->refrushList(
        quotes({quote("A", 13, 10), quote("B", 9, 10), quote("C", 10, 10), quote("D", 10, 0)}));
    // Read straight after the list with no settle, because the flash is brief and would be over if
    // time were let pass.
    t = tiles();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0]->backgroundColor(), Color::rgb(184, 25, 37));
    EXPECT_EQ(t[0]->price->textColor(), Color::white());
    EXPECT_EQ(t[1]->backgroundColor(), Color::clear());
    // 0.4 seconds outlasts the flash. The price then goes from white back to red, since 13 is
    // still above the close of 10.
    ui().advance(0.4);
    EXPECT_EQ(t[0]->backgroundColor(), Color::clear());
    EXPECT_EQ(t[0]->price->textColor(), Color::rgb(184, 25, 37));
}

TEST_F(MySelectedPageTest, CellsOpenTheEditorAndTheDetailPage) {
    open();
    // The first four kinds take the header, so XAU is the only quote in the grid, at row 0.
    page->refrushList(quotes({quote("PMAU", 1, 1), quote("PMAG", 1, 1), quote("PMUDI", 1, 1),
                              quote("IXNECLA0", 1, 1), quote("XAU", 11, 10)}));
    settle(0.1);
    ASSERT_TRUE(ui().tap("XAU名"));
    settle(0.1);
    auto detail = std::dynamic_pointer_cast<QuotesChartViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->pankou->objectForKey("kind").string(), "XAU");
    // Popped without animation, so the watchlist page is on top again for the next tap.
    nav->popViewController(false);
    settle(0.1);
    // A header tile opens its own quote.
    ASSERT_TRUE(ui().tap("PMAG名"));
    settle(0.1);
    detail = std::dynamic_pointer_cast<QuotesChartViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->pankou->objectForKey("kind").string(), "PMAG");
    nav->popViewController(false);
    settle(0.1);
    // Row 1 is the add cell, as row 0 holds XAU. The delegate is called directly rather than
    // through a tap on text.
    page->collection->delegate()->didSelectItemAtIndexPath(*page->collection,
                                                           IndexPath::forRow(1, 0));
    settle(0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<ChangeZiXuanViewController>(nav->topViewController()));
}

TEST_F(MySelectedPageTest, TheTickerRestsWhileThePageDoesNotShow) {
    open();
    // The ticker starts only after a delay. Before that tickerRunning() is false even on a showing
    // page, so the checks below would mean nothing.
    ui().advance(2.5);
    ASSERT_TRUE(page->tickerRunning());
    // Covered, hidden or out of the window: the ticker neither runs nor moves.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> ways = {
        {"covered", [&](bool on) { page->setCovered(on); }},
        {"hidden", [&](bool on) { page->setHidden(on); }},
        {"out of the window",
         [&](bool on) {
             // The host is looked up from the navigation controller, and the fixture's own pointer
             // keeps the page alive while it is out of the view tree.
             auto host = nav->topViewController()->view();
             if (on)
                 page->removeFromSuperview();
             else
                 host->addSubview(page);
         }},
    };
    // Each way is applied and undone before the next. The label must hold its x for half a second,
    // then move on to the left of that same x, which shows that it resumes where it rested instead
    // of starting again from the right edge.
    for (const auto& [name, rest] : ways) {
        rest(true);
        EXPECT_FALSE(page->tickerRunning()) << name;
        const double x = page->quickNews->frame().x();
        ui().advance(0.5);
        EXPECT_EQ(page->quickNews->frame().x(), x) << name;
        rest(false);
        EXPECT_TRUE(page->tickerRunning()) << name;
        ui().advance(0.1);
        EXPECT_LT(page->quickNews->frame().x(), x) << name;
    }
}

TEST_F(MySelectedPageTest, AListDrawsAgainOnlyWhatChanged) {
    open();
    // Only A, a header tile, and E, the first grid cell, vary between lists; the other four
    // records stay equal.
    auto six = [](double a, double e) {
        return quotes({quote("A", a, 10), quote("B", 9, 10), quote("C", 10, 10), quote("D", 10, 0),
                       quote("E", e, 4), quote("F", 3, 4)});
    };
    page->refrushList(six(11, 5));
    settle(0.1);
    // 640 by 1136 pixels at scale 2 is the 320 by 568 point window. Painting once uses up the
    // changes so far, so what changedAreas() reports next comes from the following list alone.
    Surface kept(640, 1136, 2.0);
    (void)scope.window().paintChanges(kept);
    // The same quotes again: nothing to draw.
    page->refrushList(six(11, 5));
    EXPECT_TRUE(scope.window().changedAreas().empty());
    // A tile's and a cell's quotes move: those two are drawn again, and nothing else.
    const auto tileA = tiles()[0];
    // Still six records, so the refill happens in place. The tile was fetched beforehand to check
    // later that the same object is kept.
    page->refrushList(six(12, 6));
    // Grid row 0 is the fifth record, E, because the header takes the first four.
    auto cellE = page->collection->cellForItemAtIndexPath(IndexPath::forRow(0, 0));
    ASSERT_TRUE(cellE);
    // Their frames, out to whole pixels and the edge a drawing may reach past them.
    const Rect a = tileA->frameInWindow().inset(-1, -1), e = cellE->frameInWindow().inset(-1, -1);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(scope.window().changedAreas().empty());
    for (const Rect& r : scope.window().changedAreas())
        EXPECT_TRUE(a.contains(r) || e.contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_EQ(tiles()[0], tileA);
    EXPECT_EQ(tileA->price->text(), "12.00");
    EXPECT_TRUE(ui().find("6.00"));
    ui().advance(0.4);
    EXPECT_EQ(tileA->price->textColor(), Color::rgb(184, 25, 37));
    // The tile opens the quote it shows now.
    page->refrushList(quotes({quote("Q", 12, 10), quote("B", 9, 10), quote("C", 10, 10),
                              quote("D", 10, 0), quote("E", 6, 4), quote("F", 3, 4)}));
    // The list again has six records, so Q took over A's tile object. A tile that kept the record
    // it was built with would open A here.
    ASSERT_TRUE(ui().tap("Q名"));
    settle(0.1);
    auto detail = std::dynamic_pointer_cast<QuotesChartViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->pankou->objectForKey("kind").string(), "Q");
}

TEST_F(MySelectedPageTest, ACoveredPageIsNotDrawnAgainUntilItShows) {
    open();
    auto five = [](double last) {
        return quotes({quote("A", last, 10), quote("B", 9, 10), quote("C", 10, 10),
                       quote("D", 10, 0), quote("E", 5, 4)});
    };
    page->refrushList(five(11));
    settle(0.1);
    Surface kept(640, 1136, 2.0);
    (void)scope.window().paintChanges(kept);
    // Painted again after covering, so that any change caused by the covering itself is not
    // mistaken for one caused by the list.
    page->setCovered(true);
    (void)scope.window().paintChanges(kept);
    page->refrushList(five(12));
    EXPECT_TRUE(scope.window().changedAreas().empty());
    EXPECT_EQ(tiles()[0]->price->text(), "11.00");
    // Shown again, it shows the latest list.
    page->setCovered(false);
    // Checked without letting time pass: uncovering applies the waiting list at once, within
    // setCovered.
    EXPECT_FALSE(scope.window().changedAreas().empty());
    EXPECT_EQ(tiles()[0]->price->text(), "12.00");
    EXPECT_TRUE(ui().find("E名"));
}

TEST_F(MySelectedPageTest, TheTickerShowsFiveItemsAndKeepsEarlyPushes) {
    // A push arrives before the first reply of the news request.
    open([&] {
        // Posted while the page is built but not yet in a window and without a reply, so the item
        // has to be kept until the first page of news arrives. Raw pushes use the lower-case keys
        // "title", "content" and "issuetime".
        NotificationCenter::defaultCenter().postNotificationName(
            "QiuckNewsPush",
            Value(Dictionary::make(
                {{"title", "快讯"}, {"content", "现货黄金短线拉升"}, {"issuetime", 1418612400}})));
    });
    ASSERT_FALSE(svc.recorder().requests().empty());
    auto params = Json::parse(svc.recorder().requests().back().json);
    ASSERT_TRUE(params);
    EXPECT_EQ(params.value()["PageIndex"].description(), "1");
    EXPECT_EQ(params.value()["PageSize"].description(), "5");
    ASSERT_TRUE(page->quickData);
    // Five items from the reply plus the early push make six.
    ASSERT_EQ(page->quickData->count(), 6u);
    const std::string text = tickerText();
    // The pushed text begins right after the first space in the ticker, so it is the first item
    // and has one space-free word before it.
    EXPECT_EQ(text.find("现货黄金短线拉升"), text.find(' ') + 1);
    EXPECT_NE(text.find("EIA原油库存"), std::string::npos);
    EXPECT_EQ(text.find("欧元区12月制造业PMI"), std::string::npos);  // the sixth
    EXPECT_EQ(page->quickNews->frame().x(), 40);

    // The stand-in's pushes (10015) arrive as items with "Title", "Content" and "Time".
    waitNotifications("QiuckNewsPush", 1, [&] { EXPECT_EQ(service::pushNewsFlash(svc), 1u); });
    // 6 + 1 = 7, with the newest at index 0.
    ASSERT_EQ(page->quickData->count(), 7u);
    EXPECT_EQ(page->quickData->objectAtIndex(0)["Content"].string(),
              "现货黄金短线拉升，日内涨幅扩大至1%");
    EXPECT_EQ(page->quickData->objectAtIndex(0)["Time"].integerValue(), 1418612400);
    // The list stays bounded however many items are pushed.
    for (int i = 0; i < 25; ++i)
        page->addNewsFront(Dictionary::make({{"Content", "x"}, {"Time", 1418612400}}));
    // 7 + 25 would be 32, but the list stops at 20.
    EXPECT_EQ(page->quickData->count(), MySelectedPage::kMaxNews);
}

TEST_F(MySelectedPageTest, TheTickerRunsLeftAndWrapsAround) {
    open();
    ASSERT_TRUE(page->quickData);
    const Rect start = page->quickNews->frame();
    ui().advance(2.5);
    const double x = page->quickNews->frame().x();
    EXPECT_LT(x, 40);
    ui().advance(0.2);
    // 10 points in 0.2 seconds is about 50 points a second; the tolerance of just over a point
    // allows for the timer's steps.
    EXPECT_NEAR(page->quickNews->frame().x(), x - 10, 1.01);
    // Once the end of its text passes x 40 it starts again at the right edge.
    page->quickNews->setFrame(Rect(40 - start.width() + 0.5, start.y(), start.width(), 30));
    // The frame above ends at x 40.5, half a point short of the limit, so a single step carries it
    // past and the label jumps to 320, the page's width.
    page->runNews();
    EXPECT_EQ(page->quickNews->frame().x(), 320);
}

}  // namespace
