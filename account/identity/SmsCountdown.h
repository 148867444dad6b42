// SmsCountdown: the "获取验证码" button's 60-second countdown shared by the recovery and the
// binding pages: while it runs the button is disabled and shows "%d''"; a repeating 1.0 s
// timer on the main run loop counts down; at 0, or when the server refuses to send a code,
// huifu restores the button. The page owns the countdown; a page that goes stops it.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"

class SmsCountdown : public std::enable_shared_from_this<SmsCountdown> {
  public:
    static constexpr int32_t kSeconds = 60;

    // The 80 x 24 red code button at the frame, calling `action` when tapped.
    static std::shared_ptr<SmsCountdown> create(const platform::Rect& frame,
                                                std::function<void()> action);

    ~SmsCountdown();
    void start();
    void timeSleep();
    void huifu();
    bool counting() const { return timer_ != nullptr; }

    std::shared_ptr<platform::Button> checkPassButton;
    int32_t timeNum = kSeconds;

  private:
    void showNumber();
    std::shared_ptr<platform::Timer> timer_;
};
