// The side panels beside the room's left bar, on plain views: the one raised lies right over
// the highest panel and under what lies over all of them; the top is the highest open panel;
// a panel leaving the room's view is told once it is gone.
#include "room/RoomSidePanels.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestLoop.h"

using namespace platform;

namespace {

struct SidePanelsScene {
    TestLoop loop;
    std::shared_ptr<View> host = std::make_shared<View>(Rect{0, 0, 568, 320});
    std::shared_ptr<View> stage = std::make_shared<View>(Rect{45, 20, 523, 240});
    std::shared_ptr<View> chat = std::make_shared<View>(Rect{45, 20, 348, 300});
    std::shared_ptr<View> wallet = std::make_shared<View>(Rect{45, 20, 523, 300});
    std::shared_ptr<View> strip = std::make_shared<View>(Rect{0, 0, 568, 20});
    std::shared_ptr<View> card = std::make_shared<View>(Rect{45, 64, 250, 120});
    bool chatOpen = true;
    RoomSidePanels panels;
    int told = 0;

    SidePanelsScene() {
        for (const auto& v : {stage, card, chat, wallet, strip}) host->addSubview(v);
        panels.setHost(host);
        panels.add(chat, [this] { return chatOpen; });
        panels.add(wallet, {});
        panels.topChanged = [this] { ++told; };
    }
    // The host's views by name, lowest first.
    std::string order() const {
        std::string out;
        for (const auto& v : host->subviews())
            out += v == stage ? "S" : v == card ? "c" : v == chat ? "C" : v == wallet ? "W" : "-";
        return out;
    }
};

TEST(RoomSidePanels, TheOneRaisedLiesOverThePanelsAndUnderTheRest) {
    SidePanelsScene s;
    EXPECT_EQ(s.order(), "ScCW-");
    EXPECT_EQ(s.panels.top(), s.wallet);
    s.panels.raise(s.chat);
    EXPECT_EQ(s.order(), "ScWC-");
    EXPECT_TRUE(s.panels.isOnTop(*s.chat));
    EXPECT_EQ(s.told, 1);
    // Not a panel: over all of them, under the strip; a panel raised later stays under it.
    s.panels.raise(s.card);
    EXPECT_EQ(s.order(), "SWCc-");
    s.panels.raise(s.wallet);
    EXPECT_EQ(s.order(), "SCWc-");
    // Only open and shown panels are on top.
    s.wallet->setHidden(true);
    EXPECT_EQ(s.panels.top(), s.chat);
    s.chatOpen = false;
    EXPECT_EQ(s.panels.top(), nullptr);
    // A view outside the room's view is left where it is.
    auto elsewhere = std::make_shared<View>();
    s.panels.raise(elsewhere);
    EXPECT_EQ(s.order(), "SCWc-");
}

TEST(RoomSidePanels, APanelLeavingIsToldOnceItIsGone) {
    SidePanelsScene s;
    s.panels.viewLeaving(*s.strip);  // not a panel
    s.loop.runUntilIdle();
    EXPECT_EQ(s.told, 0);
    s.panels.viewLeaving(*s.wallet);
    s.wallet->removeFromSuperview();
    EXPECT_EQ(s.told, 0);
    s.loop.runUntilIdle();
    EXPECT_EQ(s.told, 1);
    EXPECT_EQ(s.panels.top(), s.chat);
    // A panel that died drops out.
    s.wallet.reset();
    EXPECT_EQ(s.panels.top(), s.chat);
}

}  // namespace
