#include "account/AccountTestSupport_test.h"
#include "account/identity/InterViewController.h"
#include "account/identity/NickNameViewController.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using platform::Value;

namespace {

class EditorTest : public AccountTest {
  protected:
    std::shared_ptr<NickNameViewController> editor = std::make_shared<NickNameViewController>();
    void SetUp() override {
        AccountTest::SetUp();
        logInAs("100002");
    }
    void open(int status, const std::string& current = "") {
        editor->setStatus(status);
        editor->setTextString(current);
        push(editor);
    }
};

TEST_F(EditorTest, NicknameStopsAt20AndTakesChinese) {
    open(1);
    EXPECT_TRUE(editor->messageTextField->isFirstResponder());
    typeKeys(*editor->messageTextField, "一二三四五六七八九十一二三四五六七八九十廿");
    EXPECT_EQ(editor->messageTextField->text(), "一二三四五六七八九十一二三四五六七八九十");
    ASSERT_TRUE(ui().tap("保存"));
    settleRequests();
    const Value p = sent("110046")[0];
    EXPECT_EQ(p["KeyEnum"].string(), "3");
    EXPECT_EQ(p["Id"].string(), "100002");
    EXPECT_EQ(defaults().stringForKey("NickName"), "一二三四五六七八九十一二三四五六七八九十");
    EXPECT_TRUE(ui().exists("修改成功"));
    EXPECT_EQ(nav->topViewController(), host);
}

// The empty field's placeholder is read whole while the field waits for typing (the clear
// button takes no room before there is text to clear).
TEST_F(EditorTest, ThePlaceholderIsShownWhole) {
    for (const int status : {1, 2, 3}) {
        editor = std::make_shared<NickNameViewController>();
        open(status);
        ASSERT_TRUE(editor->messageTextField->isFirstResponder());
        platform::RecordingGraphicsContext drawn;
        ui().window().paint(drawn);
        auto op = drawn.findText(editor->messageTextField->placeholder());
        ASSERT_TRUE(op) << status;
        EXPECT_FALSE(op->textCut) << status << " " << op->text;
        nav->popViewController(false);
        ui().settle();
    }
}

TEST_F(EditorTest, AnEmptyFieldSavesNothingAndAStyleWritesNoKey) {
    open(2);
    ASSERT_TRUE(ui().tap("保存"));
    settleRequests();
    EXPECT_EQ(countOf("110046"), 0u);
    paste(*editor->messageTextField, "稳中求进");
    ASSERT_TRUE(ui().tap("保存"));
    settleRequests();
    EXPECT_EQ(sent("110046")[0]["InvestRule"].string(), "稳中求进");
    EXPECT_EQ(sent("110046")[0]["KeyEnum"].string(), "16");
    EXPECT_FALSE(defaults().hasKey("NickName"));
    EXPECT_FALSE(defaults().hasKey("NickNum"));
}

TEST_F(EditorTest, AccountNameFiltersNeedsSixAndChangesOnce) {
    open(3, "13800138002");
    EXPECT_TRUE(ui().exists("当前账号：13800138002"));
    typeKeys(*editor->messageTextField, "ab d");
    EXPECT_TRUE(ui().exists("非法字符不可用"));
    EXPECT_EQ(editor->messageTextField->text(), "abd");
    ui().advance(2.1);
    typeKeys(*editor->messageTextField, "ef");
    ASSERT_TRUE(ui().tap("保存"));
    EXPECT_TRUE(ui().exists("请输入6位以上账号"));
    ASSERT_TRUE(ui().tap("确定"));
    EXPECT_EQ(countOf("110048"), 0u);
    typeKeys(*editor->messageTextField, "g");
    ASSERT_TRUE(ui().tap("保存"));
    settleRequests();
    EXPECT_EQ(sent("110048")[0]["UserName"].string(), "abdefg");
    EXPECT_EQ(sent("110048")[0]["UId"].string(), "100002");
    EXPECT_EQ(defaults().stringForKey("NickNum"), "abdefg");

    // A second change is refused by the server; its text shows and the page stays.
    ui().advance(1.1);
    auto again = std::make_shared<NickNameViewController>();
    again->setStatus(3);
    push(again);
    paste(*again->messageTextField, "second1");
    ASSERT_TRUE(ui().tap("保存"));
    settleRequests(0);
    EXPECT_TRUE(ui().exists("账号只能修改一次"));
    EXPECT_EQ(again->messageTextField->text(), "second1");
    EXPECT_EQ(nav->topViewController(), again);
}

struct InterestCase {
    const char* initial;
    std::vector<int> taps;
    const char* sent;
};

class InterestTest : public AccountTest, public ::testing::WithParamInterface<InterestCase> {};

TEST_P(InterestTest, ChoiceIsSentInTheOrderChosen) {
    logInAs("100002");
    auto page = std::make_shared<InterViewController>();
    page->setIntever(GetParam().initial);
    push(page);
    for (int row : GetParam().taps) page->didSelectRowAtIndexPath(*page->tableView, {0, row});
    ASSERT_TRUE(ui().tap("确认"));
    settleRequests();
    ASSERT_EQ(countOf("110046"), 1u);
    const Value p = sent("110046")[0];
    EXPECT_EQ(p["Investment"].string(), GetParam().sent);
    EXPECT_EQ(p["KeyEnum"].string(), "14");
    EXPECT_EQ(nav->topViewController(), host);
}

INSTANTIATE_TEST_SUITE_P(Choices, InterestTest,
                         ::testing::Values(InterestCase{"外汇,黄金", {}, "黄金,外汇"},
                                           InterestCase{"", {5, 1}, "期货,白银"},
                                           InterestCase{"外汇,黄金", {0, 2}, ""},
                                           InterestCase{"股票,原油", {}, "股票"}));

TEST_F(AccountTest, InterestRowsShowCheckmarksForTheInitialChoice) {
    auto page = std::make_shared<InterViewController>();
    page->setIntever("外汇,黄金");
    push(page);
    for (int row = 0; row < 6; ++row) {
        auto cell = page->cellForRowAtIndexPath(*page->tableView, {0, row});
        EXPECT_EQ(cell->accessoryType == platform::TableViewCellAccessory::Checkmark,
                  row == 0 || row == 2)
            << row;
    }
}

}  // namespace
