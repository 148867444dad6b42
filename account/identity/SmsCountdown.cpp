#include "account/identity/SmsCountdown.h"

#include <cstdio>

#include "core/util/ColorHelper.h"

std::shared_ptr<SmsCountdown> SmsCountdown::create(const platform::Rect& frame,
                                                   std::function<void()> action) {
    auto countdown = std::make_shared<SmsCountdown>();
    auto button = std::make_shared<platform::Button>(frame);
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    button->setBackgroundImage(ColorImage::imageWithColor(platform::Color::rgb(252, 13, 27)),
                               platform::ControlStateNormal);
    button->setBackgroundImage(ColorImage::imageWithColor(platform::Color::rgb(253, 80, 91)),
                               platform::ControlStateSelected);
    button->setTitle("获取验证码");
    button->setTitleColor(platform::Color::white());
    button->titleLabel().setFont(platform::Font::system(14));
    button->addAction(platform::ControlEventTouchUpInside,
                      [action = std::move(action)](platform::Control&) {
                          if (action) action();
                      });
    countdown->checkPassButton = button;
    return countdown;
}

void SmsCountdown::showNumber() {
    char title[32];
    std::snprintf(title, sizeof title, "%d''", timeNum);
    checkPassButton->setTitle(title);
    checkPassButton->setTitle(title, platform::ControlStateDisabled);
}

void SmsCountdown::start() {
    if (timer_) return;
    checkPassButton->setEnabled(false);
    showNumber();
    std::weak_ptr<SmsCountdown> weak = weak_from_this();
    timer_ = platform::Timer::scheduledTimer(std::chrono::seconds(1), true, [weak] {
        if (auto self = weak.lock()) self->timeSleep();
    });
}

SmsCountdown::~SmsCountdown() {
    if (timer_) timer_->invalidate();
}

void SmsCountdown::timeSleep() {
    checkPassButton->setEnabled(false);
    --timeNum;
    showNumber();
    if (timeNum <= 0) huifu();
}

void SmsCountdown::huifu() {
    if (timer_) {
        auto timer = std::move(timer_);
        timer->invalidate();
    }
    timeNum = kSeconds;
    checkPassButton->setEnabled(true);
    checkPassButton->setTitle("获取验证码");
    checkPassButton->setTitle("获取验证码", platform::ControlStateDisabled);
}
