// RoomEntry: entering a live room from a row of a room list: a room with an entry password
// ("isOpenPassword" non-zero) opens only once the service accepts the typed password
// (111002), typed into a panel that keeps the page under it from every touch until it goes;
// the live room is presented by the view controller that owns the list, handed
// the row itself. Main thread.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

struct RoomEntry {
    // Asks for the password where the room has one, then opens it.
    static void enter(platform::View& from, const platform::Dict& row);
    // Opens the room at once; the room screen presented (null when there is no page).
    static std::shared_ptr<platform::ViewController> open(platform::View& from,
                                                          const platform::Dict& row);
};
