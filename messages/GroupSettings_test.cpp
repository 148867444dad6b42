// The group pages: the settings rows of the owner and of a member, leaving the group, the
// members in rows of four with removal by long press, and the rename page's limit.
#include "core/store/GroupInfo.h"
#include "core/ui/WDAlert.h"
#include "messages/EditViewController.h"
#include "messages/ManageGroupPackage.h"
#include "messages/MemberTableViewCell.h"
#include "messages/MembersViewController.h"
#include "messages/MessagesTestSupport_test.h"
#include "messages/TableViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

namespace {

class GroupPagesTest : public ChatTest {
  protected:
    // `owner` becomes "CreaterId", the value that decides whether the user counts as the owner.
    // The id is text here, as an entry may hold it as text or as a number.
    static platform::Dict group(const std::string& owner) {
        return platform::Dictionary::make({{"Id", "6001"},
                                           {"GroupName", "黄金交流群"},
                                           {"GroupIcon", ""},
                                           {"CreaterId", owner},
                                           {"CreatorNickName", "稳健投资者"}});
    }
    // groupDict is set before the push, since the page reads it while it builds its rows. The half
    // second lets the push finish before a test touches the page.
    std::shared_ptr<TableViewController> settingsFor(const std::string& owner) {
        auto page = std::make_shared<TableViewController>();
        page->groupDict = group(owner);
        nav->pushViewController(page, false);
        ui().advance(0.5);
        return page;
    }
    // Looks two levels down, in the views inside the cell's cards, and returns the first label's
    // text. With no label it returns an empty string, which fails the comparison in the test.
    static std::string cardTitle(platform::TableViewCell& cell) {
        for (const auto& card : cell.contentView().subviews())
            for (const auto& v : card->subviews())
                if (auto label = std::dynamic_pointer_cast<platform::Label>(v))
                    return label->text();
        return {};
    }
    void receive(const std::string& json) {
        ManageGroupPackage::groupInfoResult(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    }
};

TEST_F(GroupPagesTest, OwnerAndMemberRows) {
    struct Case {
        std::string owner;
        const char* membersTitle;
        const char* redTitle;
        bool disclosureOnName;
    };
    // kOwn as creator gives the owner's page, any other id a member's page. The same checks run on
    // both, so a title or arrow swapped between the roles shows up.
    for (const Case& c : {Case{kOwn, "群成员管理", "解散该群", true},
                          Case{"100002", "群成员", "退出该群", false}}) {
        auto page = settingsFor(c.owner);
        auto& table = *page->tableView;
        EXPECT_EQ(page->isOwner, c.owner == kOwn);
        auto name = page->cellForRowAtIndexPath(table, platform::IndexPath{0, 0});
        ASSERT_TRUE(name);
        EXPECT_EQ(cardTitle(*name), "群名称");
        EXPECT_EQ(name->accessoryType == platform::TableViewCellAccessory::DisclosureIndicator,
                  c.disclosureOnName);
        auto members = page->cellForRowAtIndexPath(table, platform::IndexPath{0, 2});
        EXPECT_EQ(cardTitle(*members), c.membersTitle);
        EXPECT_EQ(members->accessoryType, platform::TableViewCellAccessory::DisclosureIndicator);
        EXPECT_EQ(page->rowTitle(1, 0), c.redTitle);
        // A member's name row opens nothing.
        if (c.owner != kOwn) {
            page->didSelectRowAtIndexPath(table, platform::IndexPath{0, 0});
            ui().advance(0.5);
            EXPECT_EQ(nav->topViewController(), page);
        }
        // Both cases share one navigation stack, so the first page is popped before the next is
        // pushed.
        nav->popToRootViewController(false);
        ui().advance(0.5);
    }
}

TEST_F(GroupPagesTest, DissolveGoesOutAtOnceAndItsResultLeaves) {
    // One stored message of group 6001 serves as the marker: it must survive the two results that
    // do not concern this page and be gone after the real one.
    ASSERT_TRUE(
        store()->insertOnePrivateMessage(storedRow("6001", "6001", "1", "hi"), std::string(kOwn)));
    auto page = settingsFor(kOwn);
    // A failed result keeps the page; a dissolve of another group too.
    receive(R"({"Type":4,"GroupId":6001,"FromId":100001,"Info":"0"})");
    // The empty Info tells of no refusal, so only the different group id, 7001 against the page's
    // 6001, can keep the page open here.
    receive(R"({"Type":4,"GroupId":7001,"FromId":100002,"GroupName":"别的群","Info":""})");
    ui().advance(0.5);
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(store()->getPrivateOnePerson("6001", kOwn).size(), 1u);

    handGroupPackets();
    // Row 0 of section 1 is the red row. No alert is answered between the tap and the wait for the
    // packet, so the request has to go out at once.
    page->didSelectRowAtIndexPath(*page->tableView, platform::IndexPath{1, 0});
    auto bodies = waitForBodies(10040, 1);
    // Stops the test if no packet came, as the next line reads the first body.
    ASSERT_EQ(bodies.size(), 1u);
    auto sent = platform::Json::parse(bodies[0]).value().asDict();
    EXPECT_EQ(sent->intForKey("Type"), 4);
    EXPECT_EQ(sent->intForKey("GroupId"), 6001);
    EXPECT_EQ(sent->stringForKey("Info"), "");
    // The stand-in's own result arrives over the link: the page leaves, the history goes.
    ASSERT_TRUE(loop().runUntil([&] { return nav->topViewController() != page; }));
    // The handler is shared state that outlives this test, so it is cleared once the result has
    // been seen.
    CommonObject::groupManageHandler = nullptr;
    EXPECT_TRUE(store()->getPrivateOnePerson("6001", kOwn).empty());
}

TEST_F(GroupPagesTest, IconUploadAndItsReplies) {
    auto page = settingsFor(kOwn);
    page->imagePicked(platform::Image::withColor(platform::Color::red(), {20, 20}));
    settle();
    // group() starts with an empty "GroupIcon", so an address found here can only have been
    // written after the upload was answered.
    const std::string icon = page->groupDict->stringForKey("GroupIcon");
    EXPECT_EQ(icon.rfind("http://127.0.0.1:", 0), 0u) << icon;
    EXPECT_TRUE(ui().exists("修改成功"));
    // Gives the toast time to vanish. The same text is looked for again below and must not be
    // found in an old toast.
    ui().advance(2);
    // The stand-in refuses an unknown group.
    page->groupDict->setObject(platform::Value("999"), "Id");
    page->imagePicked(platform::Image::withColor(platform::Color::red(), {20, 20}));
    settle();
    EXPECT_TRUE(ui().exists("修改失败"));
    // The refused upload leaves the earlier address in place, so the page goes on showing an icon
    // that exists.
    EXPECT_EQ(page->groupDict->stringForKey("GroupIcon"), icon);
    // A picture from the library goes up as the icon.
    page->groupDict->setObject(platform::Value("6001"), "Id");
    // Replaces the picker's pictures with a single blue one, so the tap below has a known target.
    // The setting is shared and is undone by useAlbumFolder after the upload.
    platform::ImagePickerController::setLibrary(
        {platform::Image::withColor(platform::Color::blue(), {20, 20})});
    page->changeIcon();
    ui().advance(0.5);
    ASSERT_TRUE(ui().tap("从手机相册选择"));
    ui().advance(0.5);
    ASSERT_TRUE(ui().tap("@相册1"));
    settle();
    platform::ImagePickerController::useAlbumFolder();
    // A different address from the first upload proves that the library picture was sent and its
    // reply taken over; the toast alone would not show that.
    EXPECT_NE(page->groupDict->stringForKey("GroupIcon"), icon);
    EXPECT_TRUE(ui().exists("修改成功"));
    ui().advance(2);
    // The camera is not available here.
    page->changeIcon();
    ui().advance(0.5);
    ASSERT_TRUE(ui().tap("拍照"));
    ui().advance(0.5);
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), "相机不可用");
    ASSERT_TRUE(ui().tap("知道了"));
}

