// RoomMoneyPacket: the wallet as a panel inside a live room (view tag 11333): the three
// balances (32244), four buttons (withdraw, recharge, red packet to an analyst, props shop)
// and the owned props (32249) as a grid of 7 a row whose tiles open the room's gift popup.
// Everything but the "我的钱包" header and its close button is in one scroll view, which
// scrolls under the header.
// The room creates it over its own view and is its delegate; the room's popups refresh it
// through requestAccountInfo and requestMyProp. Main thread.
#pragma once

#include <memory>

#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class RoomMoneyPacket : public platform::View, public RoomWalletPanel {
  public:
    static constexpr int kTag = 11333;
    // Builds the panel and starts both requests.
    static std::shared_ptr<RoomMoneyPacket> create(const platform::Rect& frame);
    explicit RoomMoneyPacket(const platform::Rect& frame);

    void setDelegate(std::weak_ptr<RoomMoneyPacketDelegate> d) { delegate = std::move(d); }
    void requestAccountInfo() override;
    void requestMyProp() override;
    void closeAction();
    // By the button's tag: 0 withdraw, 1 recharge, 2 red packet, 3 props shop.
    void actionButton(platform::Button* button);

    std::weak_ptr<RoomMoneyPacketDelegate> delegate;
    platform::List propList = platform::Array::make();
    std::shared_ptr<platform::ScrollView> scrollViewBg;
    float maxHeight = 0;
    const char* className() const override { return "RoomMoneyPacket"; }

  private:
    void build();
};
