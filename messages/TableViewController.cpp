/*
 * Shows a group's settings as four rows and a separate red button, with titles and actions that
 * depend on whether the user owns the group. Leaving takes two steps: `leaveGroup` only sends the
 * request, and `dealResult` deletes the messages and closes the pages once a matching notification
 * arrives. A new name or icon is written into `groupDict`, from which the rows are drawn, and the
 * table is then reloaded. The opener has to set `groupDict` before the view loads, because
 * ownership is worked out there.
 */
#include "messages/TableViewController.h"

#include "core/net/RequestManage.h"
#include "core/store/GroupInfo.h"
#include "core/store/wines_model.h"
#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/EditViewController.h"
#include "messages/GroupPageSupport.h"
#include "messages/MembersViewController.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

using platform::Color;
using platform::Rect;

TableViewController::TableViewController() = default;

// The weak pointer already makes a late notification harmless; removing the observer keeps
// registrations of closed pages from piling up.
TableViewController::~TableViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(token_);
}

void TableViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const auto size = platform::Screen::main().size();
    std::weak_ptr<TableViewController> weak = selfAs<TableViewController>();
    // The notification can concern any group, so `dealResult` picks out the ones for this page.
    platform::NotificationCenter::defaultCenter().addObserver(
        token_, Notifications::ResultSuccess, [weak](const platform::Notification& n) {
            if (auto me = weak.lock()) me->dealResult(n);
        });
    setTitle("群设置");
    addBackButton(*this, [weak] {
        auto me = weak.lock();
        if (me && me->navigationController()) me->navigationController()->popViewController(true);
    });
    view()->setBackgroundColor(Color::rgb(245, 245, 245));
    // Read once, before the table gets its data source, since titles, arrows, taps and the choice
    // between dissolving and quitting all depend on it. A later change of owner does not show on
    // an open page.
    isOwner = GroupPages::isOwner(groupDict);
    tableView = std::make_shared<platform::TableView>(Rect(0, 0, size.width, size.height - 64),
                                                      platform::TableViewStyle::Grouped);
    tableView->separatorStyle = platform::TableViewCellSeparatorStyle::None;
    tableView->setBackgroundColor(Color::rgb(245, 245, 245));
    tableView->setDataSource(
        std::static_pointer_cast<platform::TableViewDataSource>(selfAs<TableViewController>()));
    tableView->setDelegate(
        std::static_pointer_cast<platform::TableViewDelegate>(selfAs<TableViewController>()));
    view()->addSubview(tableView);
}

// The empty text at index 2 only keeps the positions right, because row 2 is answered before the
// array is read. Row numbers outside 0 to 3 give an empty title.
std::string TableViewController::rowTitle(int section, int row) const {
    if (section == 1) return isOwner ? "解散该群" : "退出该群";
    static const char* const titles[] = {"群名称", "群图标", "", "清除聊天记录"};
    if (row == 2) return isOwner ? "群成员管理" : "群成员";
    return (row >= 0 && row < 4) ? titles[row] : "";
}

int TableViewController::numberOfRowsInSection(platform::TableView&, int section) {
    return section == 0 ? 4 : 1;
}

std::shared_ptr<platform::TableViewCell> TableViewController::cellForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath& ip) {
    const double W = platform::Screen::main().size().width;
    // Each row gets a new cell instead of a reused one, so the red styling of section 1 and the
    // icon of row 1 cannot turn up in another row.
    auto cell = std::make_shared<platform::TableViewCell>();
    cell->setBackgroundColor(Color::clear());
    auto card = std::make_shared<platform::View>(Rect(10, 0, W - 20, 44));
    card->setBackgroundColor(Color::white());
    card->setBorderWidth(0.5);
    auto title = std::make_shared<platform::Label>(Rect(5, 0, 100, 44));
    title->setTextColor(Color::black());
    title->setFont(platform::Font::boldSystem(15));
    title->setText(rowTitle(ip.section, ip.row));
    card->addSubview(title);
    if (ip.section == 0) {
        card->setBorderColor(Color::lightGray());
        // Text and icon end at the same x inside the card, W - 40. At W = 320 the label covers 100
        // to 280 and the icon 244 to 280, in a card 300 wide.
        auto value = std::make_shared<platform::Label>(Rect(100, 0, W - 140, 44));
        value->setFont(platform::Font::system(12));
        value->setTextAlignment(platform::TextAlignment::Right);
        if (ip.row == 0 && groupDict) value->setText(groupDict->stringForKey("GroupName"));
        card->addSubview(value);
        if (ip.row == 1) {
            auto icon = std::make_shared<platform::ImageView>(Rect(W - 76, 4, 36, 36));
            icon->setCornerRadius(5);
            icon->setBorderWidth(0.5);
            icon->setBorderColor(Color::lightGray());
            icon->setImageWithURL(groupDict ? groupDict->stringForKey("GroupIcon") : "",
                                  platform::Image::named("GroupIcon"));
            card->addSubview(icon);
        }
        // The arrow marks the rows that react to a tap: all four for the owner, but only members
        // and clearing for others, matching the conditions in `didSelectRowAtIndexPath`.
        if (isOwner || ip.row >= 2)
            cell->accessoryType = platform::TableViewCellAccessory::DisclosureIndicator;
    } else {
        card->setBorderColor(Color::red());
        card->setCornerRadius(5);
        // The button has no value beside its title, so the title takes the full width of the card
        // and is centred.
        title->setFrame(Rect(0, 0, W - 20, 44));
        title->setTextColor(Color::red());
        title->setTextAlignment(platform::TextAlignment::Center);
    }
    cell->contentView().addSubview(card);
    return cell;
}

void TableViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                  const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    auto nav = navigationController();
    if (ip.section == 1) {
        leaveGroup();
        return;
    }
    if (ip.row == 0 && isOwner) {
        auto edit = std::make_shared<EditViewController>();
        edit->groupDict = groupDict;
        std::weak_ptr<TableViewController> weak = selfAs<TableViewController>();
        // Only the name is taken over from the returned dictionary, so an icon changed in the
        // meantime stays. The weak pointer and the null checks cover a page or group that is no
        // longer there.
        edit->finishAction = [weak](const platform::Dict& renamed) {
            auto me = weak.lock();
            if (!me || !renamed || !me->groupDict) return;
            me->groupDict->setObject(renamed->objectForKey("GroupName"), "GroupName");
            me->tableView->reloadData();
        };
        if (nav) nav->pushViewController(edit, true);
    } else if (ip.row == 1 && isOwner) {
        changeIcon();
    } else if (ip.row == 2) {
        auto members = std::make_shared<MembersViewController>();
        // The members page works on a copy, so entries it sets there do not alter this page's
        // group. Without a group it gets an empty dictionary rather than null.
        members->groupDict = groupDict ? groupDict->mutableCopy() : platform::Dictionary::make();
        if (nav) nav->pushViewController(members, true);
    } else if (ip.row == 3) {
        auto alert = std::make_shared<platform::AlertView>(
            "", "确定删除聊天记录吗？", std::weak_ptr<platform::AlertViewDelegate>(), "取消",
            std::vector<std::string>{"确定"});
        std::weak_ptr<TableViewController> weak = selfAs<TableViewController>();
        // The alert is captured as a plain pointer because a shared one, stored in the alert's own
        // callback, would keep the alert alive for good. Every button except cancel confirms.
        alert->onClick = [weak, alert = alert.get()](int index) {
            auto me = weak.lock();
            if (me && index != alert->cancelButtonIndex()) me->clearHistory();
        };
        alert->show();
    }
}

// Deletes messages but sends nothing to the group, so the user remains a member. It returns to the
// root page, which also closes the pages opened on the way here.
void TableViewController::clearHistory() {
    wines_model::shareObject()
        ->deletePrivateMessage(std::to_string(GroupPages::groupIdOf(groupDict)),
                               GroupPages::ownId())
        .ignore();
    WDAlert::showAlertWithMessage("清除聊天记录成功", 2);
    if (auto nav = navigationController()) nav->popToRootViewController(true);
}

// Nothing is deleted yet, because the request can still be refused. The page stays open until
// `dealResult` sees the outcome.
void TableViewController::leaveGroup() {
    GroupPages::send(isOwner ? kGroupDissolve : kGroupQuit, groupDict, platform::Value(""));
}

// Shared by the user's own leaving and by being removed. Unlike `clearHistory` it shows no
// message, and without a navigation controller it only deletes.
void TableViewController::wipeAndLeave() {
    wines_model::shareObject()
        ->deletePrivateMessage(std::to_string(GroupPages::groupIdOf(groupDict)),
                               GroupPages::ownId())
        .ignore();
    if (auto nav = navigationController()) nav->popToRootViewController(true);
}

