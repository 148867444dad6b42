// RoomScreen: what the room lists hand the live-room screen before presenting it: the room
// number and the room row (the list's own dictionary, not a copy). The live-room screen
// implements it; the lists make the screen through Pages ("LookLineNewViewController").
// Main thread.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class RoomScreen {
  public:
    virtual ~RoomScreen() = default;
    virtual void setRoomId(const std::string& roomId) = 0;
    // The room row, kept as the same shared dictionary.
    virtual void setDicts(const platform::Dict& dicts) = 0;
};
