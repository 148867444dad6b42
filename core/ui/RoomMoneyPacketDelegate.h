// RoomMoneyPacketDelegate: what the room wallet panel and its prop grid ask of the live room
// that holds them: the red-packet popup ("红包打赏") and the gift popup for an owned prop. The
// live-room screen implements it; the panel and the grid find it as their delegate or as the
// view controller up their responder chain. The room makes the panel through
// RoomMoneyPacketMaker, which the composition root fills (the panel lives in the account
// subsystem). Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class RoomMoneyPacketDelegate {
  public:
    virtual ~RoomMoneyPacketDelegate() = default;
    // Opens the room's red-packet popup over the room's view.
    virtual void showPushPacket() = 0;
    // Opens the room's gift popup for one owned prop (the grid's own dictionary).
    virtual void showFindAnalyst(const platform::Dict& prop) = 0;
};

// What the room's red-packet and gift popups ask of the wallet panel (view tag 11333) after a
// success: reload the balances or the owned props.
class RoomWalletPanel {
  public:
    virtual ~RoomWalletPanel() = default;
    virtual void requestAccountInfo() = 0;
    virtual void requestMyProp() = 0;
};

// The maker of the room wallet panel (view tag 11333), which starts its requests at once.
class RoomMoneyPacketMaker {
  public:
    using Maker = std::function<std::shared_ptr<platform::View>(
        const platform::Rect& frame, std::weak_ptr<RoomMoneyPacketDelegate> delegate)>;
    static void setMaker(Maker maker) { maker_() = std::move(maker); }
    // A new panel, or null while no maker is set.
    static std::shared_ptr<platform::View> make(const platform::Rect& frame,
                                                std::weak_ptr<RoomMoneyPacketDelegate> delegate) {
        return maker_() ? maker_()(frame, std::move(delegate)) : nullptr;
    }

  private:
    static Maker& maker_() {
        static Maker maker;
        return maker;
    }
};
