/*
 * Lays out a two-field form with frames computed from the screen width, and checks it field by
 * field when the button is tapped. viewDidLoad() creates the fields that apply() reads, so apply()
 * needs a loaded view. The first check that fails shows an alert and ends the tap; otherwise a
 * request goes out, and its reply decides the last alert.
 */
#include "core/pages/TavrinLoginViewController.h"

#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {

// Characters as the platform counts a text's length (UTF-16 units).
size_t textLength(const std::string& s) {
    // Counting UTF-16 units keeps a multi-byte character from counting several times: eleven
    // full-width digits give 11 here, though they take 33 bytes in UTF-8.
    return Value(s).length();
}

std::shared_ptr<platform::TextField> field(const Rect& frame, const std::string& placeholder) {
    auto f = std::make_shared<platform::TextField>(frame);
    f->setPlaceholder(placeholder);
    f->placeholderColor = Color::rgb(170, 170, 175);
    f->font = platform::Font::system(16);
    f->setBackgroundColor(Color::white());
    return f;
}

}  // namespace

TavrinLoginViewController::TavrinLoginViewController() {
    setTitle("官方开户平台");
}

void TavrinLoginViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const double sw = platform::Screen::main().size().width;
    view()->setBackgroundColor(Color::rgb(235, 240, 245));

    auto nameLabel = std::make_shared<platform::Label>(Rect(15, 30, 50, 44));
    nameLabel->setText("姓名");
    view()->addSubview(nameLabel);
    // The field starts at 70 and leaves 15 free on the right, hence sw - 85: on a screen 375 wide
    // it is 290 wide and ends at 360.
    nameField = field(Rect(70, 30, sw - 85, 44), "请填写真实姓名");
    view()->addSubview(nameField);

    auto phoneLabel = std::make_shared<platform::Label>(Rect(15, 84, 50, 44));
    phoneLabel->setText("手机");
    view()->addSubview(phoneLabel);
    phoneField = field(Rect(70, 84, sw - 85, 44), "请填写11位手机号码");
    phoneField->keyboardType = platform::KeyboardType::NumberPad;
    view()->addSubview(phoneField);

    applyButton = std::make_shared<platform::Button>(Rect(15, 150, sw - 30, 44));
    applyButton->setTitle("立即申请");
    applyButton->setTitleColor(Color::white());
    applyButton->setBackgroundColor(Color::rgb(252, 13, 27));
    applyButton->setCornerRadius(5);
    applyButton->addTarget(selfAs<TavrinLoginViewController>(), &TavrinLoginViewController::apply,
                           platform::ControlEventTouchUpInside);
    view()->addSubview(applyButton);

    // The handler holds the controller weakly, because a strong pointer kept by the controller's
    // own back button could keep the controller alive after it is dismissed.
    std::weak_ptr<TavrinLoginViewController> weak = selfAs<TavrinLoginViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
}

void TavrinLoginViewController::apply() {
    const std::string name = nameField->text();
    const std::string phone = phoneField->text();
    if (name.empty()) {
        WDAlert::showAlertWithMessage("请输入姓名", 2);
        return;
    }
    if (phone.empty()) {
        WDAlert::showAlertWithMessage("请输入手机号码", 2);
        return;
    }
    // Comes after the check for an empty phone, so that an empty field gets its own message.
    if (textLength(phone) != 11) {
        WDAlert::showAlertWithMessage("请正确输入手机号码", 2);
        return;
    }
    auto params = platform::Dictionary::make(
        {{"Name", Value(name)}, {"OrganId", Value(0)}, {"Phone", Value(phone)}});
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "111003",
        [](const Value& reply) {
            // The isNil() test keeps a reply without a Code from passing as code 0; such a reply
            // shows its Des text instead.
            if (reply["Code"].intValue() == 0 && !reply["Code"].isNil())
                WDAlert::showAlertWithMessage("申请成功", 2);
            else
                WDAlert::showAlertWithMessage(reply["Des"].string(), 2);
        },
        [](const platform::Status&) {});
}

void TavrinLoginViewController::backAction() {
    dismissViewController(true);
}
