#include "messages/GroupCreation.h"

#include "core/store/wines_model.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "messages/GroupPageSupport.h"
#include "messages/ManageGroupPackage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

void GroupCreation::send(const std::shared_ptr<platform::ViewController>& opener,
                         const std::string& ids) {
    auto creation = std::make_shared<GroupCreation>();
    creation->opener_ = opener;
    creation->indicator_ = WDAlert::shareAlert()->HUD;
    creation->listen();
    GroupPages::send(kGroupCreate, nullptr, platform::Value(ids));
}

bool GroupCreation::refused(const GroupInfo& info) {
    return !info.Info.value_or("").empty() && ManageGroupPackage::integerValue(info.Info) < 1;
}

void GroupCreation::listen() {
    // The centre keeps the wait alive until its answer comes.
    auto self = shared_from_this();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        Notifications::ResultSuccess, [self](const platform::Notification& n) {
            auto info = n.object.object<GroupInfo>();
            if (info && info->Type == kGroupCreate) self->answer(*info);
        });
}

void GroupCreation::answer(const GroupInfo& info) {
    auto keep = shared_from_this();
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    auto alert = WDAlert::shareAlert();
    auto indicator = indicator_.lock();
    const bool inTime = indicator && alert->HUD == indicator && !indicator->isHiding();
    if (inTime) alert->hiddenHUD();
    if (!refused(info)) (void)wines_model::shareObject()->insertOneGroupInfo(info);
    if (!inTime) return;
    // The page that asked, if it is still on its navigation stack, goes back to the root with
    // the stack, as the contacts page does; refused or not.
    auto opener = opener_.lock();
    auto nav = opener ? opener->navigationController() : nullptr;
    if (nav) nav->popToRootViewController(true);
}
