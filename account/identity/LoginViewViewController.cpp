/*
 * Offers two ways in, login and registerLogin, whose replies meet in identityReply: it checks the
 * code, stores the identity and then calls initTcp and sendToken. Leaving always ends in
 * closeSelf. The back button calls it at once, while a password login, the button of the one-key
 * alert and the CLOSEPAGE notification go through isclosePage and its one-second delay. closing_
 * lets the first call through and stops later ones, and the delegate hears of it when the
 * dismissal completes.
 */
#include "account/identity/LoginViewViewController.h"

#include "account/identity/AccountForm.h"
#include "account/identity/AccountIdentity.h"
#include "core/net/InitDataClass.h"
#include "core/net/RequestManage.h"
#include "core/ui/AppShell.h"
#include "core/ui/Pages.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Rect;
using platform::Value;

LoginViewViewController::LoginViewViewController() {
    setTitle("用户登录");
}

void LoginViewViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<LoginViewViewController> weak = selfAs<LoginViewViewController>();
    // Wraps a member function into a callback that does nothing once the page is gone. Holding the
    // page weakly matters because its own buttons keep these callbacks.
    auto act = [weak](void (LoginViewViewController::*method)()) {
        return [weak, method] {
            if (auto self = weak.lock()) ((*self).*method)();
        };
    };
    AccountForm::stylePage(*this, act(&LoginViewViewController::backAction));
    AccountForm::addRightBarButton(*this, "注册", 60, 60, 17,
                                   act(&LoginViewViewController::regist));

    const double sw = platform::Screen::main().size().width;
    auto panel = AccountForm::addPanel(*this, 2);
    auto delegate = selfAs<platform::TextFieldDelegate>();
    userNameTextField = AccountForm::addIconRow(*panel, 0, "my", "账号", delegate);
    userPassTextField = AccountForm::addIconRow(*panel, 1, "lock", "密码", delegate);
    userPassTextField->secureTextEntry = true;

    // Leaves 10 at each side and 10 between two equal buttons. On a width of 320, w is 145: the
    // left button covers 10 to 155 and the right one 165 to 310.
    const double w = (sw - 30) / 2;
    const double top = panel->frame().maxY() + 20;
    view()->addSubview(AccountForm::redButton(Rect(10, top, w, 44), "一键进入",
                                              act(&LoginViewViewController::registerLogin)));
    loginButton = AccountForm::redButton(Rect(w + 20, top, w, 44), "登录",
                                         act(&LoginViewViewController::login));
    view()->addSubview(loginButton);

    auto forgot = std::make_shared<platform::Button>(Rect(sw - 90, top + 44 + 10, 80, 20));
    forgot->setTitle("忘记密码？");
    forgot->setBackgroundColor(platform::Color::clear());
    forgot->setTitleColor(platform::Color::rgb(172, 172, 174));
    forgot->titleLabel().setFont(platform::Font::system(13));
    forgot->addAction(
        platform::ControlEventTouchUpInside,
        [f = act(&LoginViewViewController::findPassword)](platform::Control&) { f(); });
    view()->addSubview(forgot);

    platform::NotificationCenter::defaultCenter().addObserver(
        weak_from_this(), Notifications::CLOSEPAGE, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->isclosePage();
        });
}

bool LoginViewViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                            platform::TextRange range,
                                                            const std::string& replacement) {
    // The filter applies to both fields and comes first, so refused text never reaches the length
    // check. Only the password is limited, to 15; the name has no limit here.
    if (!AccountIdentity::filterAllows(replacement)) return false;
    if (&field == userPassTextField.get())
        return AccountIdentity::lengthAllows(range, replacement, 15);
    return true;
}

