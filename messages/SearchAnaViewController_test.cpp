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
        handGroupPackets();
        page = std::make_shared<SearchAnaViewController>();
        nav->pushViewController(page, false);
        loadList();
    }
    void TearDown() override {
        page.reset();
        WDAlert::shareAlert()->hiddenHUD();
        ChatTest::TearDown();
    }
    // The create button's picker with "汇市张老师" ticked and "邀请(1)" pressed.
    void createWithOneUser() {
        page->createGroup();
        ui().advance(0.5);
        loadList();
        ASSERT_TRUE(ui().tap("汇市张老师"));
        ASSERT_TRUE(ui().tap("邀请(1)"));
    }
};

TEST_F(ContactsTest, BothListsLoadAndOpenChats) {
    // 100001 follows 2001 "金牛老李" (J) and 2003 "汇市张老师" (H).
    ASSERT_EQ(page->searchTableView->talbeViewArray.size(), 2u);
    EXPECT_EQ(page->searchTableView->talbeViewArray[0].first, "H");
    EXPECT_TRUE(page->searchTableView->bgimage->isHidden());
    // The empty search bar says what it searches for.
    EXPECT_TRUE(ui().find(SearchAnaViewController::kSearchPlaceholder));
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
    createWithOneUser();
    ASSERT_TRUE(WDAlert::shareAlert()->HUD);
    ASSERT_TRUE(loop().runUntil([&] { return nav->viewControllers().size() == 1; }));
    ui().advance(0.5);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    EXPECT_TRUE(ui().exists("创建群成功"));
    // The stand-in numbers new groups from 7001.
    EXPECT_EQ(store()->fetchGroupInfo(7001)->GroupName.value_or(""), "稳健投资者的群组");
}

// A refused create stores nothing and still returns to the root.
TEST_F(ContactsTest, RefusedCreateReturnsToTheRoot) {
    svc.setLinkSilent(service::Link::kMain, true);
    createWithOneUser();
    const std::string json = R"({"Type":1,"GroupId":0,"FromId":100001,"Info":"0"})";
    ManageGroupPackage::groupInfoResult(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    ui().advance(0.5);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(WDAlert::shareAlert()->HUD);
    EXPECT_TRUE(ui().exists("创建群失败"));
    EXPECT_FALSE(store()->fetchGroupInfo(0)->GroupName.has_value());
}

// A stand-in that takes the create and answers only when the test says.
class LateContactsTest : public ContactsTest {
  protected:
    void SetUp() override {
        holdGroupAnswers();
        ContactsTest::SetUp();
    }
};

// After "数据请求超时" the user goes back to the contacts page and opens its groups; the late
// answer says the group exists, the group list asks again and shows it, and the page stays.
TEST_F(LateContactsTest, LateAnswerRefreshesTheGroupsAndStays) {
    createWithOneUser();
    ui().advance(31);
    ASSERT_TRUE(ui().exists("数据请求超时"));
    ASSERT_TRUE(ui().tap("@back"));
    ui().advance(0.5);
    ASSERT_EQ(nav->topViewController(), page);
    auto seg = ui().findClass<platform::SegmentedControl>();
    ASSERT_TRUE(seg);
    ui().tapAt(seg->convertPoint(seg->segmentRect(1).center(), nullptr));
    ui().settle();
    ASSERT_EQ(page->groupTable->data->count(), 1u);

    // The group the stand-in made meanwhile, and its answer.
    {
        std::lock_guard lock(svc.state().mutex());
        service::JsonDoc group;
        ASSERT_TRUE(service::parseJson(
            R"({"Id":7301,"GroupName":"迟到的群","GroupIcon":"","CreaterId":100001,)"
            R"("CreatorNickName":"稳健投资者","Members":[100001,2003],"Invited":[]})",
            group));
        auto& a = svc.state().allocator();
        svc.state().data("groups").PushBack(service::Json(group, a), a);
    }
    const size_t asked = countOf("140418");
    ASSERT_NO_FATAL_FAILURE(pushGroupPacket(kLateCreateAnswer));
    ASSERT_TRUE(loop().runUntil([&] { return countOf("140418") > asked; }));
    settle();
    EXPECT_TRUE(ui().exists("创建群成功"));
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(page->groupTable->data->count(), 2u);
    EXPECT_TRUE(ui().find("迟到的群"));
    EXPECT_EQ(store()->fetchGroupInfo(7301)->GroupName.value_or(""), "迟到的群");
}

}  // namespace
