// The live room's gifts to its analysts, both opened from the wallet panel: the red-packet
// form over the room ("红包打赏") and the page on which an owned prop is given.
#include "core/ui/XXNavigationController.h"
#include "room/FindAnlystViewController.h"
#include "room/LookLineNewViewController.h"
#include "room/RoomAnalystList.h"

using namespace platform;

namespace {

// A room-row value as text ("" when missing).
std::string giftRowText(const Dictionary& row, const char* key) {
    const Value& v = row.objectForKey(key);
    return v.isNil() ? std::string() : v.description();
}

}  // namespace

void LookLineNewViewController::showPushPacket() {
    auto form = RoomAnalystList::initWithFrame({context_.u, 20, context_.L - context_.u, context_.S - 20});
    form->orgid = giftRowText(*context_.row, "OrganId");
    // The form takes the place of the wallet panel it was opened from, which comes back (with
    // its balances read again after a red packet) once the form closes.
    if (auto panel = view()->viewWithTag(kWalletPanelTag)) {
        panel->setHidden(true);
        std::weak_ptr<View> weakPanel = panel;
        form->onClose = [weakPanel] {
            if (auto p = weakPanel.lock()) p->setHidden(false);
        };
    }
    view()->addSubview(form);
    form->requestAnalyst(context_.row->objectForKey("AnalystId"), context_.roomId);
}

void LookLineNewViewController::showFindAnalyst(const Dict& prop) {
    auto page = std::make_shared<FindAnlystViewController>();
    page->orgid = giftRowText(*context_.row, "OrganId");
    page->propDic = prop;
    page->delegate = std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    presentViewController(std::make_shared<XXNavigationController>(page), true);
    page->requestAnalyst(context_.row->objectForKey("AnalystId"), context_.roomId);
}
