// The contacts page: analysts in pinyin sections, the group list and the local group table,
// opening chats, and group creation returning to the root page.
#include "messages/SearchAnaViewController.h"

#include "core/ui/WDAlert.h"
#include "messages/ManageGroupPackage.h"
#include "messages/MessagesTestSupport_test.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"

namespace {

TEST(SearchAnaSections, LettersAndOrder) {
    const std::pair<platform::Value, const char*> letters[] = {
        {platform::Value("张三"), "Z"},  {platform::Value("alice"), "A"},
        {platform::Value("3d"), "#"},    {platform::Value(" \n李四 "), "L"},
        {platform::Value("   "), "#"},   {platform::Value(""), "#"},
        {platform::Value(), "#"},        {platform::Value("!x"), "#"},
        {platform::Value("Émile"), "#"}, {platform::Value("😀"), "#"},
    };
    for (const auto& [name, letter] : letters)
        EXPECT_EQ(SearchAnaTableView::letterFor(name), letter) << name.description();
    auto list = platform::Array::make();
    for (const char* n : {"张三", "alice", "3d", "ann", "赵六"})
        list->addObject(platform::Value(platform::Dictionary::make({{"NickName", n}})));
    auto sections = SearchAnaTableView::sectionsFor(list);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].first, "#");
    EXPECT_EQ(sections[1].first, "A");
    ASSERT_EQ(sections[1].second.size(), 2u);
    EXPECT_EQ(sections[1].second[1]->stringForKey("NickName"), "ann");  // reply order
    EXPECT_EQ(sections[2].first, "Z");
    EXPECT_EQ(sections[2].second[1]->stringForKey("NickName"), "赵六");
}

class ContactsTest : public ChatTest {
  protected:
    std::shared_ptr<SearchAnaViewController> page;
    void SetUp() override {
        ChatTest::SetUp();
        Pages::registerPage("TalkViewController",
                            [] { return std::make_shared<TalkViewController>(); });
        page = std::make_shared<SearchAnaViewController>();
        nav->pushViewController(page, false);
        for (int i = 0; i < 2; ++i) {
            scope.window().layoutIfNeeded();
            ui().advance(1);
            settle();
        }
    }
    void TearDown() override {
        page.reset();
        ChatTest::TearDown();
    }
};

TEST_F(ContactsTest, BothListsLoadAndOpenChats) {
    // 100001 follows 2001 "金牛老李" (J) and 2003 "汇市张老师" (H).
    ASSERT_EQ(page->searchTableView->talbeViewArray.size(), 2u);
    EXPECT_EQ(page->searchTableView->talbeViewArray[0].first, "H");
    EXPECT_TRUE(page->searchTableView->bgimage->isHidden());
    ASSERT_EQ(page->groupTable->data->count(), 1u);
    EXPECT_EQ(store()->fetchGroupInfo(6001)->GroupName.value_or(""), "黄金交流群");

    page->openGroupChat((*page->groupTable->data)[0].asDict());
    ui().advance(0.5);
    auto chat = std::dynamic_pointer_cast<TalkViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->isGroup);
    EXPECT_EQ(chat->talkAnaId, "6001");
    EXPECT_EQ(chat->roomId, "6001");
    EXPECT_EQ(chat->groupDict->stringForKey("GroupName"), "黄金交流群");
}

// On the groups segment the first group row shows below the search bar and a tap on it opens
// the group's chat.
TEST_F(ContactsTest, FirstGroupRowIsNotUnderTheSearchBar) {
    auto seg = ui().findClass<platform::SegmentedControl>();
    ASSERT_TRUE(seg);
    ui().tapAt(seg->convertPoint(seg->segmentRect(1).center(), nullptr));
    ui().settle();
    ASSERT_FALSE(page->groupTable->isHidden());
    auto row = ui().find("黄金交流群");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->frameInWindow().intersects(page->search->frameInWindow()));
    ASSERT_TRUE(ui().tap(row));
    ui().advance(0.5);
    auto chat = std::dynamic_pointer_cast<TalkViewController>(nav->topViewController());
    ASSERT_TRUE(chat);
    EXPECT_TRUE(chat->isGroup);
}

TEST_F(ContactsTest, AnErrorReplyKeepsTheGroups) {
    page->groupTable->takeReply(platform::Value(platform::Dictionary::make({{"Code", 1}})));
    EXPECT_EQ(page->groupTable->data->count(), 1u);
    EXPECT_EQ(store()->fetchGroupInfo(6001)->GroupName.value_or(""), "黄金交流群");
    // A reply with an empty list empties both.
    page->groupTable->takeReply(platform::Value(
        platform::Dictionary::make({{"Code", 0}, {"Data", platform::Array::make()}})));
    EXPECT_EQ(page->groupTable->data->count(), 0u);
    EXPECT_FALSE(page->groupTable->placeHolder->isHidden());
    EXPECT_FALSE(store()->fetchGroupInfo(6001)->GroupName.has_value());
}

TEST_F(ContactsTest, CreateResultReturnsToTheRoot) {
    page->createGroup();
    ui().advance(0.5);
    const std::string json =
        R"({"Type":1,"GroupId":7009,"GroupName":"新群","FromId":100001,"Info":"1"})";
    WDAlert::shareAlert()->showLodingWithTitle("邀请中...");
    ManageGroupPackage::groupInfoResult(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    ui().advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    EXPECT_EQ(store()->fetchGroupInfo(7009)->GroupName.value_or(""), "新群");
}

}  // namespace
