// RoomMoneyPacketDelegate: what the room wallet panel and its prop grid ask of the live room
// that holds them: the red-packet popup ("红包打赏") and the gift popup for an owned prop. The
// live-room screen implements it; the panel and the grid find it as their delegate or as the
// view controller up their responder chain. Main thread.
#pragma once

#include "platform/foundation/Value.h"

class RoomMoneyPacketDelegate {
  public:
    virtual ~RoomMoneyPacketDelegate() = default;
    // Opens the room's red-packet popup over the room's view.
    virtual void showPushPacket() = 0;
    // Opens the room's gift popup for one owned prop (the grid's own dictionary).
    virtual void showFindAnalyst(const platform::Dict& prop) = 0;
};