// Covers the grid and the removal in one run, because the removal relies on mapping a cell's row
// and slot back to an index in `members`.
TEST_F(GroupPagesTest, NineMembersInRowsOfFourAndRemoval) {
    auto page = std::make_shared<MembersViewController>();
    page->groupDict = group(kOwn);
    nav->pushViewController(page, false);
    ui().advance(0.5);
    settle();
    // The stand-in's group 6001 has two members; nine make rows of 4, 4 and 1.
    ASSERT_EQ(page->members->count(), 2u);
    // The list is put into the page directly, past the service, to get a last row that is only
    // partly filled.
    auto list = platform::Array::make();
    // Member i has the id 200 + i, except that i = 0 is the user. An id in a packet therefore
    // tells which index was used.
    for (int i = 0; i < 9; ++i)
        list->addObject(platform::Value(platform::Dictionary::make(
            {{"userId", i == 0 ? std::string(kOwn) : std::to_string(200 + i)},
             {"nickName", "成员" + std::to_string(i)},
             {"headImg", ""}})));
    page->members = list;
    page->tableView->reloadData();
    ui().advance(0.1);
    // Nine members at four to a row need three rows; 9 / 4 rounded down would lose the last one.
    ASSERT_EQ(page->tableView->numberOfRowsInSection(0), 3);
    // Index 8 lands in row 8 / 4 = 2, slot 8 % 4 = 0, so only the first slot of this row is in
    // use.
    auto last = std::dynamic_pointer_cast<MemberTableViewCell>(
        page->tableView->cellForRowAtIndexPath(platform::IndexPath{0, 2}));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->imageArray[0]->isHidden());
    EXPECT_EQ(last->labelArray[0]->text(), "成员8");
    // The unused slots must be hidden explicitly, as a cell has four slots whatever the row holds.
    for (int k = 1; k < 4; ++k) EXPECT_TRUE(last->imageArray[size_t(k)]->isHidden());
    auto first = std::dynamic_pointer_cast<MemberTableViewCell>(
        page->tableView->cellForRowAtIndexPath(platform::IndexPath{0, 0}));
    EXPECT_EQ(first->imageArray[0]->borderWidth(), 2);  // our own avatar
    EXPECT_EQ(first->imageArray[1]->borderWidth(), 0);

    // A long press on our own avatar does nothing; on member 2 it asks.
    ASSERT_TRUE(ui().longPress(first->imageArray[0]));
    EXPECT_TRUE(platform::AlertView::visibleAlerts().empty());
    // The pending index must stay unset as well, or a later removal result could drop the user
    // from the list.
    EXPECT_FALSE(page->pendingRemoval);
    // Row 0, slot 2 is index 2, whose id is 202; that is the id expected in the packet's Info
    // below.
    ASSERT_TRUE(ui().longPress(first->imageArray[2]));
    ASSERT_EQ(platform::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::visibleAlerts()[0]->message(), "是否剔除该成员");
    ASSERT_TRUE(ui().tap("是"));
    auto bodies = waitForBodies(10040, 1);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(platform::Json::parse(bodies[0]).value().asDict()->stringForKey("Info"), "202");
    // A failed result keeps the member; a successful one drops exactly it.
    receive(R"({"Type":3,"GroupId":6001,"FromId":100001,"Info":"0"})");
    EXPECT_EQ(page->members->count(), 9u);
    // A failed result also clears the pending index, so a later result cannot act on it.
    EXPECT_FALSE(page->pendingRemoval);
    // Set by hand, since the failure has just cleared it; this stands in for a second long press
    // on the same member.
    page->pendingRemoval = 2;
    receive(R"({"Type":3,"GroupId":6001,"FromId":100001,"Info":"1"})");
    ASSERT_EQ(page->members->count(), 8u);
    // Member 3 has moved up to index 2, which shows that exactly member 2 was taken out and the
    // order kept.
    EXPECT_EQ((*page->members)[2].asDict()->stringForKey("nickName"), "成员3");
}

