#include "account/identity/RegistViewController.h"

#include <regex>

#include "account/identity/AccountForm.h"
#include "account/identity/AccountIdentity.h"
#include "core/net/InitDataClass.h"
#include "core/net/RequestManage.h"
#include "core/ui/AppShell.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Value;

RegistViewController::RegistViewController() {
    setTitle("用户注册");
}

void RegistViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<RegistViewController> weak = selfAs<RegistViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    auto panel = AccountForm::addPanel(*this, 2);
    auto delegate = selfAs<platform::TextFieldDelegate>();
    userNameTextField =
        AccountForm::addIconRow(*panel, 0, "my", "账号(6位以上字母、数字及_-.)", delegate);
    userPassTextField =
        AccountForm::addIconRow(*panel, 1, "lock", "密码(6-15位字母、数字及_-.)", delegate);
    userPassTextField->secureTextEntry = true;
    // The rules in the placeholders are read whole, not cut short.
    for (const auto& field : {userNameTextField, userPassTextField})
        field->font = platform::Font::system(15);
    const double sw = platform::Screen::main().size().width;
    view()->addSubview(AccountForm::redButton(
        platform::Rect(10, panel->frame().maxY() + 20, sw - 20, 44), "注册", [weak] {
            if (auto self = weak.lock()) self->regist();
        }));
}

bool RegistViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                         platform::TextRange range,
                                                         const std::string& replacement) {
    if (!AccountIdentity::filterAllows(replacement)) return false;
    if (&field == userPassTextField.get())
        return AccountIdentity::lengthAllows(range, replacement, 15);
    return true;
}

std::string RegistViewController::validationText(const std::string& name,
                                                 const std::string& password) {
    static const std::regex pattern("^[-_a-zA-Z0-9]+$");
    const size_t nameLength = AccountIdentity::textLength(name);
    const size_t passwordLength = AccountIdentity::textLength(password);
    if (name.empty()) return "用户名不能为空";
    if (password.empty()) return "用户密码不能为空";
    if (nameLength < 6) return "账号为6位以上字母、数字及_-.";
    if (passwordLength < 6 || passwordLength > 15) return "密码为6-15位字母、数字及_-.";
    if (!std::regex_match(name, pattern)) return "用户名为6-20个字母、数字、下划线和减号";
    if (!std::regex_match(password, pattern)) return "密码为6-20个字母、数字、下划线和减号";
    return "";
}

void RegistViewController::regist() {
    const std::string name = userNameTextField->text();
    const std::string password = userPassTextField->text();
    if (const std::string refusal = validationText(name, password); !refusal.empty()) {
        WDAlert::alertWithMessage(refusal);
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("请稍后...", view());
    RequestManage::requestWithParams(
        AccountIdentity::loginParams(name, password), RequestManage::endpointURL(), "110007",
        [name](const Value& reply) {
            WDAlert::shareAlert()->hiddenHUD();
            if (!AccountIdentity::codeTextIsZero(reply["Code"])) {
                WDAlert::showAlertWithMessage(reply["Des"].string(), 1.5);
                return;
            }
            (void)AccountIdentity::storeIdentity(reply, name);
            WDAlert::showAlertWithMessage("注册成功", 1.5);
            platform::NotificationCenter::defaultCenter().postNotificationName(
                Notifications::CLOSEPAGE);
            InitDataClass::create()->initTcp();
            if (auto shell = AppShell::shared()) shell->sendToken();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void RegistViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
