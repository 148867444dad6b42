// UiTestScope: the set-up of a screen test. While it lives: a fresh main run
// loop on a virtual clock and a fresh notification centre (TestLoop), a
// screen of 320 x 568 points, a key window, no keyboard and no first
// responder, and a driver for the window.
//
//   UiTestScope t;
//   t.show(std::make_shared<MyPage>());  // root controller, appeared
//   t.ui().tap("确定");
#pragma once

#include <memory>

#include "platform/foundation/TestLoop.h"
#include "platform/testing/UiDriver.h"

namespace platform {

class ViewController;
class Window;

class UiTestScope {
  public:
    UiTestScope();
    ~UiTestScope();
    UiTestScope(const UiTestScope&) = delete;
    UiTestScope& operator=(const UiTestScope&) = delete;

    TestLoop& loop() { return *loop_; }
    Window& window() { return *window_; }
    const std::shared_ptr<Window>& windowPtr() const { return window_; }
    UiDriver& ui() { return *driver_; }
    // Makes vc the window's root (it appears) and lets the loop run.
    void show(const std::shared_ptr<ViewController>& vc);

  private:
    std::unique_ptr<TestLoop> loop_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<UiDriver> driver_;
};

}  // namespace platform
