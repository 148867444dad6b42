// LookLineNewViewController: the live-room screen. Until the room itself is built this is
// an empty page: the room lists make it through Pages, give it the room number (setRoomId)
// and the room row (setDicts: the list's own dictionary, not a copy) and present it
// modally; its close button dismisses it. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/RoomScreen.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class LookLineNewViewController : public platform::ViewController, public RoomScreen {
  public:
    LookLineNewViewController() = default;

    void setRoomId(const std::string& roomId) override { roomId_ = roomId; }
    const std::string& roomId() const { return roomId_; }
    // The room row, kept as the same shared dictionary.
    void setDicts(const platform::Dict& dicts) override { dicts_ = dicts; }
    const platform::Dict& dicts() const { return dicts_; }

    void viewDidLoad() override;
    // The close button: dismisses the screen, animated.
    void closeAction();

  private:
    std::string roomId_;
    platform::Dict dicts_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Button> closeButton_;
};
