// The news scoops against the stand-in: twenty scoops offer another page, a refresh after two
// pages shows the first page only, a row opens its article, and the article page's HTML
// (escaped title and content, indented paragraphs, the source paragraph unindented).
#include "quotes/MengLiaoTable.h"

#include "core/util/Utils.h"
#include "platform/ui/NavigationController.h"
#include "quotes/DetailNewsViewController.h"
#include "quotes/MengliaoCell.h"
#include "quotes/NewsTestSupport_test.h"

using namespace platform;

namespace {

// The list is created without a parent; each test adds it to a view itself, since one needs just a
// window and the other a navigation stack.
class MengLiaoTableTest : public NewsTest {
  protected:
    std::shared_ptr<MengLiaoTable> list;

    void SetUp() override {
        NewsTest::SetUp();
        list = std::make_shared<MengLiaoTable>(Rect{0, 0, 320, 400});
    }
    // Serves n scoops with ids from 7000 and titles numbered from 0, so a title tells the position
    // of its row. The picture address is one that does not load, which the spinner check relies
    // on.
    void setScoops(int n) {
        std::string json = "[";
        for (int i = 0; i < n; ++i)
            json += std::string(i ? "," : "") + "{\"MengLiao_id\":\"" + std::to_string(7000 + i) +
                    "\",\"Title\":\"猛料" + std::to_string(i) +
                    "\",\"Description\":\"d\",\"Img\":\"http://127.0.0.1:1/"
                    "x.jpg\",\"Time\":1418600000}";
        setData("scoops", "list", json + "]");
    }
};

TEST_F(MengLiaoTableTest, PagesAndARefreshAfterTwoPages) {
    scope.window().addSubview(list);
    // Both sides of the paging limit: 19 rows end the list, 20 offer another page.
    for (auto [n, more] : {std::pair{19, false}, std::pair{20, true}}) {
        setScoops(n);
        list->sentRequest();
        settle();
        EXPECT_EQ(list->data->count(), size_t(n));
        EXPECT_EQ(list->isMore, more) << n;
    }
    // Page 1 with 20 rows is already loaded, so page 2 of 30 scoops adds the last 10. Ten rows are
    // less than a full page, hence isMore is false.
    setScoops(30);
    list->sentMoreRequest();
    settle();
    EXPECT_EQ(list->data->count(), 30u);
    EXPECT_FALSE(list->isMore);
    list->sentRequest();
    settle();
    // A refresh that appended would give 50 rows. The assertion also keeps the read of index 19 in
    // range.
    ASSERT_EQ(list->data->count(), 20u);
    EXPECT_EQ(list->data->objectAtIndex(19)["Title"].string(), "猛料19");
    EXPECT_EQ(list->pages, 1);
    // A picture that cannot be loaded keeps its indicator spinning.
    auto cell = std::dynamic_pointer_cast<MengliaoCell>(
        list->cellForRowAtIndexPath(*list, IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->setFrame(Rect{0, 0, 320, 220});
    // The cell asks for its picture during layout, so without a frame and a layout pass no load
    // would start.
    cell->layoutIfNeeded();
    settle();
    EXPECT_TRUE(cell->loading->isAnimating());
    EXPECT_FALSE(cell->loading->isHidden());
}

TEST_F(MengLiaoTableTest, ARowOpensItsArticle) {
    auto holder = std::make_shared<ViewController>();
    auto nav = std::make_shared<XXNavigationController>(holder);
    scope.show(nav);
    list->setFrame(holder->view()->bounds());
    // The list finds the navigation controller through the view controller that holds it, so it
    // has to sit inside holder's view for the tap to push a page.
    holder->view()->addSubview(list);
    list->sentRequest();
    settle();
    // No scoops are set in this test; the five rows are the default data.
    ASSERT_EQ(list->data->count(), 5u);
    // The stand-in's picture loads and stops the indicator.
    auto cell = std::dynamic_pointer_cast<MengliaoCell>(
        list->cellForRowAtIndexPath(*list, IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->setFrame(Rect{0, 0, 320, 220});
    cell->layoutIfNeeded();
    EXPECT_TRUE(loop().runUntil([&] { return !cell->loading->isAnimating(); }));
    EXPECT_TRUE(cell->loading->isHidden());
    int hidden = 0;
    // A true value adds 1 and a false one subtracts 10, so a single hide gives 1, while a hide
    // followed by a show gives -9.
    auto id = NotificationCenter::defaultCenter().addObserver(
        "HidenTabbar", [&](const Notification& n) { hidden += n.object.boolValue() ? 1 : -10; });
    list->didSelectRowAtIndexPath(*list, IndexPath::forRow(0, 0));
    settle();
    // Removed before the next assertion, which can leave the test early: the observer refers to
    // the local counter.
    NotificationCenter::defaultCenter().removeObserver(id);
    auto detail = std::dynamic_pointer_cast<DetailNewsViewController>(nav->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->detailId, "5001");
    EXPECT_EQ(detail->title(), "新闻猛料");
    EXPECT_EQ(hidden, 1);
    EXPECT_NE(
        detail->webView->html().find("<h3><center>央行降息落地 A股迎来新一轮行情</center></h3>"),
        std::string::npos);
    EXPECT_NE(detail->webView->pageText().find("来源于朔衡财经"), std::string::npos);
    // The id must travel from the row through detailId into the article request.
    EXPECT_EQ(requestJsons("160605").back(), "{\"MengLiaoid\":\"5001\"}");
}

TEST(DetailNewsPage, TheArticleHtml) {
    UiTestScope scope;
    const Value article = Value(
        Dictionary::make({{"Title", "<b>涨&跌</b>"},
                          {"Time", "0"},
                          {"Content", "<P>第一段<script>x()</script></P><p>来源于朔衡</p>"}}));
    const std::string indent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
    // Markup in the title and the script tag in the content come out as escaped text, while the
    // paragraph tags survive, with the capital P lowered. The time goes through the same helper as
    // the page, so no formatted date is fixed here.
    EXPECT_EQ(DetailNewsViewController::pageHtml(article),
              "<h3><center>&lt;b&gt;涨&amp;跌&lt;/b&gt;</center></h3>"
              "<p align=\"right\">" +
                  Utils::calcCreateTime("0") +
                  "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>"
                  "<p>" +
                  indent + "第一段&lt;script&gt;x()&lt;/script&gt;</p><p>来源于朔衡</p>");
}

}  // namespace
