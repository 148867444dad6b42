/*
 * Builds the form for replacing the password and sends the change. viewDidLoad lays out three
 * alike rows in a loop and keeps them as the old, new and repeated password. While the user types,
 * shouldChangeCharactersInRange filters characters and caps the length; changePass then checks the
 * finished texts and sends 110026 only if all checks pass. The reply decides between a message on
 * the same page and a return to the root.
 */
#include "account/identity/ChangePasswordViewController.h"

#include "account/identity/AccountForm.h"
#include "account/identity/AccountIdentity.h"
#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Rect;
using platform::Value;

ChangePasswordViewController::ChangePasswordViewController() {
    setTitle("修改密码");
}

void ChangePasswordViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The buttons belong to the page's own views, so blocks holding the page strongly would keep
    // it alive through itself. Each block locks the weak pointer and does nothing once the page is
    // gone.
    std::weak_ptr<ChangePasswordViewController> weak = selfAs<ChangePasswordViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    auto panel = AccountForm::addPanel(*this, 3);
    const double panelWidth = panel->frame().width();
    const char* titles[] = {"原密码", "新密码", "确认密码"};
    const char* placeholders[] = {"6-15位字母、数字及_-.", "6-15位字母、数字及_-.", "与新密码一致"};
    std::shared_ptr<platform::TextField> fields[3];
    for (int i = 0; i < 3; ++i) {
        const double top = AccountForm::kRowHeight * i;
        auto label = std::make_shared<platform::Label>(Rect(0, top, 100, 44));
        label->setText(titles[i]);
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setTextColor(platform::Color::black());
        label->setFont(platform::Font::boldSystem(18));
        panel->addSubview(label);
        // The field starts 10 points after the label and ends 10 before the panel's edge: 110 +
        // (width - 120) = width - 10. With 5 points above it, its 34 sit in the middle of the
        // label's 44.
        auto field =
            std::make_shared<platform::TextField>(Rect(110, top + 5, panelWidth - 120, 34));
        field->setPlaceholder(placeholders[i]);
        field->placeholderColor = platform::Color::rgb(170, 170, 175);
        field->secureTextEntry = true;
        field->clearButtonMode = platform::TextFieldViewMode::WhileEditing;
        field->setBackgroundColor(platform::Color::clear());
        field->setDelegate(selfAs<platform::TextFieldDelegate>());
        panel->addSubview(field);
        fields[i] = field;
    }
    // The order of titles decides which field is which; reordering the titles alone would send the
    // new password as the old one.
    oldPassword = fields[0];
    newPassword = fields[1];
    twoNewPassword = fields[2];
    const double sw = platform::Screen::main().size().width;
    auto button =
        AccountForm::redButton(Rect(10, panel->frame().maxY() + 20, sw - 20, 44), "确认", [weak] {
            if (auto self = weak.lock()) self->changePass();
        });
    view()->addSubview(button);
    auto prompt =
        std::make_shared<platform::ImageView>(platform::Image::named("passwordprompt_bg"));
    // The picture keeps its own size and is only centred: at 200 points wide on a 320-point screen
    // it starts at x = 60.
    const platform::Size size = prompt->frame().size;
    prompt->setFrame(
        Rect((sw - size.width) / 2, button->frame().maxY() + 30, size.width, size.height));
    view()->addSubview(prompt);
}

// All three fields share this check, the old password included. Both conditions must hold, so a
// pasted text is refused whole if it breaks either.
bool ChangePasswordViewController::shouldChangeCharactersInRange(platform::TextField&,
                                                                 platform::TextRange range,
                                                                 const std::string& replacement) {
    return AccountIdentity::filterAllows(replacement) &&
           AccountIdentity::lengthAllows(range, replacement, 15);
}

// The first check that fails shows its message and ends the method, so the user sees one problem
// at a time and nothing is sent.
void ChangePasswordViewController::changePass() {
    const std::string oldText = oldPassword->text();
    const std::string newText = newPassword->text();
    const std::string again = twoNewPassword->text();
    if (oldText.empty()) return WDAlert::showAlertWithMessage("请输入旧密码", 1.0);
    if (newText.empty()) return WDAlert::showAlertWithMessage("请输入新密码", 1.0);
    if (again.empty()) return WDAlert::showAlertWithMessage("请确认新密码", 1.0);
    if (newText != again) return WDAlert::showAlertWithMessage("两次密码不一致", 1.0);
    // The typing check can cap the length but not demand a minimum, since every text starts short.
    // Five characters stop here, six pass.
    const size_t length = AccountIdentity::textLength(newText);
    if (length < 6 || length > 15) return WDAlert::alertWithMessage("密码6-15个");

    // Goes up only after the checks, because it is the request's last block that takes it down;
    // raised earlier, it would stay over a refused form.
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    auto params = platform::Dictionary::make(
        {{"UserId", Value(platform::UserDefaults::standardUserDefaults().stringForKey("UserId"))},
         {"OldPassword", Value(oldText)},
         {"NewPassword", Value(newText)}});
    std::weak_ptr<ChangePasswordViewController> weak = selfAs<ChangePasswordViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110026",
        [weak](const Value& reply) {
            // A reply without a Code reads as 0 and so counts as a success.
            const long long code = reply["Code"].integerValue();
            if (code == 0) {
                WDAlert::showAlertWithMessage("修改成功", 1.0);
                // The message appears even if the page has been closed meanwhile; only the return
                // needs the page. It goes to the root, so the profile page below closes too.
                if (auto self = weak.lock())
                    if (auto nav = self->navigationController()) nav->popToRootViewController(true);
            } else if (code == -381) {
                WDAlert::showAlertWithMessage("原密码输入错误", 1.0);
            } else {
                WDAlert::showAlertWithMessage(reply["Des"].string(), 1.0);
            }
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

// Goes back one page, unlike the success path. Outside a navigation stack it does nothing.
void ChangePasswordViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
