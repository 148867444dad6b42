#include "account/identity/ChangeMineViewController.h"

#include "account/identity/AccountForm.h"
#include "account/identity/ChangePasswordViewController.h"
#include "account/identity/EditCell.h"
#include "account/identity/InterViewController.h"
#include "account/identity/LockTelephoneViewController.h"
#include "account/identity/NickNameViewController.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveRoom.h"
#include "core/ui/WDAlert.h"
#include "core/util/Utils.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {

platform::UserDefaults& profileDefaults() {
    return platform::UserDefaults::standardUserDefaults();
}

// A reply field as text ("" when missing).
std::string profileText(const Value& v) {
    return v.isNil() ? std::string() : v.isString() ? v.string() : v.description();
}

}  // namespace

ChangeMineViewController::ChangeMineViewController() : paramsArray(12) {}

void ChangeMineViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    AccountForm::stylePage(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    const platform::Size s = platform::Screen::main().size();
    editTableView = std::make_shared<platform::TableView>(Rect(0, 0, s.width, s.height - 64));
    editTableView->setBackgroundColor(Color::clear());
    editTableView->setDataSource(selfAs<platform::TableViewDataSource>());
    editTableView->setDelegate(selfAs<platform::TableViewDelegate>());
    view()->addSubview(editTableView);
    loginOutButton = AccountForm::redButton(Rect(10, 10, s.width - 20, 44), "注销", [weak] {
        if (auto self = weak.lock()) self->loginOut();
    });
    picker = std::make_shared<platform::DatePicker>(Rect(0, 0, s.width, 216));
    picker->datePickerMode = platform::DatePickerMode::Date;
    picker->maximumDate = platform::RunLoop::main().clock().unixTime();
    picker->setDate(631195200);  // 1990-01-01, noon UTC
}

void ChangeMineViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    setTitle("编辑资料");
    titleArray = {"账号", "修改密码", "绑定手机", "", "昵称",     "头像",
                  "",     "性别",     "生日",     "", "投资领域", "投资风格"};
    if (!changHead) reloadMessage();
    changHead = false;
}

void ChangeMineViewController::reloadMessage() {
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    auto params =
        platform::Dictionary::make({{"UId", Value(profileDefaults().stringForKey("UserId"))}});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110061",
        [weak](const Value& reply) {
            WDAlert::shareAlert()->hiddenHUD();
            auto self = weak.lock();
            const Value& row = reply["Data"].objectAtIndex(0);
            if (!self || !row.isDict()) return;
            auto& d = profileDefaults();
            d.setObject(Value(profileText(row["HeadImg"])), "UserHeadImage");
            d.setObject(Value(profileText(row["UserName"])), "NickNum");
            d.setObject(Value(profileText(row["NickName"])), "NickName");
            d.synchronize();
            // No birthday stored (the field missing, null or empty) shows as empty, not as
            // the first day of 1970.
            const std::string birthdaySeconds = profileText(row["BrithDay"]);
            const std::string birthday =
                birthdaySeconds.empty() ? std::string() : Utils::StringWithTimeBir(birthdaySeconds);
            self->paramsArray = {profileText(row["UserName"]),
                                 "",
                                 "方便您找回密码",
                                 "",
                                 profileText(row["NickName"]),
                                 profileText(row["HeadImg"]),
                                 "",
                                 row["UserSex"].intValue() == 1 ? "男" : "女",
                                 birthday,
                                 "",
                                 profileText(row["Investment"]),
                                 profileText(row["InvestRule"])};
            self->isCanModifyUsername = profileText(row["OldUserName"]).empty();
            self->editTableView->reloadData();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

int ChangeMineViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int(titleArray.size());
}

double ChangeMineViewController::heightForRowAtIndexPath(platform::TableView&,
                                                         const platform::IndexPath& ip) {
    return ip.row == 3 || ip.row == 6 || ip.row == 9 ? 20 : 44;
}

std::shared_ptr<platform::View> ChangeMineViewController::viewForHeaderInSection(
    platform::TableView&, int) {
    auto v =
        std::make_shared<platform::View>(Rect(0, 0, platform::Screen::main().size().width, 20));
    v->setBackgroundColor(Color::clear());
    return v;
}

std::shared_ptr<platform::View> ChangeMineViewController::viewForFooterInSection(
    platform::TableView&, int) {
    auto v =
        std::make_shared<platform::View>(Rect(0, 0, platform::Screen::main().size().width, 64));
    v->setBackgroundColor(Color::clear());
    v->addSubview(loginOutButton);
    return v;
}

std::shared_ptr<platform::TableViewCell> ChangeMineViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell =
        std::dynamic_pointer_cast<EditCell>(table.dequeueReusableCell(EditCell::kReuseIdentifier));
    if (!cell) cell = EditCell::create();
    const size_t row = size_t(ip.row);
    const std::string title = row < titleArray.size() ? titleArray[row] : std::string();
    const std::string value = row < paramsArray.size() ? paramsArray[row] : std::string();
    cell->bakcGroundImageView->setHidden(true);
    if (title.empty()) {
        cell->topLabel->setText("");
        cell->endLabel->setText("");
        cell->endLabel->setHidden(true);
        cell->HeadImageView->setHidden(true);
        cell->accessoryType = platform::TableViewCellAccessory::None;
        cell->setBackgroundColor(Color::clear());
        cell->selectionStyle = platform::TableViewCellSelectionStyle::None;
        return cell;
    }
    cell->selectionStyle = platform::TableViewCellSelectionStyle::Default;
    cell->setBackgroundColor(Color::white());
    cell->accessoryType = row == 0 && !isCanModifyUsername
                              ? platform::TableViewCellAccessory::None
                              : platform::TableViewCellAccessory::DisclosureIndicator;
    cell->topLabel->setText(title);
    if (row == 5) {
        cell->HeadImageView->setHidden(false);
        cell->endLabel->setHidden(true);
        cell->HeadImageView->setCornerRadius(20);
        cell->HeadImageView->setClipsToBounds(true);
        if (!value.empty())
            cell->HeadImageView->setImageWithURL(value, platform::Image::named("photoDefault"));
        else
            cell->HeadImageView->setImage(platform::Image::named("photoDefault"));
    } else {
        cell->HeadImageView->setHidden(true);
        cell->endLabel->setHidden(false);
        cell->endLabel->setText(value);
        cell->endLabel->setTextColor(row == 2 ? Color::red() : Color::lightGray());
    }
    return cell;
}

