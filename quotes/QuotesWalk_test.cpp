// A new user's walk through the quote screens, headless against the stand-in: the tab
// chooser on the first visit, the watchlist with its ticker, a kind's rows, the detail page
// with both charts, a pinch and the period menu, and the watchlist editor. Every screen is
// kept as a PNG in <build>/quotes-walk/, and none may draw a picture's placeholder.
#include <filesystem>
#include <sstream>

#include "platform/net/ImageLoader.h"
#include "platform/ui/NavigationController.h"
#include "core/ui/AssetView.h"
#include "quotes/ChangeZiXuanViewController.h"
#include "quotes/MySelectedPage.h"
#include "quotes/QuotesChartViewController.h"
#include "quotes/QuotesListViewController.h"
#include "quotes/QuotesTestSupport_test.h"

using namespace platform;

namespace {

class QuotesWalkTest : public QuotesTest {
  protected:
    std::string dir = std::string(FL_BINARY_DIR) + "/quotes-walk";
    int count = 0;

    // The base set-up comes first, as it starts the service and connects the main link. The folder
    // is then emptied, so pictures from an earlier run can't be taken for this one's.
    void SetUp() override {
        QuotesTest::SetUp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Each call moves virtual time on by about 0.8 s, four rounds of 0.2 s in settle(), so timers
    // on the page run between pictures. The wait for the image loader has to precede the snapshot:
    // a picture still loading could be drawn as a placeholder and fail the last check. The count
    // goes up before it is used, so the first file is 01-chooser.png.
    void screen(const std::string& name) {
        settle(0.2);
        ASSERT_TRUE(loop().runUntil([] { return !ImageLoader::shared().isBusy(); }));
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", ++count);
        const std::string file = dir + "/" + prefix + name + ".png";
        EXPECT_TRUE(ui().snapshot(file)) << file;
        std::ostringstream missing;
        for (const auto& n : ui().placeholderPictures()) missing << " " << n;
        EXPECT_EQ(missing.str(), "") << "placeholders on " << name;
    }
    // Finds a tile by its label and its tap style together, since the label alone need not be
    // unique on the page. The first match wins, and null is returned when there is none. The
    // static cast holds because the filter has already checked the type.
    std::shared_ptr<AssetView> tile(const std::string& name, int style) {
        auto all = ui().findAll([&](View& v) {
            auto* t = dynamic_cast<AssetView*>(&v);
            return t && t->tapActionStyle() == style && t->name->text() == name;
        });
        return all.empty() ? nullptr : std::static_pointer_cast<AssetView>(all.front());
    }
};

// One long test on purpose of state: each step starts from the screen and the stored choices the
// previous one left, so steps can't be reordered or dropped alone.
TEST_F(QuotesWalkTest, ANewUserWalksTheQuoteScreens) {
    // Undoes the base set-up, which marks the first visit as done; without it the chooser would
    // not open by itself.
    defaults().setInteger(0, QuotesListViewController::kFirstVisitKey);
    auto tab = std::make_shared<QuotesListViewController>();
    auto nav = std::make_shared<XXNavigationController>(tab);
    scope.show(nav);
    screen("chooser");
    for (const char* kind : {"贵金属", "外汇"}) {
        ASSERT_TRUE(ui().tap(tile(kind, 0))) << kind;
        settle(0.1);
    }
    screen("chooser-chosen");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    ui().advance(2.5);  // the ticker starts
    screen("watchlist");
    EXPECT_EQ(tab->mySelectedPage->mustZixuan->count(), 4u);

    // The tap runs inside the wait, after its observer is added, so a list posted early is still
    // counted.
    waitNotifications("QUOTELISTSDATA", 1, [&] { ASSERT_TRUE(ui().tap("贵金属")); });
    screen("kind-rows");
    // A round of pushes updates the rows in place.
    waitNotifications("QUOTELISTSDATA", 1, [&] { (void)service::pushQuoteRound(svc); });
    screen("kind-rows-pushed");

    ASSERT_TRUE(ui().tap("伦敦金"));
    auto detail = std::dynamic_pointer_cast<QuotesChartViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    ui().advance(1.0);
    // Chart data comes over real sockets, which virtual time does not hurry; both charts need
    // theirs before they are pictured.
    ASSERT_TRUE(loop().runUntil([&] { return detail->fsView->fsData.has_value(); }));
    ASSERT_TRUE(loop().runUntil([&] { return detail->allCount > 0; }));
    screen("detail-time-sharing");
    ASSERT_TRUE(ui().tap("K线图"));
    screen("detail-kline");
    const float span = detail->r - detail->l;
    // The fingers start 80 points apart (120 to 200) and end 240 apart (60 to 300). Spreading them
    // zooms in, so the range r - l must shrink.
    ui().press({120, 200}, 1);
    ui().press({200, 200}, 2);
    ui().moveTo({60, 200}, 1);
    ui().moveTo({300, 200}, 2);
    ui().release(2);
    ui().release(1);
    EXPECT_LT(detail->r - detail->l, span);
    screen("detail-kline-pinched");
    ASSERT_TRUE(ui().tap(detail->kLineendView));
    screen("detail-kdj");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("zhouqi")));
    screen("detail-period-menu");
    ASSERT_TRUE(ui().tap("1小时"));
    // The count runs from the start of the test, not from the tap.
    waitPackets(10002, 2);
    screen("detail-hourly");
    // Adds the open quote to the watchlist, which is why one optional code is expected there
    // later.
    ASSERT_TRUE(ui().tap(ui().findAccessibility("zixuan")));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    screen("kind-rows-again");

    waitNotifications("QUOTELISTSDATA", 1, [&] { ASSERT_TRUE(ui().tap("自选")); });
    screen("watchlist-with-xau");
    ASSERT_EQ(tab->mySelectedPage->optionZixuan->count(), 1u);
    // Selects through the delegate instead of a tap; the check below requires this row to lead to
    // the editor.
    tab->mySelectedPage->collection->delegate()->didSelectItemAtIndexPath(
        *tab->mySelectedPage->collection, IndexPath::forRow(1, 0));
    settle();
    ASSERT_TRUE(std::dynamic_pointer_cast<ChangeZiXuanViewController>(nav->topViewController()));
    screen("editor");
    ASSERT_TRUE(ui().tap(tile("现货白银", 0)));
    ASSERT_TRUE(ui().tap("原油"));
    screen("editor-added");
}

}  // namespace
