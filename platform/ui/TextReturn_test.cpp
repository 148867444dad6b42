// The return key in the text inputs: an input keeps the keyboard across a return key that its
// delegate lets through (the one-line input runs its return action, the multi-line one takes
// the line break), so what is typed after it, Chinese and emoji alike, goes on into the same
// input; only the delegate ends editing.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace platform {
namespace text_return_test {

struct ReturnField : TextFieldDelegate {
    int returns = 0;
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

struct ReturnView : TextViewDelegate {
    int breaks = 0;
    bool shouldChangeTextInRange(TextView&, TextRange, const std::string& text) override {
        breaks += text == "\n";
        return true;
    }
};

TEST(TextReturn, AOneLineInputKeepsTheKeyboardAcrossItsReturnAction) {
    UiTestScope t;
    auto field = std::make_shared<TextField>(Rect{10, 100, 300, 30});
    auto delegate = std::make_shared<ReturnField>();
    field->setDelegate(delegate);
    int exits = 0;
    field->addAction(ControlEventEditingDidEndOnExit, [&exits](Control&) { ++exits; });
    t.window().addSubview(field);
    ASSERT_TRUE(t.ui().tap(field));
    // Typed in pieces as the keyboard sends them, and all at once.
    for (const char* keys : {"第一行", "\n", "第二行", "😀", "👍"}) ASSERT_TRUE(t.ui().type(keys));
    EXPECT_EQ(field->text(), "第一行第二行😀👍");
    EXPECT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(t.ui().type("\n再来😀\n"));
    EXPECT_EQ(field->text(), "第一行第二行😀👍再来😀");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(delegate->returns, 3);
    EXPECT_EQ(exits, 3);
}

TEST(TextReturn, AMultiLineInputTakesTheLineBreakAndKeepsTheKeyboard) {
    UiTestScope t;
    auto view = std::make_shared<TextView>(Rect{10, 100, 300, 80});
    auto delegate = std::make_shared<ReturnView>();
    view->setDelegate(delegate);
    t.window().addSubview(view);
    ASSERT_TRUE(t.ui().tap(view));
    for (const char* keys : {"第一行", "\n", "第二行", "😀", "👍"}) ASSERT_TRUE(t.ui().type(keys));
    EXPECT_EQ(view->text(), "第一行\n第二行😀👍");
    EXPECT_TRUE(view->isFirstResponder());
    ASSERT_TRUE(t.ui().type("\n\n第四行"));
    EXPECT_EQ(view->text(), "第一行\n第二行😀👍\n\n第四行");
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_EQ(delegate->breaks, 3);
    // A backspace takes the last character whole (an emoji is two UTF-16 units).
    ASSERT_TRUE(t.ui().type("👍"));
    ASSERT_TRUE(t.ui().backspace());
    EXPECT_EQ(view->text(), "第一行\n第二行😀👍\n\n第四行");
}

// When editing has ended, keys reach no input and the driver says so: nothing is typed into
// the input that had the keyboard.
TEST(TextReturn, KeysAfterEditingEndedReachNoInput) {
    UiTestScope t;
    auto view = std::make_shared<TextView>(Rect{10, 100, 300, 80});
    t.window().addSubview(view);
    ASSERT_TRUE(t.ui().tap(view));
    ASSERT_TRUE(t.ui().type("第一行"));
    ASSERT_TRUE(view->resignFirstResponder());
    EXPECT_FALSE(t.ui().type("第二行"));
    EXPECT_EQ(view->text(), "第一行");
}

}  // namespace text_return_test
}  // namespace platform
