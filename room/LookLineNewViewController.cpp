#include "room/LookLineNewViewController.h"

#include "platform/render/Color.h"
#include "platform/ui/Screen.h"

using namespace platform;

void LookLineNewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const double w = Screen::main().bounds().width();
    view()->setBackgroundColor(Color::rgb(30, 30, 36));

    std::string title = dicts_ ? dicts_->stringForKey("Title") : std::string();
    titleLabel_ = std::make_shared<Label>(Rect{10, 60, w - 20, 30});
    titleLabel_->setText(title.empty() ? "直播间 " + roomId_ : title);
    titleLabel_->setTextColor(Color::white());
    titleLabel_->setFont(Font::boldSystem(18));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    view()->addSubview(titleLabel_);

    closeButton_ = std::make_shared<Button>(Rect{(w - 120) / 2, 120, 120, 40});
    closeButton_->setTitle("关闭");
    closeButton_->setTitleColor(Color::white());
    closeButton_->setBackgroundColor(Color::rgb(255, 7, 0));
    closeButton_->setCornerRadius(5);
    LookLineNewViewController* self = this;
    closeButton_->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->closeAction(); }, this);
    view()->addSubview(closeButton_);
}

void LookLineNewViewController::closeAction() {
    dismissViewController(true);
}
