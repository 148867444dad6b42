/*
 * Binds a phone number in two steps that share one request number and one parameter builder.
 * checkNum asks for a code with checkCodeTag(0), and regist sends the typed code with
 * checkCodeTag(1); both read the fields at the moment they are called. The countdown starts once
 * the code request is issued, without waiting for the answer, and a reply other than "0" calls
 * huifu on it. A successful binding pops the page.
 */
#include "account/identity/LockTelephoneViewController.h"

#include "account/identity/AccountForm.h"
#include "account/identity/AccountIdentity.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

using platform::Rect;
using platform::Value;

LockTelephoneViewController::LockTelephoneViewController() {
    setTitle("绑定手机");
}

void LockTelephoneViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The page owns the countdown, which holds one of these callbacks. A strong pointer in it
    // would make a cycle and keep the page alive.
    std::weak_ptr<LockTelephoneViewController> weak = selfAs<LockTelephoneViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    AccountForm::addRightBarButton(*this, "确认", 60, 60, 17, [weak] {
        if (auto self = weak.lock()) self->regist();
    });
    auto panel = AccountForm::addPanel(*this, 2);
    auto delegate = selfAs<platform::TextFieldDelegate>();
    telephoneNum = AccountForm::addIconRow(*panel, 0, "my", "手机号", delegate);
    telephoneNum->keyboardType = platform::KeyboardType::NumberPad;
    checkNumField = AccountForm::addIconRow(*panel, 1, "link", "验证码", delegate, 80);
    checkNumField->keyboardType = platform::KeyboardType::NumberPad;
    // The countdown button begins where the code field ends, in the second row. Its width of 80
    // matches the last argument given to addIconRow for that row, so change the two together.
    const Rect code = checkNumField->frame();
    countdown =
        SmsCountdown::create(Rect(code.maxX(), AccountForm::kRowHeight + 10, 80, 24), [weak] {
            if (auto self = weak.lock()) self->checkNum();
        });
    panel->addSubview(countdown->checkPassButton);
}

bool LockTelephoneViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                                platform::TextRange range,
                                                                const std::string& replacement) {
    // Fields are told apart by address. The limit of 11 applies to the phone number; the code
    // field takes any length.
    if (&field == telephoneNum.get()) return AccountIdentity::lengthAllows(range, replacement, 11);
    return true;
}

// Both steps send the same five keys. Step 0 leaves "Code" present but empty, and any other step
// fills it from the code field.
platform::Dict LockTelephoneViewController::checkCodeTag(int step) const {
    return platform::Dictionary::make(
        {{"VerifyType", Value("1")},
         {"Pattern", Value("2")},
         {"Code", Value(step == 0 ? std::string() : checkNumField->text())},
         {"Tool", Value(telephoneNum->text())},
         {"OwnerId",
          Value(platform::UserDefaults::standardUserDefaults().stringForKey("UserId"))}});
}

void LockTelephoneViewController::checkNum() {
    // Length is counted by textLength: 10 characters are refused, 11 pass. The limit of 11 on
    // edits covers the other side.
    if (AccountIdentity::textLength(telephoneNum->text()) <= 10) {
        WDAlert::showAlertWithMessage("请输入正确手机号", 1.0);
        return;
    }
    // The reply needs nothing from the page but its countdown, so that alone is captured, weakly.
    // The messages appear even if the page has been left.
    std::weak_ptr<SmsCountdown> weakCountdown = countdown;
    RequestManage::requestWithParams(
        checkCodeTag(0), RequestManage::endpointURL(), "110024",
        [weakCountdown](const Value& reply) {
            // description() turns the code into text, so a numeric 0 and a "0" take the same
            // branch.
            const std::string code = reply["Code"].description();
            if (code == "0") {
                WDAlert::showAlertWithMessage("验证码已经发送", 1.0);
                return;
            }
            WDAlert::showAlertWithMessage(code == "-343" ? "该手机号用户已绑定" : "发送失败", 1.5);
            if (auto c = weakCountdown.lock()) c->huifu();
        },
        [](const platform::Status&) {});
    countdown->start();
}

void LockTelephoneViewController::regist() {
    if (checkNumField->text().empty()) {
        WDAlert::showAlertWithMessage("请输入验证码", 1.0);
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    std::weak_ptr<LockTelephoneViewController> weak = selfAs<LockTelephoneViewController>();
    RequestManage::requestWithParams(
        checkCodeTag(1), RequestManage::endpointURL(), "110024",
        [weak](const Value& reply) {
            // The indicator goes before the result message is shown. The last callback hides it
            // again, which also covers endings where this handler does not run.
            WDAlert::shareAlert()->hiddenHUD();
            const std::string code = reply["Code"].description();
            if (code == "0") {
                WDAlert::showAlertWithMessage("绑定成功", 1.0);
                if (auto self = weak.lock()) self->backAction();
            } else if (code == "-343") {
                WDAlert::showAlertWithMessage("该手机号用户已绑定", 1.5);
            } else {
                WDAlert::showAlertWithMessage(reply["Des"].string(), 1.5);
            }
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void LockTelephoneViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
