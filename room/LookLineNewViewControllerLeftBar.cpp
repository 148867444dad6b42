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
    hooks.liveAudioOff = [self] { self->stage_->deleteVoice(); };
    hooks.liveAudioOn = [self] { self->stage_->openVoice(); };
    return hooks;
}

void LookLineNewViewController::initLeftBar() {
    LookLineNewViewController* self = this;
    RoomLeftBarPanel::Hooks hooks;
    hooks.analystId = [self] { return self->anayId; };
    hooks.popShown = [self] { self->bars_->slideAway(); };
    hooks.popHidden = [self] { self->bars_->slideBack(); };
    hooks.wallet = std::dynamic_pointer_cast<RoomMoneyPacketDelegate>(shared_from_this());
    leftBar_->initLeftBar(std::move(hooks));

    callRobot_->build(leftBar_->leftBarView());
}

void LookLineNewViewController::initLeftBarPopView() {
    const auto& bottom = bars_->bottom();
    leftBar_->initLeftBarPopView(bottom ? bottom->likeButton->frame().width() : 0);
    callRobot_->addHistory();
}
