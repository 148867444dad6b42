/*
 * Drives text fields, text views and alerts through simulated taps and typing, and checks who gets
 * the keys and what the keyboard reports. Input goes through the test scope's UI driver, whose
 * type() and backspace() return false when no input takes the keys. Delegates defined here refuse
 * or record edits, and notification observers collect names and end frames for the checks.
 */
#include "platform/ui/Keyboard.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// Records each proposed range, refused edits included, so a test can check what the field asked as
// well as what it kept.
struct Filter : TextFieldDelegate {
    std::vector<std::pair<size_t, size_t>> ranges;
    bool returned = false;
    bool shouldChangeCharactersInRange(TextField& f, TextRange r, const std::string& s) override {
        ranges.push_back({r.location, r.length});
        // At most 6 UTF-16 units.
        return utf16Length(f.text()) - r.length + utf16Length(s) <= 6;
    }
    bool textFieldShouldReturn(TextField& f) override {
        returned = true;
        f.resignFirstResponder();
        return false;
    }
};
}  // namespace

TEST(Keyboard, NotificationsFollowTheFirstResponder) {
    UiTestScope t;
    std::vector<std::string> names;
    Rect end;
    for (const char* n : {kKeyboardWillShowNotification, kKeyboardWillHideNotification,
                          kKeyboardWillChangeFrameNotification}) {
        NotificationCenter::defaultCenter().addObserver(n, [&, n](const Notification& note) {
            names.push_back(n);
            // The change of frame comes first and has an end frame too; leaving it out makes the
            // frame checks below depend on the show and hide notifications alone.
            if (std::string(n) != kKeyboardWillChangeFrameNotification)
                end = Keyboard::endFrame(note.userInfo);
        });
    }
    auto a = std::make_shared<TextField>(Rect{10, 100, 200, 30});
    auto b = std::make_shared<TextField>(Rect{10, 150, 200, 30});
    a->setPlaceholder("请输入密码");
    t.window().addSubview(a);
    t.window().addSubview(b);

    ASSERT_TRUE(t.ui().tap("请输入密码"));
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_EQ(names, (std::vector<std::string>{kKeyboardWillChangeFrameNotification,
                                               kKeyboardWillShowNotification}));
    // The test window is 320 by 568, so the shown keyboard starts at y 352.
    EXPECT_EQ(end, Rect(0, 568 - 216, 320, 216));

    // Moving to another field keeps the keyboard up.
    names.clear();
    t.ui().tap(b);
    EXPECT_TRUE(b->isFirstResponder());
    // Neither a hide and show nor a change of kind may be reported when the focus moves between
    // these two fields.
    EXPECT_TRUE(names.empty());

    t.ui().dismissKeyboard();
    EXPECT_FALSE(b->isFirstResponder());
    EXPECT_EQ(names.back(), kKeyboardWillHideNotification);
    // Hidden, it keeps its size and lies just below the window's bottom edge.
    EXPECT_EQ(end, Rect(0, 568, 320, 216));
    EXPECT_FALSE(t.ui().type("x"));  // no text input has the focus
}

TEST(TextField, ChangeFilterSeesUtf16RangesAndReturnKey) {
    UiTestScope t;
    auto f = std::make_shared<TextField>(Rect{10, 100, 200, 30});
    auto filter = std::make_shared<Filter>();
    f->setDelegate(filter);
    t.window().addSubview(f);
    ASSERT_TRUE(f->becomeFirstResponder());
    EXPECT_TRUE(t.ui().type("密码"));
    EXPECT_TRUE(t.ui().type("😀"));  // two UTF-16 units
    EXPECT_EQ(f->text(), "密码😀");
    // The emoji goes in after two units and replaces none, hence location 2 and length 0.
    EXPECT_EQ(filter->ranges.back(), (std::pair<size_t, size_t>{2, 0}));
    t.ui().type("abc");  // would make 7 units: refused
    EXPECT_EQ(f->text(), "密码😀");
    t.ui().backspace();
    // One backspace asks for both units of the emoji, so the surrogate pair is never split.
    EXPECT_EQ(filter->ranges.back(), (std::pair<size_t, size_t>{2, 2}));
    EXPECT_EQ(f->text(), "密码");
    f->secureTextEntry = true;
    // One bullet for each of the two characters; text() still holds the real ones.
    EXPECT_EQ(f->displayText(), "\u2022\u2022");
    t.ui().type("\n");
    EXPECT_TRUE(filter->returned);
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_EQ(f->text(), "密码");
}

