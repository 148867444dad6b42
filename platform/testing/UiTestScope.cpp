/*
 * Builds and takes down the surroundings of a screen test. The loop comes first, then the screen
 * size, focus and keyboard, and last the window with its driver; on the way out the driver and the
 * window's content go before the window, and the loop goes last.
 */
#include "platform/testing/UiTestScope.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

UiTestScope::UiTestScope() {
    loop_ = std::make_unique<TestLoop>();
    Screen::main().setSize({320, 568});
    if (auto fr = Responder::currentFirstResponder()) fr->resignFirstResponder();
    Keyboard::reset();
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    driver_ = std::make_unique<UiDriver>(window_);
}

UiTestScope::~UiTestScope() {
    if (auto fr = Responder::currentFirstResponder()) fr->resignFirstResponder();
    Keyboard::reset();
    driver_.reset();
    if (window_) window_->setRootViewController(nullptr);
    window_->removeAllSubviews();
    window_.reset();
    loop_.reset();
}

void UiTestScope::show(const std::shared_ptr<ViewController>& vc) {
    window_->setRootViewController(vc);
    // Lets work queued by the controller's appearance run before the test goes on.
    loop_->runUntilIdle();
}

}  // namespace platform
