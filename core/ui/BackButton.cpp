/*
 * Wraps the caller's action in a picture button and makes it the page's left bar item, replacing
 * an earlier one. The returned button is the one on the bar.
 */
#include "core/ui/BackButton.h"

#include "platform/ui/NavigationItem.h"

std::shared_ptr<platform::Button> addBackButton(platform::ViewController& page,
                                                std::function<void()> action) {
    auto button = std::make_shared<platform::Button>(platform::Rect(0, 0, 33, 32));
    button->setBackgroundImage("btn_back_normal.png", platform::ControlStateNormal);
    button->setBackgroundImage("btn_back_pressed.png", platform::ControlStateHighlighted);
    button->setAccessibilityLabel("back");
    // The button stores the action and an empty one is ignored. Since the page holds the button,
    // an action should not own the page, or the two would keep each other alive.
    button->addAction(platform::ControlEventTouchUpInside,
                      [action = std::move(action)](platform::Control&) {
                          if (action) action();
                      });
    page.navigationItem().leftBarButtonItem = std::make_shared<platform::BarButtonItem>(button);
    return button;
}
