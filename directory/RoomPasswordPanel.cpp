/*
 * Builds a form 170 points tall in its constructor and ties its two buttons to confirm() and
 * cancel(). Both ways out drop the keyboard first and dismiss the cover last; confirm() also reads
 * the field before either step and reports it while the panel is still up.
 */
#include "directory/RoomPasswordPanel.h"

#include "directory/ModalCover.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {
constexpr double kFieldInset = 8;
}  // namespace

// The frames are worked out once, from the width at construction: on a 320-point screen the panel
// is 260 wide, the field 240 and each button 130.
RoomPasswordPanel::RoomPasswordPanel()
    : View(Rect{30, 94, Screen::main().bounds().width() - 60, 170}) {
    const double w = frame().width();
    setBackgroundColor(Color::rgb(231, 229, 229));
    setCornerRadius(5);
    setClipsToBounds(true);

    title_ = std::make_shared<Label>(Rect{0, 10, w, 30});
    title_->setText("进入密码");
    title_->setFont(Font::boldSystem(20));
    title_->setTextColor(Color::black());
    title_->setTextAlignment(TextAlignment::Center);
    addSubview(title_);

    field_ = std::make_shared<TextField>(Rect{10, 50, w - 20, 40});
    field_->setPlaceholder("请输入密码");
    field_->secureTextEntry = true;
    field_->setBorderColor(Color::lightGray());
    field_->setBorderWidth(1);
    field_->setCornerRadius(5);
    field_->setClipsToBounds(true);
    field_->setBackgroundColor(Color::rgb(218, 213, 213));
    // The placeholder and the dots stand a few points in from the rounded border.
    for (auto* side : {&field_->leftView, &field_->rightView}) {
        *side = std::make_shared<View>(Rect{0, 0, kFieldInset, 40});
        (*side)->setUserInteractionEnabled(false);
    }
    field_->leftViewMode = TextFieldViewMode::Always;
    field_->rightViewMode = TextFieldViewMode::Always;
    addSubview(field_);

    auto line = std::make_shared<View>(Rect{0, 120, w, 1});
    line->setBackgroundColor(Color::lightGray());
    addSubview(line);

    // The buttons start just below the 1-point line and fill what is left: 121 + 49 = 170.
    cancelButton_ = std::make_shared<Button>(Rect{0, 121, w / 2, 49});
    cancelButton_->setTitle("取消");
    okButton_ = std::make_shared<Button>(Rect{w / 2, 121, w / 2, 49});
    okButton_->setTitle("确定");
    okButton_->setBackgroundColor(Color::rgb(216, 216, 216));
    for (auto& b : {cancelButton_, okButton_}) {
        b->titleLabel().setFont(Font::boldSystem(20));
        b->setTitleColor(Color::black());
        addSubview(b);
    }
    // The actions hold a plain pointer because the panel owns the buttons; a shared one would form
    // a cycle and keep the panel alive.
    RoomPasswordPanel* self = this;
    cancelButton_->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->cancel(); }, this);
    okButton_->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->confirm(); }, this);
}

void RoomPasswordPanel::confirm() {
    auto keep = sharedView();  // removing the panel must not end this call's object
    const std::string password = field_->text();
    field_->resignFirstResponder();
    // An empty password skips the callback but still closes the panel. Calling an unset
    // std::function would throw, hence the second test.
    if (!password.empty() && onConfirm) onConfirm(password);
    ModalCover::dismiss(*this);
}

void RoomPasswordPanel::cancel() {
    auto keep = sharedView();
    field_->resignFirstResponder();
    ModalCover::dismiss(*this);
}
