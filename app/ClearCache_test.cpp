// The settings page's cache clearing inside the launched application: after the clearing and
// the start-up chain it runs again, the screens are as on a first start, not empty.
#include "app/AppTestFixture.h"
#include "directory/HomePlayViewController.h"
#include "directory/SelectedShowKinds.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "quotes/KindTabStrip.h"
#include "quotes/QuotesListViewController.h"
#include "quotes/SelecteKinds.h"

namespace {

// What the category screens show.
struct Shown {
    std::vector<std::string> roomChooser;   // the tiles of the live-rooms tab's chooser
    std::vector<std::string> roomTabs;      // and its strip once the chooser closed
    bool quotesChooserOpened = false;       // the quotes tab opened its chooser by itself
    std::vector<std::string> quotesChosen;  // that chooser's chosen tiles
    int quotesCandidates = 0;               // and its candidate kinds
    std::vector<std::string> quotesTabs;    // the quotes tab's strip
};

class ClearCacheTest : public AppTest {
  protected:
    template <typename T>
    std::shared_ptr<T> rootOf(int tab) {
        auto nav = std::dynamic_pointer_cast<platform::NavigationController>(
            app->rootTabBarController->viewControllers()[size_t(tab)]);
        return nav ? std::dynamic_pointer_cast<T>(nav->viewControllers().front()) : nullptr;
    }
    void showTab(int tab) {
        app->rootTabBarController->selectedWithIndex(tab);
        settle();
        waitForReplies();
    }
    static std::vector<std::string> tileNames(const CodeChooser& chooser) {
        std::vector<std::string> out;
        for (const auto& t : chooser.editor->rectArray) out.push_back(t->name->text());
        return out;
    }
    Shown look() {
        Shown s;
        showTab(0);
        auto home = rootOf<HomePlayViewController>(0);
        EXPECT_TRUE(home && home->titleScrollView());
        if (!home || !home->titleScrollView()) return s;
        EXPECT_TRUE(ui().tap(ui().findAccessibility("选择分类")));
        waitForReplies();
        if (auto chooser = ui().findClass<SelectedShowKinds>()) {
            s.roomChooser = tileNames(*chooser);
            EXPECT_TRUE(ui().tap(ui().findAccessibility("close")));
            settle();
        }
        // Closing the chooser built the strip again from what is stored.
        for (int i = 0;; ++i) {
            auto b = std::dynamic_pointer_cast<platform::Button>(
                home->titleScrollView()->viewWithTag(HomePlayViewController::kTabTagBase + i));
            if (!b) break;
            s.roomTabs.push_back(b->currentTitle());
        }

        showTab(1);
        if (auto chooser = ui().findClass<SelecteKinds>()) {
            s.quotesChooserOpened = true;
            s.quotesChosen = tileNames(*chooser);
            s.quotesCandidates = chooser->numberOfItemsInSection(*chooser->collection, 0);
            EXPECT_TRUE(ui().tap(ui().findAccessibility("close")));
            settle();
        }
        auto quotes = rootOf<QuotesListViewController>(1);
        EXPECT_TRUE(quotes && quotes->strip);
        if (quotes && quotes->strip)
            for (const auto& b : quotes->strip->buttons) s.quotesTabs.push_back(b->currentTitle());
        return s;
    }
};

TEST_F(ClearCacheTest, AfterTheClearingAndTheChainTheScreensAreAsOnAFirstStart) {
    defaults().setInteger(1, "isFirstKey");  // past the guide, nothing else stored
    launch();
    waitForReplies();
    const Shown first = look();
    ASSERT_GT(first.roomTabs.size(), 1u);  // "推荐" and the stand-in's categories
    EXPECT_EQ(first.roomChooser,
              std::vector<std::string>(first.roomTabs.begin() + 1, first.roomTabs.end()));
    EXPECT_TRUE(first.quotesChooserOpened);
    EXPECT_GT(first.quotesCandidates, 0);

    showTab(4);
    ASSERT_TRUE(ui().tap("功能设置"));
    settle();
    waitForReplies();
    ASSERT_TRUE(ui().tap("清除缓存"));
    settle();
    waitForReplies();  // the chain, and the categories again

    const Shown after = look();
    EXPECT_EQ(after.roomTabs, first.roomTabs);
    EXPECT_EQ(after.roomChooser, first.roomChooser);
    EXPECT_TRUE(after.quotesChooserOpened);
    EXPECT_EQ(after.quotesChosen, first.quotesChosen);
    EXPECT_EQ(after.quotesCandidates, first.quotesCandidates);
    EXPECT_EQ(after.quotesTabs, first.quotesTabs);
    EXPECT_GE(countOf("50534"), 2u);
}

}  // namespace