void ChangeMineViewController::pushPage(const std::shared_ptr<platform::ViewController>& page) {
    auto nav = navigationController();
    if (!nav) return;
    nav->setNavigationBarHidden(false, false);
    nav->pushViewController(page, true);
}

void ChangeMineViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                       const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    switch (ip.row) {
        case 0:
            if (isCanModifyUsername) {
                auto editor = std::make_shared<NickNameViewController>();
                editor->setStatus(3);
                editor->setTextString(paramsArray[0]);
                pushPage(editor);
            } else {
                WDAlert::showAlertWithMessage("您已经修改过一次账号了", 2.0);
            }
            break;
        case 1:
            pushPage(std::make_shared<ChangePasswordViewController>());
            break;
        case 2:
            pushPage(std::make_shared<LockTelephoneViewController>());
            break;
        case 4:
        case 11: {
            auto editor = std::make_shared<NickNameViewController>();
            editor->setStatus(ip.row == 4 ? 1 : 2);
            pushPage(editor);
            break;
        }
        case 5:
            changeUserHead();
            break;
        case 7:
            chengUserSex();
            break;
        case 8:
            changeUserAge();
            break;
        case 10:
            touziLingyu();
            break;
        default:
            break;
    }
}

void ChangeMineViewController::changeUserKey(const std::string& keyEnum, const std::string& key,
                                             const std::string& value) {
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    auto params =
        platform::Dictionary::make({{"Id", Value(profileDefaults().stringForKey("UserId"))},
                                    {"KeyEnum", Value(keyEnum)},
                                    {key, Value(value)}});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110046",
        [weak](const Value&) {
            WDAlert::showAlertWithMessage("修改成功", 1.0);
            WDAlert::shareAlert()->hiddenHUD();
            if (auto self = weak.lock()) self->reloadMessage();
        },
        [](const platform::Status&) {}, [] { WDAlert::shareAlert()->hiddenHUD(); });
}

void ChangeMineViewController::chengUserSex() {
    auto sheet = std::make_shared<platform::ActionSheet>(
        "选择性别", std::weak_ptr<platform::ActionSheetDelegate>(), "取消", "男",
        std::vector<std::string>{"女"});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    sheet->onClick = [weak](int index) {
        auto self = weak.lock();
        if (!self || index > 1) return;
        self->changeUserKey("6", "UserSex", index == 0 ? "1" : "0");
    };
    sheet->showInView(view());
}

void ChangeMineViewController::changeUserAge() {
    const bool landscape =
        platform::Screen::main().size().width > platform::Screen::main().size().height;
    const std::string room(landscape ? 9 : 12, '\n');
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    platform::AlertController sheet(room, "", platform::AlertControllerStyle::ActionSheet);
    sheet.addAction({"取消", platform::AlertActionStyle::Cancel, nullptr});
    sheet.addAction({"确认", platform::AlertActionStyle::Default, [weak] {
                         auto self = weak.lock();
                         if (!self) return;
                         self->changeUserKey("9", "BrithDay",
                                             Utils::dateChange1970(self->picker->date()));
                     }});
    sheet.addSubview(picker);
    sheet.present(this);
}