TEST(TextView, DelegateFiltersReturnKey) {
    UiTestScope t;
    // Return ends the editing instead of adding a line; the counter shows which edits were carried
    // out.
    struct NoReturn : TextViewDelegate {
        int changes = 0;
        bool shouldChangeTextInRange(TextView& v, TextRange, const std::string& s) override {
            if (s == "\n") {
                v.resignFirstResponder();
                return false;
            }
            return true;
        }
        void textViewDidChange(TextView&) override { ++changes; }
    };
    auto v = std::make_shared<TextView>(Rect{10, 100, 200, 80});
    auto d = std::make_shared<NoReturn>();
    v->setDelegate(d);
    t.window().addSubview(v);
    t.ui().tap(v);
    ASSERT_TRUE(v->isFirstResponder());
    t.ui().type("评论\n");
    EXPECT_EQ(v->text(), "评论");
    // The two characters arrive as one change, and the refused return is not counted as another.
    EXPECT_EQ(d->changes, 1);
    EXPECT_FALSE(v->isFirstResponder());
    EXPECT_FALSE(Keyboard::isShown());
}

// The desktop window draws no keyboard: it reports one of height 0, so focusing an input lifts
// nothing; reset() brings back the phone's height.
TEST(Keyboard, ZeroHeightKeyboardLiftsNothing) {
    UiTestScope t;
    Keyboard::setHeight(0);
    // Starts at a non-zero size, so a height of 0 can only have come from the notification.
    Rect end{1, 1, 1, 1};
    NotificationCenter::defaultCenter().addObserver(
        kKeyboardWillShowNotification,
        [&](const Notification& note) { end = Keyboard::endFrame(note.userInfo); });
    auto field = std::make_shared<TextField>(Rect{10, 400, 200, 30});
    t.window().addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(end.height(), 0);
    // With no height the frame's top and bottom both lie on the window's bottom edge.
    EXPECT_EQ(end.maxY(), t.window().bounds().height());
    Keyboard::reset();
    EXPECT_EQ(Keyboard::height(), Keyboard::kHeight);
}

// Keys typed while a modal alert is up do not reach the input behind it; they reach the
// alert's own field.
TEST(Keyboard, ModalAlertTakesTheKeys) {
    UiTestScope t;
    auto field = std::make_shared<TextField>(Rect{10, 100, 200, 30});
    t.window().addSubview(field);
    ASSERT_TRUE(t.ui().tap(field));
    ASSERT_TRUE(t.ui().type("ab"));
    auto alert = std::make_shared<AlertView>("提示", "请输入账号",
                                             std::weak_ptr<AlertViewDelegate>(), "确定");
    alert->show();
    t.ui().settle();
    // The field behind had the focus when the alert came up, so a false here shows that the alert
    // blocks it.
    EXPECT_FALSE(t.ui().type("cd"));
    EXPECT_FALSE(t.ui().backspace());
    EXPECT_EQ(field->text(), "ab");
    alert->dismissWithClickedButtonIndex(0, false);
    t.ui().settle();
    // No new tap is needed: once the alert is gone, keys reach the field again and "e" follows
    // "ab".
    ASSERT_TRUE(t.ui().type("e"));
    EXPECT_EQ(field->text(), "abe");

    auto ask = std::make_shared<AlertView>("密码", "", std::weak_ptr<AlertViewDelegate>(), "确定");
    ask->alertViewStyle = AlertViewStyle::PlainTextInput;
    ask->show();
    t.ui().settle();
    auto own = ask->textFieldAtIndex(0);
    // The alert's field may be null, so it is tested before it is asked to take the focus.
    ASSERT_TRUE(own && own->becomeFirstResponder());
    ASSERT_TRUE(t.ui().type("x"));
    EXPECT_EQ(own->text(), "x");
    EXPECT_EQ(field->text(), "abe");
    ask->dismissWithClickedButtonIndex(0, false);
}