void LoginViewViewController::login() {
    // The name is copied here and travels with the request, so the name stored on success is the
    // one that was sent, even if the field is edited while waiting.
    const std::string name = userNameTextField->text();
    const std::string password = userPassTextField->text();
    if (name.empty()) {
        WDAlert::alertWithMessage("用户名不能为空");
        return;
    }
    if (password.empty()) {
        WDAlert::alertWithMessage("用户密码不能能为空");
        return;
    }
    WDAlert::shareAlert()->showLodingWithTitle("登录中...", view());
    std::weak_ptr<LoginViewViewController> weak = selfAs<LoginViewViewController>();
    RequestManage::requestWithParams(
        AccountIdentity::loginParams(name, password), RequestManage::endpointURL(), "110008",
        [weak, name](const Value& reply) {
            if (auto self = weak.lock()) self->identityReply(reply, false, name);
        },
        [](const platform::Status&) {},
        // Whatever the end (also a reply that is not JSON), the indicator goes.
        [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void LoginViewViewController::registerLogin() {
    // OrganId is sent as a number while the other values are text; the tests check for that type.
    auto params = platform::Dictionary::make({{"DeviceId", Value("mexdhwpxkjpc")},
                                              {"ClientType", Value("1000")},
                                              {"SysVersion", Value(Utils::systemVersion())},
                                              {"IMSI", Value("")},
                                              {"IP", Value(Utils::getIPAddress(true))},
                                              {"OrganId", Value(0)}});
    WDAlert::shareAlert()->showLodingWithTitle("登录中...", view());
    std::weak_ptr<LoginViewViewController> weak = selfAs<LoginViewViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "11013",
        [weak](const Value& reply) {
            if (auto self = weak.lock()) self->identityReply(reply, true, "");
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void LoginViewViewController::identityReply(const Value& reply, bool oneKey,
                                            const std::string& typedName) {
    WDAlert::shareAlert()->hiddenHUD();
    // The code is compared as text: 0 and "0" pass, but "00" or a missing code is a refusal. The
    // message is then looked up by the code's integer value, and a code without a text, such as
    // -999, gives an empty one.
    if (!AccountIdentity::codeTextIsZero(reply["Code"])) {
        WDAlert::showAlertWithMessage(getErrorStringWithCode(reply["Code"].integerValue()), 0.5);
        return;
    }
    // With nullopt the stored name comes from the reply; after a password login the typed name is
    // stored, whatever name the reply carries.
    if (!AccountIdentity::storeIdentity(
            reply, oneKey ? std::nullopt : std::optional<std::string>(typedName))) {
        // A success that names no account is no login.
        WDAlert::showAlertWithMessage("", 0.5);
        return;
    }
    // Runs after the identity is in place, and for neither a refused code nor a reply without an
    // account.
    InitDataClass::create()->initTcp();
    if (auto shell = AppShell::shared()) shell->sendToken();
    if (!oneKey) {
        WDAlert::showAlertWithMessage("登录成功", 0.5);
        isclosePage();
        return;
    }
    // The one-key way schedules no closing here. The page stays until the alert's button is
    // pressed, and alertViewClickedButtonAtIndex then starts the delay.
    auto alert = std::make_shared<platform::AlertView>(
        "登录成功", "为了您的账户安全，请您及时修改您的账户及密码！",
        selfAs<platform::AlertViewDelegate>(), "确定");
    alert->show();
}

// The alert has a single button, so the index needs no check.
void LoginViewViewController::alertViewClickedButtonAtIndex(platform::AlertView&, int) {
    isclosePage();
}

void LoginViewViewController::regist() {
    if (auto nav = navigationController())
        nav->pushViewController(Pages::make("RegistViewController"), true);
}

void LoginViewViewController::findPassword() {
    if (auto nav = navigationController())
        nav->pushViewController(Pages::make("FindPasswordViewController"), true);
}

void LoginViewViewController::backAction() {
    closeSelf();
}

void LoginViewViewController::isclosePage() {
    std::weak_ptr<LoginViewViewController> weak = selfAs<LoginViewViewController>();
    // Cancelling first leaves one pending call at most, and a new trigger restarts the second:
    // triggers at 0.0 s and 0.6 s close the page once, at 1.6 s.
    closeCall_.cancel();
    closeCall_ = platform::RunLoop::main().schedule(std::chrono::seconds(1), [weak] {
        if (auto self = weak.lock()) self->closeSelf();
    });
}

void LoginViewViewController::closeSelf() {
    // closing_ is never reset. If back is tapped during the delay, the page closes at once and the
    // scheduled call later returns here, so the delegate is told once.
    if (closing_) return;
    closing_ = true;
    // Held weakly so that closing does not prolong the opener's life. The delegate is also told
    // after back, without a login, so intoPlayNow does not mean that a user is now logged in.
    std::weak_ptr<LoginPageDelegate> delegate = delegete_;
    // Kept alive until the dismissal has finished.
    auto keep = selfAs<LoginViewViewController>();
    dismissViewController(true, [keep, delegate] {
        if (auto d = delegate.lock()) d->intoPlayNow();
    });
}

std::string LoginViewViewController::getErrorStringWithCode(long long code) {
    return AccountIdentity::getErrorStringWithCode(code);
}
