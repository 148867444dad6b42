// RoomPacketsPanel: the live room's red packet and its gifts to the analysts. The packet is a
// button under the top bar that counts down to the packet's opening; a tap snatches it and the
// card of the service's answer (at most one, tag 14490) drops into the middle of the room, then
// the opened card with the amount or the ranking. The packet comes from request 32239 when the
// room is built and from the "RecvRedPacket" push; its password goes back to the service with
// the snatch and nowhere else (never shown, stored elsewhere or logged). The gifts are opened
// from the wallet panel: the red-packet form over the room and the page on which an owned prop
// is given. The room screen builds it, forwards the pushes and the wallet panel's asks to it
// and stops it when it leaves. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "room/RoomContext.h"

class LookLineNewViewController;

class RoomPacketsPanel {
  public:
    static constexpr int kPacketCardTag = 14490;

    explicit RoomPacketsPanel(const RoomContext& room) : room_(room) {}
    ~RoomPacketsPanel();
    RoomPacketsPanel(const RoomPacketsPanel&) = delete;
    RoomPacketsPanel& operator=(const RoomPacketsPanel&) = delete;

    // Builds the hidden packet button in the room's view, its top at y (under the room's top
    // bar, whose back button and title it would otherwise lie under).
    void build(double y);
    // Asks for the room's current packet (32239).
    void requestRedPacket();
    // Shows the button and (re)starts the countdown from the seconds left.
    void showPacket();
    // One countdown step.
    void timerAction();
    // Seconds as "HH:MM:SS" (the hours may take more digits).
    [[nodiscard]] static std::string sencondToString(int seconds);
    // The packet button: a guest gets the login page, a user snatches (32240).
    void getSnatchPacket();
    // Builds and drops the card of the last snatch reply.
    void clickPacketAction();
    // The card's "拆红包": the opened card with the amount.
    void chaiAction();
    // The card's "看看大家的手气": the ranking (132246).
    void listAction();
    // Removes the card and hides the loading indicator.
    void closePacket();
    // "RecvRedPacket": a pushed packet.
    void recvRedPacket(const platform::Notification& n);
    // Stops the countdown (the room leaves).
    void stop();

    // The wallet panel's "红包打赏": the red-packet form over the room.
    void showPushPacket();
    // A prop tile of the wallet panel: the gift page for that prop; the gift line goes to the
    // room's chat (screen's).
    void showFindAnalyst(const platform::Dict& prop,
                         std::weak_ptr<LookLineNewViewController> screen);

    const std::shared_ptr<platform::Button>& button() const { return packetBtn_; }
    const std::shared_ptr<platform::Label>& countdownLabel() const { return sencondLabel_; }
    // The countdown's timer while it runs.
    const std::shared_ptr<platform::Timer>& timer() const { return packetTimer_; }
    // The packet as the service gave it (the same dictionary), null before one came.
    const platform::Dict& packet() const { return dicPacket_; }
    int secondsLeft() const { return diffSeconds_; }
    // The amount of the last won snatch ("2.50").
    const std::string& price() const { return packetPrice_; }

  private:
    const RoomContext& room_;
    // Replies and ticks that arrive after the panel is gone find this expired.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<platform::Button> packetBtn_;
    std::shared_ptr<platform::Label> sencondLabel_;
    std::shared_ptr<platform::Timer> packetTimer_;
    platform::Dict dicPacket_;
    int diffSeconds_ = 0;
    int codePacket_ = 0;
    std::string packetPrice_;
};
