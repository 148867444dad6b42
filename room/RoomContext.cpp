/*
 * Answers the panels' questions from the shared room fields; the screen is held weakly, so view
 * gives null once it is gone.
 */
#include "room/RoomContext.h"

#include "platform/ui/ViewController.h"
#include "room/RoomCommands.h"

using namespace platform;

std::shared_ptr<View> RoomContext::view() const {
    auto vc = screen.lock();
    return vc ? vc->view() : nullptr;
}

bool RoomContext::isThisRoom(const Value& envelope) const {
    const Value& room = envelope.objectForKey("RoomNumber");
    // A push that names no room is taken as the open room's.
    if (room.isNil()) return true;
    // Compared as numbers, so the envelope may carry the room number as text or number.
    return room.integerValue() == roomNumber();
}

int64_t RoomContext::roomNumber() const {
    return Value(roomId).integerValue();
}

bool RoomContext::isVideoRoom() const {
    return row && row->intForKey("mode") == 1;
}

void RoomContext::send(const Bytes& body) const {
    RoomCommands::send(body);
}
