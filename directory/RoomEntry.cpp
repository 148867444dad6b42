#include "directory/RoomEntry.h"

#include "core/net/RequestManage.h"
#include "core/ui/Pages.h"
#include "core/ui/RoomScreen.h"
#include "core/ui/ViewGeometry.h"
#include "core/ui/WDAlert.h"
#include "directory/ModalCover.h"
#include "directory/RoomPasswordPanel.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace {

std::string roomEntryText(const Value& v) {
    return v.isString() ? v.string() : (v.isNumber() ? v.description() : std::string());
}

}  // namespace

std::shared_ptr<ViewController> RoomEntry::open(View& from, const Dict& row) {
    auto vc = ViewAdditions::viewController(from);
    if (!vc || !row) return nullptr;
    auto look = Pages::make("LookLineNewViewController");
    if (auto room = std::dynamic_pointer_cast<RoomScreen>(look)) {
        room->setRoomId(roomEntryText(row->objectForKey("LiveSoundRoomId")));
        room->setDicts(row);
    }
    look->setHidesBottomBarWhenPushed(true);
    vc->presentViewController(look, true);
    return look;
}

void RoomEntry::enter(View& from, const Dict& row) {
    if (!row) return;
    if (row->intForKey("isOpenPassword") == 0) {
        open(from, row);
        return;
    }
    auto vc = ViewAdditions::viewController(from);
    if (!vc) return;
    auto panel = std::make_shared<RoomPasswordPanel>();
    std::weak_ptr<View> weak = from.selfAs<View>();
    // The row itself is kept until the reply comes: a reload meanwhile cannot make the
    // answer open another room.
    panel->onConfirm = [weak, row](const std::string& password) {
        auto params = Dictionary::make(
            {{"LiveId", row->objectForKey("LiveId")}, {"OrganId", 0}, {"Password", password}});
        RequestManage::requestWithParams(
            params, RequestManage::endpointURL(), "111002",
            [weak, row](const Value& reply) {
                auto self = weak.lock();
                if (!self) return;
                if (reply["Code"].intValue() == 0) {
                    open(*self, row);
                } else {
                    WDAlert::showAlertWithMessage(reply["Des"].string(), 2);
                }
            },
            nullptr);
    };
    // The page under the panel takes no touch until the panel goes: a tap on another tile
    // would open that room and leave the panel behind.
    ModalCover::present(*vc->view(), panel);
}
