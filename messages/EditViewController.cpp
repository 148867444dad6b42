/*
 * Lets the user type a new group name, sends it to the service and returns to the page before.
 * viewDidLoad builds the field and the button and makes the page the field's delegate, so each
 * edit passes shouldChangeCharactersInRange before it takes effect. done reads the field, stops on
 * an empty name, and otherwise sends the request. Its callbacks hold the page weakly, since the
 * user can leave while the answer is still under way.
 */
#include "messages/EditViewController.h"

#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "messages/TextLimit.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

using platform::Rect;

void EditViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const double W = platform::Screen::main().size().width;
    std::weak_ptr<EditViewController> weak = selfAs<EditViewController>();
    addBackButton(*this, [weak] {
        auto me = weak.lock();
        if (me && me->navigationController()) me->navigationController()->popViewController(true);
    });
    view()->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    textfild = std::make_shared<platform::TextField>(Rect(10, 10, W - 20, 44));
    textfild->borderStyle = platform::TextBorderStyle::RoundedRect;
    textfild->textColor = platform::Color::black();
    textfild->setPlaceholder("请输入新名称(12个字符以内)");
    // The delegate link is what puts the length limit into force; without it the field would
    // accept a name of any length.
    textfild->setDelegate(
        std::static_pointer_cast<platform::TextFieldDelegate>(selfAs<EditViewController>()));
    view()->addSubview(textfild);
    doneButton = platform::Button::withType(platform::ButtonType::Custom);
    doneButton->setFrame(Rect(5, 5, 40, 30));
    doneButton->setTitle("完成");
    doneButton->setTitleColor(platform::Color::red());
    doneButton->addTarget(selfAs<EditViewController>(), &EditViewController::done,
                          platform::ControlEventTouchUpInside);
    navigationItem().rightBarButtonItem = platform::BarButtonItem::withCustomView(doneButton);
}

bool EditViewController::shouldChangeCharactersInRange(platform::TextField& field,
                                                       platform::TextRange range,
                                                       const std::string& replacement) {
    // This comes before the count, so a text that is already too long can still be shortened step
    // by step.
    if (replacement.empty()) return true;  // deleting is always allowed
    // The whole resulting name counts, so a paste cannot pass the limit either.
    return TextLimit::length(TextLimit::replaced(field.text(), range, replacement)) <=
           kMaxNameLength;
}

void EditViewController::done() {
    const std::string name = textfild->text();
    if (name.empty()) {
        WDAlert::showAlertWithMessage("群名称不能为空", 2);
        return;
    }
    // The acting user goes along, so that the service can hold the change to the owner.
    auto params = platform::Dictionary::make(
        {{"GroupId", groupDict ? groupDict->objectForKey("Id") : platform::Value("")},
         {"GroupName", name},
         {"UserId", platform::UserDefaults::standardUserDefaults().stringForKey("UserId")}});
    std::weak_ptr<EditViewController> weak = selfAs<EditViewController>();
    // Shared by both callbacks. It captures nothing and is handed the page, so it adds no owner.
    auto back = [](EditViewController& me) {
        if (auto nav = me.navigationController()) nav->popViewController(true);
    };
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140415",
        [weak, back](const platform::Value& reply) {
            auto me = weak.lock();
            auto data = reply["Data"].listValue();
            // Only a non-empty "Data" list counts as success; with any other reply the page stays
            // open and the typed name is kept.
            if (!me || !data || data->empty()) return;
            WDAlert::showAlertWithMessage("修改成功", 2);
            // The page is popped before finishAction runs, so the opener's callback works with the
            // stack already on its way back. The locked pointer `me` keeps this page alive until
            // the callback has returned.
            back(*me);
            if (me->finishAction) me->finishAction((*data)[0].asDict());
        },
        [weak, back](const platform::Status&) {
            // A failed request leaves the page too, but finishAction is not called, so the opener
            // hears of no new name.
            auto me = weak.lock();
            if (!me) return;
            WDAlert::showAlertWithMessage("修改失败", 2);
            back(*me);
        });
}
