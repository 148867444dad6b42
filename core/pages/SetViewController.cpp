/*
 * Shows three switches whose positions come from the service and a fourth row that wipes local
 * data. swtichStatus holds the positions as "open" or "close" and also decides the number of rows,
 * so the list is empty until the settings request has answered. A flipped switch sends one change
 * request, and its reply sets the stored position and reloads the list. Callbacks hold the page
 * weakly, because it can be popped while a request is under way.
 */
#include "core/pages/SetViewController.h"

#include <filesystem>
#include <thread>

#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using platform::Color;
using platform::Rect;
using platform::Value;

namespace {

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standardUserDefaults();
}

const Color kPageBackground = Color::rgb(235, 240, 245);

// `key` names the setting both in the loaded record and in a change request; `keyEnum` is the code
// sent beside it. The array index is the row, so switching row 1 on sends "KeyEnum" as "2" and
// "IsTipVoice" as "1".
struct SwitchRow {
    const char* key;
    const char* keyEnum;
};
// Rows 0 to 2 (tags 45 to 47).
constexpr SwitchRow kSwitchRows[] = {
    {"IsReceivePush", "7"}, {"IsTipVoice", "2"}, {"IsTipShock", "3"}};

std::string currentIdentity() {
    return defaults().hasKey("UserId") ? defaults().stringForKey("UserId")
                                       : defaults().stringForKey("TempUserId");
}

}  // namespace

SetViewController::SetViewController() = default;

// A page destroyed without a viewWillDisappear would leave its observer registered; after one,
// this does nothing.
SetViewController::~SetViewController() {
    stopObserving();
}

void SetViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const platform::Size s = platform::Screen::main().size();
    view()->setBackgroundColor(kPageBackground);
    textArray = {"接收消息推送", "开启提示音", "开启震动", "清除缓存"};
    swtichStatus.clear();
    setTitle("功能设置");

    auto params = platform::Dictionary::make({{"UserId", Value(currentIdentity())}});
    std::weak_ptr<SetViewController> weak = selfAs<SetViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110058",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const Value& data = reply["Data"];
            // A "Data" that is there but holds no settings record: the list stays empty.
            if (data.isList() && !data.objectAtIndex(0).isDict()) return;
            const Value& first = data.objectAtIndex(0);
            self->swtichStatus.clear();
            for (const auto& row : kSwitchRows)
                self->swtichStatus.push_back(first[row.key].intValue() == 1 ? "open" : "close");
            // The clear-cache row has no switch; this empty entry is there to make the row count
            // 4.
            self->swtichStatus.push_back("");
            self->systemSetTableView->reloadData();
        },
        [](const platform::Status&) {});

    systemSetTableView = std::make_shared<platform::TableView>(Rect(0, 0, s.width, s.height - 66));
    systemSetTableView->rowHeight = 44;
    systemSetTableView->setDataSource(selfAs<platform::TableViewDataSource>());
    systemSetTableView->setDelegate(selfAs<platform::TableViewDelegate>());
    auto header = std::make_shared<platform::View>(Rect(0, 1, s.width, 20));
    header->setBackgroundColor(kPageBackground);
    systemSetTableView->setTableHeaderView(header);
    // Takes the height that four rows of 44 leave of the table: 601 - 176 = 425 on a 667 point
    // screen. The max keeps a short screen from giving a negative height.
    auto footer = std::make_shared<platform::View>(
        Rect(0, 1, s.width, std::max(0.0, systemSetTableView->frame().size.height - 4 * 44)));
    footer->setBackgroundColor(kPageBackground);
    systemSetTableView->setTableFooterView(footer);
    systemSetTableView->setBackgroundColor(kPageBackground);
    view()->addSubview(systemSetTableView);
    initBackButton();
}

void SetViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // finishObserver_ can hold one registration. Dropping the old one first keeps a second
    // appearance without a disappearance from leaving an observer that can no longer be removed.
    stopObserving();
    std::weak_ptr<SetViewController> weak = selfAs<SetViewController>();
    finishObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        Notifications::finishLoading, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->clearCacheSuccess();
        });
    observing_ = true;
}

void SetViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    stopObserving();
}

void SetViewController::stopObserving() {
    if (!observing_) return;
    platform::NotificationCenter::defaultCenter().removeObserver(finishObserver_);
    observing_ = false;
}

void SetViewController::initBackButton() {
    std::weak_ptr<SetViewController> weak = selfAs<SetViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
}

void SetViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

