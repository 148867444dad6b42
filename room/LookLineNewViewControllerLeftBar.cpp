// The live room's left bar and chat as the screen composes them: the bar panel with its pop
// container, the chat panel shown in it, and the call-robot picture and panel of a robot room.
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gestures.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"

using namespace platform;

RoomChatPanel::Hooks LookLineNewViewController::chatHooks() {
    LookLineNewViewController* self = this;
    RoomChatPanel::Hooks hooks;
    hooks.isOpen = [self] { return self->isChatPanelOpen(); };
    hooks.markNew = [self] { self->leftBar_->markNewMessage(); };
    hooks.liveAudioOff = [self] { self->deleteVoice(); };
    hooks.liveAudioOn = [self] { self->openVoice(); };
    return hooks;
}

void LookLineNewViewController::initLeftBar() {
    LookLineNewViewController* self = this;
    RoomLeftBarPanel::Hooks hooks;
    hooks.analystId = [self] { return self->anayId; };
    hooks.popShown = [self] {
        if (self->hiddenButton && !self->hiddenButton->isSelected())
            self->hindenbtn(*self->hiddenButton);
    };
    hooks.wallet = std::dynamic_pointer_cast<RoomMoneyPacketDelegate>(shared_from_this());
    leftBar_->initLeftBar(std::move(hooks));

    if (context_.row->intForKey("IsShoutBill") != 0) {
        gifImageView = std::make_shared<ImageView>(Rect{0, 0, context_.u, context_.u});
        gifImageView->setImage(Image::named("flash_normal@2x.gif"));
        gifImageView->setContentMode(ContentMode::ScaleAspectFit);
        gifImageView->setBackgroundColor(Color::rgb(20, 26, 32));
        gifImageView->setUserInteractionEnabled(true);
        gifImageView->setAccessibilityLabel("喊单机器人");
        gifImageView->addGestureRecognizer(
            std::make_shared<TapGesture>([self](GestureRecognizer&) { self->popDetail(); }));
        leftBar_->leftBarView()->addSubview(gifImageView);
        callPieceView = CallRobotPanels::makeHistory(
            {-(context_.L - context_.u), 20, context_.L - context_.u, context_.S - 20});
        if (callPieceView) {
            callPieceView->setRobotId(std::to_string(context_.row->intForKey("RobotId")));
            callPieceView->setDelegate(this);
            callPieceView->setRoomId(context_.roomId);
            callPieceView->setWorkingMode(context_.row->intForKey("WorkingMode"));
            // Working mode 2 is the one in which the robot's history is shown.
            callPieceView->setIsShowHistory(context_.row->intForKey("WorkingMode") == 2);
        }
    }
}

void LookLineNewViewController::initLeftBarPopView() {
    leftBar_->initLeftBarPopView(MendView ? MendView->likeButton->frame().width() : 0);
    if (callPieceView) view()->addSubview(callPieceView);
}

// --- The call-robot panel ---

void LookLineNewViewController::popDetail() {
    if (!callPieceView) return;
    auto panel = callPieceView;
    double x = context_.u;
    if (isShowShout) {
        x = -(context_.L - context_.u);
    } else {
        panel->setRobotId(std::to_string(context_.row->intForKey("RobotId")));
        panel->selectIndex(1);
        panel->reloadDataList();
    }
    Animation::animate(0.3, [panel, x] {
        Rect f = panel->frame();
        f.origin.x = x;
        panel->setFrame(f);
    });
    isShowShout = !isShowShout;
}
