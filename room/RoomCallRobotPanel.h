// RoomCallRobotPanel: the call robot of a robot room (a room row with "IsShoutBill"): the
// robot picture over the left bar's analyst button, the call-robot panel (the call history)
// that the picture slides in from the left and out again, and the card of a pushed call
// ("RecvCallPiece"), which slides in from the left for 6 s while the picture turns to its
// calling animation and the history reloads; a tap on the card opens the history. A room
// without a robot builds none of these and ignores the pushes. The call-robot panel is one of
// the room's side panels (RoomSidePanels): opened, it lies over the others, and the picture
// brings it back over them when it is open under another; the card slides in over them all.
// The room screen builds it in
// three steps, at the places its views take in the room's view order, and forwards the pushes
// to it. The history tells it when it has slid away. Main thread.
#pragma once

#include <memory>

#include "core/ui/CallRobotPanels.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class RoomCallRobotPanel : public CallHistoryOwner {
  public:
    explicit RoomCallRobotPanel(const RoomContext& room) : room_(room) {}
    ~RoomCallRobotPanel() override;
    RoomCallRobotPanel(const RoomCallRobotPanel&) = delete;
    RoomCallRobotPanel& operator=(const RoomCallRobotPanel&) = delete;

    // A robot room: puts the robot picture on the left bar (over its first button) and makes
    // the call-robot panel, off screen to the left, not yet in the room's view.
    void build(const std::shared_ptr<platform::View>& leftBar);
    // Puts the call-robot panel into the room's view (over what is there now).
    void addHistory();
    // A robot room: the pushed-call card, off screen to the left by two thirds of chartWidth
    // (the price panel's width), its top at y (under the room's top bar, whose back button and
    // title it would cover).
    void initPushCall(double chartWidth, double y);

    // The robot picture: slides the call-robot panel in and out.
    void popDetail();
    // A tap on the pushed-call card: opens the call history.
    void showHistory();
    // "RecvCallPiece": a pushed call.
    void recvCallPiece(const platform::Notification& n);
    void hidePushCall();
    // The call-robot panel has slid away (shown false) or in.
    void resetIsShowHistory(bool shown) override {
        isShowShout_ = shown;
        room_.sidePanels->changed();
    }

    // Null in a room without a robot (or without the panels' makers).
    const std::shared_ptr<platform::ImageView>& robot() const { return gifImageView_; }
    const std::shared_ptr<CallHistoryPanel>& history() const { return callPieceView_; }
    const std::shared_ptr<CallCardPanel>& card() const { return pushCall_; }
    // The timer that hides the card, from the first pushed call on.
    const std::shared_ptr<platform::Timer>& cardTimer() const { return pushCallTimer_; }
    // The call-robot panel is in.
    bool isShowShout() const { return isShowShout_; }

  private:
    const RoomContext& room_;
    // Timers that fire after the panel is gone find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<platform::ImageView> gifImageView_;
    std::shared_ptr<CallHistoryPanel> callPieceView_;
    std::shared_ptr<CallCardPanel> pushCall_;
    std::shared_ptr<platform::Timer> pushCallTimer_;
    bool isShowShout_ = false;
};