int SetViewController::numberOfRowsInSection(platform::TableView&, int) {
    return int(swtichStatus.size());
}

double SetViewController::heightForRowAtIndexPath(platform::TableView&,
                                                  const platform::IndexPath&) {
    return 44;
}

std::shared_ptr<platform::TableViewCell> SetViewController::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("kBaseCellID");
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "kBaseCellID");
    // A reused cell loses its old switch.
    for (int tag = kSwitchTagBase; tag < kSwitchTagBase + 3; ++tag)
        if (auto old = cell->contentView().viewWithTag(tag)) old->removeFromSuperview();
    const size_t row = size_t(ip.row);
    cell->textLabel().setText(row < textArray.size() ? textArray[row] : std::string());
    if (row < 3) {
        const double sw = platform::Screen::main().size().width;
        auto sw_ = std::make_shared<platform::Switch>(Rect(sw - 80, 5, 50, 50));
        sw_->setOn(swtichStatus.at(row) == "open");
        // The tag carries the row to sendMessage: row 1 becomes 46 and is turned back into 1
        // there.
        sw_->setTag(kSwitchTagBase + int(row));
        sw_->addTarget(selfAs<SetViewController>(), &SetViewController::sendMessage,
                       platform::ControlEventValueChanged);
        cell->contentView().addSubview(sw_);
    }
    return cell;
}

void SetViewController::didSelectRowAtIndexPath(platform::TableView& table,
                                                const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
    if (ip.row != 3) return;
    // This goes further than a cache: the settings hold "UserId" and "isFirstKey", so the user is
    // logged out and the guide returns at the next start. The notification is posted after the
    // wipe, so its receivers meet the emptied settings.
    clearUserDefault();
    clearCache();
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::getUserHost);
}

void SetViewController::sendMessage(platform::Switch* sender) {
    if (!sender) return;
    const int row = sender->tag() - kSwitchTagBase;
    if (row < 0 || row > 2) return;
    const bool on = sender->isOn();
    auto params = platform::Dictionary::make({{"OwnerId", Value(currentIdentity())},
                                              {"KeyEnum", Value(kSwitchRows[row].keyEnum)},
                                              {kSwitchRows[row].key, Value(on ? "1" : "0")}});
    std::weak_ptr<SetViewController> weak = selfAs<SetViewController>();
    // Row and position are copied into the handler, since a reload may have replaced the switch by
    // the time the reply comes.
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "110049",
        [weak, row, on](const Value& reply) {
            auto self = weak.lock();
            if (!self || size_t(row) >= self->swtichStatus.size()) return;
            // A change the service refused goes back to its old position.
            const bool accepted = reply["Code"].intValue() == 0;
            const bool shown = accepted ? on : !on;
            self->swtichStatus[size_t(row)] = shown ? "open" : "close";
            // Rebuilds the switches from swtichStatus. For a refused switch-on, `on` is true, the
            // stored value becomes "close" and the switch moves back.
            self->systemSetTableView->reloadData();
        },
        [](const platform::Status&) {});
}

void SetViewController::clearUserDefault() {
    defaults().removePersistentDomain();
    defaults().synchronize();
    // The session credentials go with the login they belong to.
    (void)platform::CredentialStore::shared().clear();
}

// Deletes the content of the caches folder on a detached thread, so a large cache does not block
// the main thread. The thread has its own copy of the path and touches no member, so the page may
// be gone before it ends. It reports nothing on finishing; the success alert hangs on the
// finishLoading notification.
void SetViewController::clearCache() {
    const std::string caches = platform::Paths::caches();
    std::thread([caches] {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::vector<fs::path> paths;
        // The listing is finished before the first removal, because changing a tree while walking
        // it gives unreliable results. Errors go to `ec` instead of being thrown: one in the walk
        // ends the listing, and what was found until then is still removed. The caches folder
        // itself is not in the list and stays.
        for (auto it = fs::recursive_directory_iterator(caches, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            paths.push_back(it->path());
        // Deepest first, so folders are empty when their turn comes.
        for (auto p = paths.rbegin(); p != paths.rend(); ++p) fs::remove_all(*p, ec);
    }).detach();
}

void SetViewController::clearCacheSuccess() {
    WDAlert::showAlertWithMessage("清理缓存成功", 1.5);
}

// Removes the keys one by one and, unlike clearUserDefault, leaves the credential store alone.
void SetViewController::resetDefaults() {
    auto all = defaults().dictionaryRepresentation();
    if (all)
        for (const auto& key : all->allKeys()) defaults().removeObjectForKey(key);
    defaults().synchronize();
}
