// What covers the window takes the touches of what lies under it: an alert with a text input
// is modal (the page under it takes no tap, by a control or a gesture, until it is
// dismissed, while its own field and buttons work), and so is any plain view laid over the
// whole window, such as a dimmed backdrop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform {
namespace alert_modal_test {

// A page of what a tap can reach: a button, a tile with a tap gesture, a field.
struct TappablePage {
    std::shared_ptr<Button> button;
    std::shared_ptr<View> tile;
    std::shared_ptr<TextField> field;
    int buttonTaps = 0;
    int tileTaps = 0;

    explicit TappablePage(Window& window) {
        button = std::make_shared<Button>(Rect{20, 60, 120, 44});
        button->setTitle("微信");
        button->addAction(ControlEventTouchUpInside, [this](Control&) { ++buttonTaps; });
        window.addSubview(button);
        tile = std::make_shared<View>(Rect{180, 60, 120, 120});
        auto tap = std::make_shared<TapGesture>([this](GestureRecognizer&) { ++tileTaps; });
        tile->addGestureRecognizer(tap);
        window.addSubview(tile);
        field = std::make_shared<TextField>(Rect{20, 480, 280, 36});
        window.addSubview(field);
    }
    // Taps each of them at its middle.
    void tapAll(UiTestScope& t) {
        t.ui().tap(button);
        t.ui().tap(tile);
        t.ui().tap(field);
    }
};

TEST(AlertModal, AnAlertWithATextInputTakesEveryTouchOfThePageUnderIt) {
    UiTestScope t;
    TappablePage page(t.window());
    auto alert = std::make_shared<AlertView>("进入密码", "", std::weak_ptr<AlertViewDelegate>(),
                                             "取消", std::vector<std::string>{"确定"});
    alert->alertViewStyle = AlertViewStyle::PlainTextInput;
    int clicked = -1;
    alert->onClick = [&clicked](int index) { clicked = index; };
    alert->show();
    t.ui().settle();
    auto own = alert->textFieldAtIndex(0);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->isFirstResponder());

    page.tapAll(t);
    EXPECT_EQ(page.buttonTaps, 0);
    EXPECT_EQ(page.tileTaps, 0);
    EXPECT_FALSE(page.field->isFirstResponder());
    EXPECT_TRUE(alert->isVisible());
    // Its own field keeps the keys and its buttons work.
    EXPECT_TRUE(own->isFirstResponder());
    ASSERT_TRUE(t.ui().type("12.5"));
    EXPECT_EQ(own->text(), "12.5");
    t.ui().tap(own);
    EXPECT_TRUE(own->isFirstResponder());
    ASSERT_TRUE(t.ui().tap("确定"));
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(alert->isVisible());

    // Dismissed, the page takes its touches again.
    page.tapAll(t);
    EXPECT_EQ(page.buttonTaps, 1);
    EXPECT_EQ(page.tileTaps, 1);
    EXPECT_TRUE(page.field->isFirstResponder());
}

// A plain view over the whole window (no action of its own) is what the touches hit: nothing
// under it hears of them; a clear one takes them as well, a hidden one does not.
TEST(AlertModal, AViewOverTheWindowTakesTheTouchesOfWhatLiesUnderIt) {
    const struct {
        const char* what;
        Color colour;
        bool hidden;
        bool interactive;
        bool takes;
    } cases[] = {
        {"dimmed backdrop", Color::black().withAlpha(0.4), false, true, true},
        {"clear backdrop", Color::clear(), false, true, true},
        {"hidden backdrop", Color::black().withAlpha(0.4), true, true, false},
        {"backdrop without interaction", Color::black().withAlpha(0.4), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiTestScope t;
        TappablePage page(t.window());
        auto backdrop = std::make_shared<View>(t.window().bounds());
        backdrop->setBackgroundColor(c.colour);
        backdrop->setHidden(c.hidden);
        backdrop->setUserInteractionEnabled(c.interactive);
        t.window().addSubview(backdrop);
        page.tapAll(t);
        const int reached = c.takes ? 0 : 1;
        EXPECT_EQ(page.buttonTaps, reached);
        EXPECT_EQ(page.tileTaps, reached);
        EXPECT_EQ(page.field->isFirstResponder(), !c.takes);
    }
}

}  // namespace alert_modal_test
}  // namespace platform
