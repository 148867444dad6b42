/*
 * Connects page and panel classes from several subsystems to the factories through which others
 * open them, so a caller needs only the factory's header. registerPages() stores makers and builds
 * nothing itself; a page or panel comes into being when its maker is run. Pages are stored under
 * their class name, the panels under makers that take a frame, and group-management messages get a
 * plain handler. Each entry must be in place before its first use.
 */
#include "app/PageRegistry.h"

#include <memory>

#include "account/identity/ChangeMineViewController.h"
#include "account/identity/FindPasswordViewController.h"
#include "account/identity/LockTelephoneViewController.h"
#include "account/identity/LoginViewViewController.h"
#include "account/identity/RegistViewController.h"
#include "account/wallet/MoneyPacketViewController.h"
#include "account/wallet/RoomMoneyPacket.h"
#include "core/net/CommonObject.h"
#include "core/pages/TavrinLoginViewController.h"
#include "core/ui/CallRobotPanels.h"
#include "core/ui/ForecastListView.h"
#include "core/ui/Pages.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "directory/AnaSquareViewController.h"
#include "directory/CallPieceHistory.h"
#include "directory/ForeCastTableView.h"
#include "directory/PersonDeatilViewController.h"
#include "directory/PushCallView.h"
#include "messages/ManageGroupPackage.h"
#include "messages/TalkViewController.h"
#include "room/LookLineNewViewController.h"

namespace {

// The stored maker builds a new Page each time it runs, so Page must be constructible without
// arguments. The compiler can't compare the text with the type: a misspelt name still builds and
// is simply not found under the right one.
template <class Page>
void registerClass(const char* className) {
    Pages::registerPage(className, [] { return std::make_shared<Page>(); });
}

}  // namespace

void registerPages() {
    registerClass<LookLineNewViewController>("LookLineNewViewController");
    registerClass<LoginViewViewController>("LoginViewViewController");
    registerClass<MoneyPacketViewController>("MoneyPacketViewController");
    registerClass<ChangeMineViewController>("ChangeMineViewController");
    registerClass<RegistViewController>("RegistViewController");
    registerClass<LockTelephoneViewController>("LockTelephoneViewController");
    registerClass<FindPasswordViewController>("FindPasswordViewController");
    registerClass<AnaSquareViewController>("AnaSquareViewController");
    registerClass<PersonDeatilViewController>("PersonDeatilViewController");
    registerClass<TalkViewController>("TalkViewController");
    registerClass<TavrinLoginViewController>("TavrinLoginViewController");
    ForecastListView::registerMaker([](const platform::Rect& frame, int status) {
        auto list = std::make_shared<ForeCastTableView>(frame);
        // The constructor takes only the frame, so the status is set before the list is handed out
        // as its base type.
        list->status = status;
        return std::static_pointer_cast<BaseTableView>(list);
    });
    CallRobotPanels::registerMakers(
        [](const platform::Rect& frame) { return CallPieceHistory::make(frame); },
        [](const platform::Rect& frame) { return std::make_shared<PushCallView>(frame); });
    RoomMoneyPacketMaker::setMaker(
        [](const platform::Rect& frame, std::weak_ptr<RoomMoneyPacketDelegate> delegate) {
            auto panel = RoomMoneyPacket::create(frame);
            // The delegate is passed on as a weak pointer, so this maker does not keep its owner
            // alive.
            panel->setDelegate(std::move(delegate));
            return std::static_pointer_cast<platform::View>(panel);
        });
    // The span only refers to the message's bytes, so they must stay valid until groupInfoResult
    // returns.
    CommonObject::groupManageHandler = [](std::span<const uint8_t> body) {
        ManageGroupPackage::groupInfoResult(body);
    };
}