void TableViewController::dealResult(const platform::Notification& note) {
    auto info = note.object.object<GroupInfo>();
    // The group id has to match before anything else is looked at; otherwise leaving one group
    // would delete the messages of whichever group has its settings open.
    if (!info || info->GroupId != GroupPages::groupIdOf(groupDict)) return;
    // A missing or empty `Info` counts as success; one that is present must be at least 1. So for
    // a quit, no `Info` or 1 closes the page, while 0 leaves everything as it was.
    const bool failed =
        !info->Info.value_or("").empty() && ManageGroupPackage::integerValue(info->Info) < 1;
    const bool leftByUs = (info->Type == kGroupDissolve || info->Type == kGroupQuit) && !failed;
    // The value 2 marks a removal or dissolution that ends this user's membership without a
    // request from this page. A `kGroupRemove` with 1 meets neither condition, so the page stays.
    const bool removed = ManageGroupPackage::integerValue(info->Info) == 2 &&
                         (info->Type == kGroupRemove || info->Type == kGroupDissolve);
    if (leftByUs || removed) wipeAndLeave();
}

void TableViewController::changeIcon() {
    auto sheet = std::make_shared<platform::ActionSheet>(
        "修改头像", std::weak_ptr<platform::ActionSheetDelegate>(), "取消", "拍照",
        std::vector<std::string>{"从手机相册选择"});
    std::weak_ptr<TableViewController> weak = selfAs<TableViewController>();
    // The sheet is a plain pointer for the same reason as the alert above: its callback must not
    // own it. "拍照" sits in the destructive position and is told apart by that index; what remains
    // after it and cancel is the photo library.
    sheet->onClick = [weak, sheet = sheet.get()](int index) {
        auto me = weak.lock();
        if (!me || index == sheet->cancelButtonIndex()) return;
        if (index == sheet->destructiveButtonIndex()) {
            // This device has no camera.
            auto alert = std::make_shared<platform::AlertView>(
                "", "相机不可用", std::weak_ptr<platform::AlertViewDelegate>(), "知道了");
            alert->show();
            return;
        }
        auto picker = std::make_shared<platform::ImagePickerController>();
        picker->sourceType = platform::ImagePickerSourceType::PhotoLibrary;
        picker->allowsEditing = true;
        // The page is the picker's delegate, so the chosen picture comes back through
        // `imagePickerControllerDidFinishPickingMediaWithInfo` and goes on to `imagePicked`.
        picker->setDelegate(me->selfAs<platform::ImagePickerControllerDelegate>());
        me->presentViewController(picker, true);
    };
    sheet->showInView(view());
}

void TableViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    platform::ImagePickerController& picker, const platform::ImagePickerMediaInfo& info) {
    picker.dismissViewController(true);
    // The edited picture is preferred, and the original is used when there is none. If both are
    // null, `imagePicked` returns at once.
    imagePicked(info.editedImage ? info.editedImage : info.originalImage);
}

void TableViewController::imagePickerControllerDidCancel(platform::ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void TableViewController::imagePicked(const platform::ImagePtr& edited) {
    // Checked before the indicator is shown, since without a request no reply would come to hide
    // it.
    if (!edited) return;
    WDAlert::shareAlert()->showLodingWithTitle("请稍后");
    // The picture travels as text among the parameters, so it is compressed first: Base64 makes
    // four characters of every three bytes, turning 30,000 bytes into 40,000 characters.
    const std::vector<uint8_t> jpeg = edited->encodeJpeg(60);
    // The acting user goes along, so that the service can hold the change to the owner.
    auto params = platform::Dictionary::make(
        {{"GroupId", groupDict ? groupDict->objectForKey("Id") : platform::Value("")},
         {"GroupIcon", platform::Base64::encode(platform::Bytes(jpeg.begin(), jpeg.end()))},
         {"UserId", platform::UserDefaults::standardUserDefaults().stringForKey("UserId")}});
    std::weak_ptr<TableViewController> weak = selfAs<TableViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140416",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            WDAlert::shareAlert()->hiddenHUD();
            // A reply that arrives can still be a refusal. Any code other than 0 ends here, with
            // `groupDict` and the row unchanged.
            if (reply["Code"].integerValue() != 0) {
                WDAlert::showAlertWithMessage("修改失败", 1);
                return;
            }
            auto data = reply["Data"].listValue();
            if (!data || data->empty() || !me->groupDict) return;
            // The icon row loads its picture from the address in `groupDict`, so the value from
            // the reply is stored, not the picture that was sent, and it must be there before the
            // reload.
            me->groupDict->setObject((*data)[0]["GroupIcon"], "GroupIcon");
            me->tableView->reloadData();
            WDAlert::showAlertWithMessage("修改成功", 1);
        },
        [](const platform::Status&) { WDAlert::shareAlert()->hiddenHUD(); });
}