// Asks the delegate method directly and then runs done twice, once with an empty name and once
// with a valid one.
TEST_F(GroupPagesTest, NameTakesTwelveCharactersTypedOrPasted) {
    auto edit = std::make_shared<EditViewController>();
    edit->groupDict = group(kOwn);
    nav->pushViewController(edit, false);
    ui().advance(0.5);
    auto& field = *edit->textfild;
    struct Case {
        const char* text;
        platform::TextRange range;
        const char* replacement;
        bool accepted;
    };
    // The range is start and length. Each of these Chinese characters counts as one although it
    // takes three bytes in UTF-8, so a byte count would refuse the first case. The long paste
    // makes 3 + 10 = 13 and fails; the last case makes 3 + 9 = 12 and just fits.
    const Case cases[] = {
        {"一二三四五六七八九十一", {11, 0}, "二", true},     // 11 + 1
        {"一二三四五六七八九十一二", {12, 0}, "三", false},  // 12 at its end
        {"一二三四五六七八九十一二", {11, 1}, "", true},     // deleting
        {"一二三", {0, 0}, "四五六七八九十一二三", false},   // a paste past the limit
        {"一二三", {3, 0}, "abcdefghi", true},
    };
    for (const auto& c : cases) {
        field.setText(c.text);
        // The method only answers yes or no and the field is not changed, so each case starts from
        // the text set for it.
        EXPECT_EQ(edit->shouldChangeCharactersInRange(field, c.range, c.replacement), c.accepted)
            << c.text << " + " << c.replacement;
    }
    field.setText("");
    // The empty name returns before a request is made and leaves the page open, so the same page
    // can be used for the valid name next.
    edit->done();
    ui().advance(0.1);
    EXPECT_TRUE(ui().exists("群名称不能为空"));
    field.setText("新名字");
    platform::Dict renamed;
    edit->finishAction = [&](const platform::Dict& g) { renamed = g; };
    edit->done();
    settle();
    // finishAction is the only writer of `renamed`, so a non-null value proves that the reply's
    // group entry reached the opener.
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->stringForKey("GroupName"), "新名字");
    EXPECT_TRUE(ui().exists("修改成功"));
}

}  // namespace
