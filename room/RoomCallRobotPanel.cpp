/*
 * Builds the robot's picture, history and card, and moves the latter two by their x alone when a
 * tap, a pushed call or the timer asks for it. A row with IsShoutBill 0 leaves the view pointers
 * null, and the tap and push handlers test those pointers. build has to run before addHistory,
 * which otherwise has nothing to insert. Both ways of opening the history share isShowShout_.
 */
#include "room/RoomCallRobotPanel.h"

#include <string>

#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gestures.h"

using namespace platform;

namespace {

// The frame is read inside the block and only x replaced, so the current y and size survive the
// slide.
void slideCardTo(const std::shared_ptr<View>& card, double x, double duration) {
    Animation::animate(duration, [card, x] {
        Rect f = card->frame();
        f.origin.x = x;
        card->setFrame(f);
    });
}

}  // namespace

RoomCallRobotPanel::~RoomCallRobotPanel() {
    if (pushCallTimer_) pushCallTimer_->invalidate();
}

void RoomCallRobotPanel::build(const std::shared_ptr<View>& leftBar) {
    if (room_.row->intForKey("IsShoutBill") == 0) return;
    RoomCallRobotPanel* self = this;
    const double L = room_.L, S = room_.S, u = room_.u;
    gifImageView_ = std::make_shared<ImageView>(Rect{0, 0, u, u});
    gifImageView_->setImage(Image::named("flash_normal@2x.gif"));
    gifImageView_->setContentMode(ContentMode::ScaleAspectFit);
    gifImageView_->setBackgroundColor(Color::rgb(20, 26, 32));
    gifImageView_->setUserInteractionEnabled(true);
    gifImageView_->setAccessibilityLabel("喊单机器人");
    gifImageView_->addGestureRecognizer(
        std::make_shared<TapGesture>([self](GestureRecognizer&) { self->popDetail(); }));
    if (leftBar) leftBar->addSubview(gifImageView_);
    // The right edge starts at 0: with L 568 and u 45 the panel is 523 wide and sits at -523.
    // Opened at x = u, it runs from 45 to 568.
    callPieceView_ = CallRobotPanels::makeHistory({-(L - u), 20, L - u, S - 20});
    if (callPieceView_) {
        callPieceView_->setRobotId(std::to_string(room_.row->intForKey("RobotId")));
        callPieceView_->setDelegate(this);
        callPieceView_->setRoomId(room_.roomId);
        callPieceView_->setWorkingMode(room_.row->intForKey("WorkingMode"));
        // Working mode 2 is the one in which the robot's history is shown.
        callPieceView_->setIsShowHistory(room_.row->intForKey("WorkingMode") == 2);
    }
}

void RoomCallRobotPanel::addHistory() {
    if (!callPieceView_) return;
    if (auto host = room_.view()) host->addSubview(callPieceView_);
    RoomCallRobotPanel* self = this;
    room_.sidePanels->add(callPieceView_, [self] { return self->isShowShout_; });
}

void RoomCallRobotPanel::initPushCall(double chartWidth, double y) {
    if (room_.row->intForKey("IsShoutBill") == 0) return;
    // For a chart 479 wide the card starts near -319 and ends near -69. The chart must be at least
    // 375 wide for the card to start fully out of view.
    pushCall_ = CallRobotPanels::makeCard({-chartWidth * 2 / 3, y, 250, 120});
    if (!pushCall_) return;
    RoomCallRobotPanel* self = this;
    pushCall_->setUserInteractionEnabled(true);
    pushCall_->addGestureRecognizer(
        std::make_shared<TapGesture>([self](GestureRecognizer&) { self->showHistory(); }));
    if (auto host = room_.view()) host->addSubview(pushCall_);
}

void RoomCallRobotPanel::popDetail() {
    if (!callPieceView_) return;
    auto panel = callPieceView_;
    double x = room_.u;
    if (isShowShout_ && !room_.sidePanels->isOnTop(*panel)) {
        // Open under another side panel: it comes back over them.
        room_.sidePanels->raise(panel);
        return;
    }
    if (isShowShout_) {
        x = -(room_.L - room_.u);
    } else {
        panel->setRobotId(std::to_string(room_.row->intForKey("RobotId")));
        panel->selectIndex(1);
        panel->reloadDataList();
    }
    slideCardTo(panel, x, 0.3);
    // The flag turns before the side panels hear of it, because the closure given to them in
    // addHistory reads it.
    isShowShout_ = !isShowShout_;
    if (isShowShout_)
        room_.sidePanels->raise(panel);
    else
        room_.sidePanels->changed();
}

void RoomCallRobotPanel::showHistory() {
    if (callPieceView_) {
        // Set, not toggled: tapping the card while the history is in keeps it in, reloads it and
        // raises it.
        isShowShout_ = true;
        auto panel = callPieceView_;
        panel->setRobotId(std::to_string(room_.row->intForKey("RobotId")));
        panel->selectIndex(1);
        panel->reloadDataList();
        slideCardTo(panel, room_.u, 0.3);
        room_.sidePanels->raise(panel);
    }
    hidePushCall();
}

void RoomCallRobotPanel::recvCallPiece(const Notification& n) {
    // A room without a robot shows nothing; a body that was not a JSON object is no call.
    const Dict call = n.object.asDict();
    if (!call || (!pushCall_ && !gifImageView_ && !callPieceView_)) return;
    const int64_t status = call->objectForKey("status").integerValue();
    if (gifImageView_) gifImageView_->setImage(Image::named("flash_call@2x.gif"));
    if (callPieceView_) callPieceView_->setState(int(status));
    if (status >= 0 && status <= 3) {
        // A status outside 0 to 3, such as 7, keeps the card's old content, yet the card still
        // slides in and its time starts afresh.
        if (pushCall_) pushCall_->showPushedCall(call);
        if ((status == 0 || status == 3) && callPieceView_) callPieceView_->reloadDataList();
    }
    if (pushCall_) {
        // Over whatever side panel is open: the call just pushed is seen whatever the user has
        // open, and shows what any panel would show of it.
        room_.sidePanels->raise(pushCall_);
        slideCardTo(pushCall_, room_.u, 0.25);
    }
    // Every call is shown its full time: a newer one replaces the running timer.
    if (pushCallTimer_) pushCallTimer_->invalidate();
    std::weak_ptr<int> alive = alive_;
    RoomCallRobotPanel* self = this;
    // Fires once. With calls at 0 s and 4 s the card hides at 10 s, not at 6 s.
    pushCallTimer_ = Timer::scheduledTimer(seconds(6), false, std::function<void()>([alive, self] {
                                               if (!alive.expired()) self->hidePushCall();
                                           }));
}

void RoomCallRobotPanel::hidePushCall() {
    if (gifImageView_) gifImageView_->setImage(Image::named("flash_normal@2x.gif"));
    // The card goes to minus its own width, -250 for a width of 250, not back to its first place.
    // After a tap on the card the timer still runs this a second time, with the same result.
    if (pushCall_) slideCardTo(pushCall_, -pushCall_->frame().width(), 0.25);
}
