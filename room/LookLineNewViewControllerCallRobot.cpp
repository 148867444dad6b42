// The live room's side of the call robot's pushes: a pushed call slides its card in from the
// left for 6 s, the robot picture turns to its calling animation meanwhile and the call
// history reloads; a tap on the card opens the history.
#include "market/draw/ChartAllView.h"
#include "platform/foundation/Timer.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gestures.h"
#include "room/LookLineNewViewController.h"

using namespace platform;

namespace {

void slideCardTo(const std::shared_ptr<View>& card, double x, double duration) {
    Animation::animate(duration, [card, x] {
        Rect f = card->frame();
        f.origin.x = x;
        card->setFrame(f);
    });
}

}  // namespace

void LookLineNewViewController::initPushCall() {
    if (context_.row->intForKey("IsShoutBill") == 0) return;
    const auto& chart = market_->kLinetopView();
    const double w = chart ? chart->frame().width() : context_.L - 44 - context_.u;
    pushCall = CallRobotPanels::makeCard({-w * 2 / 3, 20, 250, 120});
    if (!pushCall) return;
    LookLineNewViewController* self = this;
    pushCall->setUserInteractionEnabled(true);
    pushCall->addGestureRecognizer(
        std::make_shared<TapGesture>([self](GestureRecognizer&) { self->showHistory(); }));
    view()->addSubview(pushCall);
}

void LookLineNewViewController::showHistory() {
    if (callPieceView) {
        isShowShout = true;
        auto panel = callPieceView;
        panel->setRobotId(std::to_string(context_.row->intForKey("RobotId")));
        panel->selectIndex(1);
        panel->reloadDataList();
        slideCardTo(panel, context_.u, 0.3);
    }
    hidePushCall();
}

void LookLineNewViewController::recvCallPiece(const Notification& n) {
    // A room without a robot shows nothing; a body that was not a JSON object is no call.
    const Dict call = n.object.asDict();
    if (!call || (!pushCall && !gifImageView && !callPieceView)) return;
    const int64_t status = call->objectForKey("status").integerValue();
    if (gifImageView) gifImageView->setImage(Image::named("flash_call@2x.gif"));
    if (callPieceView) callPieceView->setState(int(status));
    if (status >= 0 && status <= 3) {
        if (pushCall) pushCall->showPushedCall(call);
        if ((status == 0 || status == 3) && callPieceView) callPieceView->reloadDataList();
    }
    if (pushCall) slideCardTo(pushCall, context_.u, 0.25);
    // Every call is shown its full time: a newer one replaces the running timer.
    if (pushCallTimer) pushCallTimer->invalidate();
    std::weak_ptr<LookLineNewViewController> weak =
        std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    pushCallTimer = Timer::scheduledTimer(seconds(6), false, std::function<void()>([weak] {
                                              if (auto room = weak.lock()) room->hidePushCall();
                                          }));
}

void LookLineNewViewController::hidePushCall() {
    if (gifImageView) gifImageView->setImage(Image::named("flash_normal@2x.gif"));
    if (pushCall) slideCardTo(pushCall, -pushCall->frame().width(), 0.25);
}