void ChangeMineViewController::changeUserHead() {
    auto sheet = std::make_shared<platform::ActionSheet>(
        "修改头像", std::weak_ptr<platform::ActionSheetDelegate>(), "取消", "拍照",
        std::vector<std::string>{"从手机相册选择"});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    sheet->onClick = [weak](int index) {
        auto self = weak.lock();
        if (!self) return;
        if (index == 0) {
            if (platform::ImagePickerController::isSourceTypeAvailable(
                    platform::ImagePickerSourceType::Camera)) {
                self->openPicker(platform::ImagePickerSourceType::Camera);
            } else {
                // Without a camera the choice says so rather than doing nothing.
                auto alert = std::make_shared<platform::AlertView>(
                    "", "相机不可用", std::weak_ptr<platform::AlertViewDelegate>(), "知道了");
                alert->show();
            }
        } else if (index == 1)
            self->openPicker(platform::ImagePickerSourceType::PhotoLibrary);
    };
    sheet->showInView(view());
}

void ChangeMineViewController::openPicker(platform::ImagePickerSourceType source) {
    changHead = true;
    auto imagePicker = std::make_shared<platform::ImagePickerController>();
    imagePicker->sourceType = source;
    imagePicker->allowsEditing = false;
    imagePicker->setDelegate(selfAs<platform::ImagePickerControllerDelegate>());
    presentViewController(imagePicker, true);
}

void ChangeMineViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController& imagePicker, const platform::ImagePickerMediaInfo& info) {
    imagePicker.dismissViewController(true);
    const platform::ImagePtr image = info.editedImage ? info.editedImage : info.originalImage;
    if (!image) return;
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    const auto jpeg = image->encodeJpeg(60);
    chengeUserHeadBase64(platform::Base64::encode(platform::Bytes(jpeg.begin(), jpeg.end())));
}

void ChangeMineViewController::imagePickerControllerDidCancel(
    platform::ImagePickerController& imagePicker) {
    imagePicker.dismissViewController(true);
}

void ChangeMineViewController::chengeUserHeadBase64(const std::string& base64) {
    auto params = platform::Dictionary::make(
        {{"UId", Value(profileDefaults().stringForKey("UserId"))}, {"HeadImg", Value(base64)}});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    // A picture that never reached the service (no connection, a refused or unreadable
    // reply) is a failed change too: the user is told, not left guessing.
    auto answered = std::make_shared<bool>(false);
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110047",
        [weak, answered](const Value& reply) {
            *answered = true;
            WDAlert::shareAlert()->hiddenHUD();
            if (reply["Code"].integerValue() != 0) {
                WDAlert::showAlertWithMessage("修改失败", 1.0);
                return;
            }
            auto& d = profileDefaults();
            d.setObject(Value(profileText(reply["Data"].objectAtIndex(0)["HeadImg"])),
                        "UserHeadImage");
            d.synchronize();
            if (auto self = weak.lock()) self->reloadMessage();
        },
        [](const platform::Status&) {},
        [answered] {
            if (*answered) return;
            WDAlert::shareAlert()->hiddenHUD();
            WDAlert::showAlertWithMessage("修改失败", 1.0);
        });
}

void ChangeMineViewController::touziLingyu() {
    auto page = std::make_shared<InterViewController>();
    page->setIntever(paramsArray[10]);
    pushPage(page);
}

void ChangeMineViewController::loginOut() {
    auto& credentials = platform::CredentialStore::shared();
    auto params =
        platform::Dictionary::make({{"UserId", Value(profileDefaults().stringForKey("UserId"))},
                                    {"ClientType", Value("1000")},
                                    {"DeviceId", Value("")},
                                    {"IP", Value("")},
                                    {"LoginToken", Value(credentials.get("LoginToken"))}});
    std::weak_ptr<ChangeMineViewController> weak = selfAs<ChangeMineViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "10009",
        [weak](const Value&) {
            SaveRoom::deleteAll();
            CommonObject::sharedInstance()->deleteLikeArray();
            SaveRoom::deleteUnread();
            auto& store = platform::CredentialStore::shared();
            (void)store.remove("Token");
            (void)store.remove("LoginToken");
            auto& d = profileDefaults();
            for (const char* key : {"NickName", "UserId", "UserHeadImage"})
                d.removeObjectForKey(key);
            d.synchronize();
            if (auto self = weak.lock())
                if (auto nav = self->navigationController()) nav->popToRootViewController(true);
        },
        [](const platform::Status&) {});
}

void ChangeMineViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
