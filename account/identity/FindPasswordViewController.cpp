/*
 * Sets a new password with a code sent to the user's phone. Both steps use request 110020 with
 * parameters from paramsWithCode: checkTelephone asks for the code and starts the countdown on its
 * button, then checkPassword sends the code back with the new password. Success closes the page; a
 * refusal leaves it open with a message, so the user can correct the input.
 */
#include "account/identity/FindPasswordViewController.h"

#include "account/identity/AccountForm.h"
#include "account/identity/AccountIdentity.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Rect;
using platform::Value;

FindPasswordViewController::FindPasswordViewController() {
    setTitle("找回密码");
}

void FindPasswordViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<FindPasswordViewController> weak = selfAs<FindPasswordViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    auto panel = AccountForm::addPanel(*this, 3);
    auto delegate = selfAs<platform::TextFieldDelegate>();
    teleTextField = AccountForm::addIconRow(*panel, 0, "my", "手机号", delegate);
    teleTextField->keyboardType = platform::KeyboardType::NumberPad;
    // The 80 matches the width of the code button, which is placed below from this field's right
    // edge.
    telePassTextField = AccountForm::addIconRow(*panel, 1, "link", "验证码", delegate, 80);
    telePassTextField->keyboardType = platform::KeyboardType::NumberPad;
    passTextField =
        AccountForm::addIconRow(*panel, 2, "lock", "密码(6-15位字母、数字及_-.)", delegate);
    passTextField->secureTextEntry = true;
    const Rect code = telePassTextField->frame();
    // The page keeps the countdown itself, while the panel gets only its button. The rectangle is
    // in the panel's coordinates, 10 points below the top of the second row.
    countdown =
        SmsCountdown::create(Rect(code.maxX(), AccountForm::kRowHeight + 10, 80, 24), [weak] {
            if (auto self = weak.lock()) self->checkTelephone();
        });
    panel->addSubview(countdown->checkPassButton);
    const double sw = platform::Screen::main().size().width;
    view()->addSubview(
        AccountForm::redButton(Rect(10, panel->frame().maxY() + 20, sw - 20, 44), "确认", [weak] {
            if (auto self = weak.lock()) self->checkPassword();
        }));
}

// Only the password field is filtered, recognised by its address; the phone number and the code
// accept any change.
bool FindPasswordViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                               platform::TextRange range,
                                                               const std::string& replacement) {
    if (&field != passTextField.get()) return true;
    return AccountIdentity::filterAllows(replacement) &&
           AccountIdentity::lengthAllows(range, replacement, 15);
}

// Step 0 asks for a code, any other step sets the password. The steps differ in two entries: at
// step 0 Code is empty and NewPassword is absent. Tool carries the phone number in both.
platform::Dict FindPasswordViewController::paramsWithCode(int step) const {
    auto params = platform::Dictionary::make(
        {{"VerifyType", Value("2")},
         {"Pattern", Value("2")},
         {"Code", Value(step == 0 ? std::string() : telePassTextField->text())},
         {"Tool", Value(teleTextField->text())},
         {"DeviceId", Value("")},
         {"ClientType", Value("1000")},
         {"SysVersion", Value(Utils::systemVersion())},
         {"IMSI", Value("")}});
    if (step != 0) params->setObject(Value(passTextField->text()), "NewPassword");
    return params;
}

void FindPasswordViewController::checkTelephone() {
    // Returning here also keeps the countdown from starting when there is no number to send a code
    // to.
    if (teleTextField->text().empty()) {
        WDAlert::alertWithMessage("手机号不能为空");
        return;
    }
    // The reply needs only the countdown, so the block holds that, weakly, and not the page. If
    // both are gone by then, the message still appears.
    std::weak_ptr<SmsCountdown> weakCountdown = countdown;
    RequestManage::requestWithParams(
        paramsWithCode(0), RequestManage::endpointURL(), "110020",
        [weakCountdown](const Value& reply) {
            const std::string code = reply["Code"].description();
            if (code == "0") {
                WDAlert::showAlertWithMessage("验证码已发送", 1.5);
                return;
            }
            WDAlert::showAlertWithMessage(code == "-332" ? "该手机号未绑定" : "失败", 1.5);
            // A refusal ends in huifu() on the countdown; after a success it is left to run.
            if (auto c = weakCountdown.lock()) c->huifu();
        },
        [](const platform::Status&) {});
    // Starts right after the request is handed over, without waiting for the answer.
    countdown->start();
}

// The code is checked before the password, and either one being empty stops the method before
// anything is sent.
void FindPasswordViewController::checkPassword() {
    if (telePassTextField->text().empty()) {
        WDAlert::alertWithMessage("验证码不能为空");
        return;
    }
    if (passTextField->text().empty()) {
        WDAlert::alertWithMessage("密码不能为空");
        return;
    }
    std::weak_ptr<FindPasswordViewController> weak = selfAs<FindPasswordViewController>();
    RequestManage::requestWithParams(
        paramsWithCode(1), RequestManage::endpointURL(), "110020",
        [weak](const Value& reply) {
            const std::string code = reply["Code"].description();
            if (code == "0") {
                WDAlert::showAlertWithMessage("修改成功", 1.5);
                // Leaves by the same way as the back button, one page up. If the user has already
                // left, only the message shows.
                if (auto self = weak.lock()) self->backAction();
            } else if (code == "-332") {
                WDAlert::showAlertWithMessage("该手机号未绑定", 1.5);
            } else {
                // Other refusals show the service's own text here, whereas checkTelephone shows a
                // fixed one.
                WDAlert::showAlertWithMessage(reply["Des"].string(), 1.5);
            }
        },
        [](const platform::Status&) {});
}

// Does nothing when the page is not in a navigation stack.
void FindPasswordViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
