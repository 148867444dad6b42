// RoomContext: what the live room's panels share. The room screen fills it in when its view
// loads (the room number and row it was handed, the screen's sides and the left bar's width)
// and hands it to every panel by reference; it outlives them. A panel reads the room from it,
// asks it whether a push is for this room, sends room commands through it, puts its views in
// the screen's view and registers there the panels that share the area beside the left bar
// (sidePanels). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "room/RoomSidePanels.h"

namespace platform {
class View;
class ViewController;
}  // namespace platform

class RoomContext {
  public:
    // The room number as the opener handed it, and the room row (the list's own dictionary).
    std::string roomId;
    platform::Dict row;
    // The long and the short side of the screen and the left bar's width.
    double L = 568, S = 320, u = 45;
    // The panels beside the left bar, of which the one opened last lies on top.
    std::shared_ptr<RoomSidePanels> sidePanels = std::make_shared<RoomSidePanels>();

    // The room's screen; panels add their views to its view and present over it.
    std::weak_ptr<platform::ViewController> screen;
    [[nodiscard]] std::shared_ptr<platform::View> view() const;
    [[nodiscard]] std::shared_ptr<platform::ViewController> screenController() const {
        return screen.lock();
    }

    // A push is for this room: its "RoomNumber" is the room's, or it names none.
    [[nodiscard]] bool isThisRoom(const platform::Value& envelope) const;
    // The room number as a number.
    [[nodiscard]] int64_t roomNumber() const;
    // The room row's mode is 1: a video room (else an audio room).
    [[nodiscard]] bool isVideoRoom() const;
    // Sends a room command body (or a chat package's JSON) on the main link.
    void send(const platform::Bytes& body) const;

    // Presents the login page over the room (a guest's action that needs a user); set by the
    // screen.
    std::function<void()> presentLogin;
    void askForLogin() const {
        if (presentLogin) presentLogin();
    }
};
