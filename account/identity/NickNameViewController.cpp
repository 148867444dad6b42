#include "account/identity/NickNameViewController.h"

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

using platform::Color;
using platform::Rect;
using platform::Value;

NickNameViewController::NickNameViewController() = default;

void NickNameViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    setTitle(status == 3 ? "修改账号" : status == 2 ? "投资风格" : "修改昵称");
    number = status == 1 ? 20 : 100;
    std::weak_ptr<NickNameViewController> weak = selfAs<NickNameViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    AccountForm::addRightBarButton(*this, "保存", 50, 50, 15, [weak] {
        if (auto self = weak.lock()) self->sureSuccess();
    });
    const double sw = platform::Screen::main().size().width;
    const double boxTop = status == 3 ? 30 : 20;
    if (status == 3) {
        auto current = std::make_shared<platform::Label>(Rect(10, 0, sw - 20, 30));
        current->setText("当前账号：" + textString);
        current->setFont(platform::Font::system(14));
        current->setTextColor(Color::black());
        current->setBackgroundColor(Color::clear());
        view()->addSubview(current);
    }
    auto box = std::make_shared<platform::View>(Rect(10, boxTop, sw - 20, 44));
    box->setBackgroundColor(Color::white());
    box->setBorderWidth(1);
    box->setBorderColor(AccountForm::borderColor());
    platform::View::Shadow shadow;
    shadow.color = AccountForm::borderColor();
    shadow.offset = {0.5, 0.5};
    shadow.opacity = 0.5;
    box->setShadow(shadow);
    view()->addSubview(box);
    messageTextField = std::make_shared<platform::TextField>(Rect(10, 0, sw - 40, 44));
    messageTextField->font = platform::Font::system(13);
    messageTextField->clearButtonMode = platform::TextFieldViewMode::WhileEditing;
    messageTextField->setDelegate(selfAs<platform::TextFieldDelegate>());
    messageTextField->setPlaceholder(status == 3   ? "输入账号(6位以上字母、数字及_-.)"
                                     : status == 2 ? "请输入投资风格"
                                                   : "输入昵称(20个字符以内的汉字数字及常用符号)");
    if (status == 3) messageTextField->keyboardType = platform::KeyboardType::ASCIICapable;
    box->addSubview(messageTextField);
    if (status == 3) {
        auto star = std::make_shared<platform::ImageView>(platform::Image::named("asterisk"));
        const platform::Size size = star->frame().size;
        star->setFrame(Rect(20 - size.width / 2, box->frame().maxY() + 25 - size.height / 2,
                            size.width, size.height));
        view()->addSubview(star);
        auto hint =
            std::make_shared<platform::Label>(Rect(30, box->frame().maxY() + 10, sw - 20, 30));
        hint->setText("每个账号只能修改一次");
        hint->setFont(platform::Font::system(14));
        hint->setTextColor(Color::rgb(166, 166, 166));
        view()->addSubview(hint);
    }
    messageTextField->becomeFirstResponder();
}

bool NickNameViewController::shouldChangeCharactersInRange(platform::TextField&,
                                                           platform::TextRange range,
                                                           const std::string& replacement) {
    if (status == 3 && !AccountIdentity::filterAllows(replacement)) return false;
    return AccountIdentity::lengthAllows(range, replacement, static_cast<size_t>(number));
}

void NickNameViewController::sureSuccess() {
    const std::string text = messageTextField->text();
    if (text.empty()) return;
    if (status == 3 && AccountIdentity::textLength(text) <= 5) {
        WDAlert::alertWithMessage("请输入6位以上账号");
        return;
    }
    const std::string userId =
        platform::UserDefaults::standardUserDefaults().stringForKey("UserId");
    platform::Dict params;
    std::string code = "110046";
    if (status == 3) {
        code = "110048";
        params = platform::Dictionary::make({{"UId", Value(userId)}, {"UserName", Value(text)}});
    } else if (status == 2) {
        params = platform::Dictionary::make(
            {{"Id", Value(userId)}, {"KeyEnum", Value("16")}, {"InvestRule", Value(text)}});
    } else {
        params = platform::Dictionary::make(
            {{"Id", Value(userId)}, {"KeyEnum", Value("3")}, {"NickName", Value(text)}});
    }
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    std::weak_ptr<NickNameViewController> weak = selfAs<NickNameViewController>();
    const int32_t which = status;
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), code,
        [weak, which, text](const Value& reply) {
            WDAlert::shareAlert()->hiddenHUD();
            if (reply["Code"].integerValue() != 0) {
                WDAlert::showAlertWithMessage(reply["Des"].string(), 1.0);
                return;
            }
            WDAlert::showAlertWithMessage("修改成功", 1.0);
            auto& d = platform::UserDefaults::standardUserDefaults();
            if (which == 3) d.setObject(Value(text), "NickNum");
            if (which == 1) d.setObject(Value(text), "NickName");
            d.synchronize();
            if (auto self = weak.lock()) self->backAction();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void NickNameViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
