// The user picker: the followed list loads at once, ticks follow the chosen ids across the
// followed list and a search, and confirming hands the choice over.
#include "messages/SelectorViewController.h"

#include "core/ui/WDAlert.h"
#include "messages/MessagesTestSupport_test.h"
#include "messages/SearchCell.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Window.h"

namespace {

class PickerTest : public ChatTest {
  protected:
    std::shared_ptr<SelectorViewController> picker;
    std::vector<std::string> finished;

    void SetUp() override {
        ChatTest::SetUp();
        picker = std::make_shared<SelectorViewController>();
        picker->finishAction = [this](const platform::List& chosen) {
            finished.push_back(SelectorViewController::joinedIds(chosen));
        };
        nav->pushViewController(picker, false);
        loadList();
    }
    void TearDown() override {
        picker.reset();
        ChatTest::TearDown();
    }
    std::shared_ptr<SearchCell> row(int i) {
        return std::dynamic_pointer_cast<SearchCell>(
            static_cast<platform::TableView&>(*picker->tableview)
                .cellForRowAtIndexPath(platform::IndexPath{0, i}));
    }
    std::string title() { return picker->rightButton->titleForState(platform::ControlStateNormal); }
};

TEST_F(PickerTest, TicksCountAndSurviveASearch) {
    EXPECT_EQ(picker->title(), "选择用户");
    ASSERT_EQ(countOf("150060"), 1u);
    ASSERT_EQ(picker->tableview->data->count(), 2u);  // 2001, 2003 are followed
    EXPECT_EQ(row(0)->userNameLaebl->text(), "金牛老李");
    EXPECT_EQ(title(), "邀请(0)");
    // Nothing chosen: confirming does nothing.
    ASSERT_TRUE(ui().tap(picker->rightButton));
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);

    ASSERT_TRUE(ui().tap(row(0)));
    ASSERT_TRUE(ui().tap(row(1)));
    EXPECT_EQ(title(), "邀请(2)");
    EXPECT_TRUE(row(0)->isTicked());
    ASSERT_TRUE(ui().tap(row(1)));
    EXPECT_EQ(title(), "邀请(1)");

    // A search for users: 100002 is found; the ticked 2001 is not in it.
    picker->search->setText("新手");
    picker->searchBarSearchButtonClicked(*picker->search);
    settle();
    ASSERT_EQ(picker->tableview->data->count(), 1u);
    EXPECT_EQ(countOf("140410"), 1u);
    ASSERT_TRUE(ui().tap(row(0)));
    EXPECT_EQ(title(), "邀请(2)");
    // Cancelling reloads the followed list, where 2001 is still ticked.
    picker->searchBarCancelButtonClicked(*picker->search);
    settle();
    EXPECT_EQ(picker->tableview->query, "");
    ASSERT_EQ(picker->tableview->data->count(), 2u);
    EXPECT_TRUE(row(0)->isTicked());
    EXPECT_FALSE(row(1)->isTicked());

    ASSERT_TRUE(ui().tap(picker->rightButton));
    EXPECT_EQ(finished, std::vector<std::string>{"2001,100002"});
    EXPECT_TRUE(WDAlert::shareAlert()->HUD);
    WDAlert::shareAlert()->hiddenHUD();
}

// A user who follows nobody gets an empty list: the loading header stops, it does not spin on.
TEST_F(PickerTest, EmptyFollowedListEndsTheLoading) {
    svc.setCannedReply("150060", "[]");
    picker->tableview->launchRefreshing();  // a pull-down, as on opening
    ui().advance(1);
    settle();
    EXPECT_FALSE(picker->tableview->isReloading());
    ui().advance(30);
    EXPECT_TRUE(ui().findAll([](platform::View& v) {
                        auto* a = dynamic_cast<platform::ActivityIndicator*>(&v);
                        return a && a->isAnimating();
                    })
                    .empty());
}

TEST_F(PickerTest, EntryIdsFallBackToUId) {
    const std::pair<platform::Dict, long long> cases[] = {
        {platform::Dictionary::make({{"userId", "12"}, {"UId", 5}}), 12},
        {platform::Dictionary::make({{"userId", 0}, {"UId", 34}}), 34},
        {platform::Dictionary::make({{"UId", "56"}}), 56},
    };
    for (const auto& [entry, id] : cases) EXPECT_EQ(SelectorTable::entryId(entry), id);
    auto list =
        platform::Array::make({platform::Value(cases[0].first), platform::Value(cases[1].first)});
    EXPECT_EQ(SelectorViewController::joinedIds(list), "12,34");
}

// The chat screen's invite creates a group of the chosen users.
TEST_F(PickerTest, ChatInviteCreatesAGroup) {
    auto chat = open("2001", "80001");
    chat->intoSelector();
    loadList();
    auto page = std::dynamic_pointer_cast<SelectorViewController>(nav->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->tableview->data && page->tableview->data->count() == 2u);
    page->tableview->toggled((*page->tableview->data)[1].asDict(), true);
    page->confirm();
    auto bodies = waitForBodies(10040, 1);
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = platform::Json::parse(bodies[0]).value().asDict();
    EXPECT_EQ(sent->intForKey("Type"), 1);
    EXPECT_EQ(sent->stringForKey("Info"), "2003");
    WDAlert::shareAlert()->hiddenHUD();
}

}  // namespace
