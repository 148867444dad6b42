// RoomMarketPanel: the live room's market panel. The analyst's K-line chart, a price panel over
// an indicator panel with their axes, follows the analyst's chart commands for this room through
// a room-mode DrawLineData. When the room row allows it, the watch-mode button in the top bar
// lays the market-watch panel over the stage instead: it shows the room's own instrument, and
// while it is on the chart stops following the analyst. The room screen builds the panel in its
// set-up, forwards its own operations to it and tells it through two callbacks what the panel
// changes outside itself (the stage button's reach, the top bar's names). Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "market/data/ParamObject.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class ChartAllView;
class DrawLineData;
class DrawLineDataTimeDelegate;
class DrawTextView;
class DrawTextViewQuote;
class KlineFsView;

class RoomMarketPanel {
  public:
    explicit RoomMarketPanel(const RoomContext& room);
    ~RoomMarketPanel();
    RoomMarketPanel(const RoomMarketPanel&) = delete;
    RoomMarketPanel& operator=(const RoomMarketPanel&) = delete;

    // --- The analyst's chart ---
    // The panels, their axes and the room-mode model, in the room's view beside the left bar
    // down to the tickers; asks for the first chart.
    void initKline();
    // The model's redraw with its new draw items.
    void redrawKline(const DrawList& items);
    // The analyst's chart shows this instrument and cycle (codes): keeps their names and tells
    // chartNamesChanged.
    void viewPingzhong(const std::string& code, const std::string& cycle);

    // --- The market-watch panel ---
    // The watch-mode button at buttonFrame (not yet in a view) and, when the row's
    // "StareIsOpen" is 1 and it has "LiveItems", the watch panel for the first of its codes at
    // panelFrame, hidden, in the room's view; otherwise the button is disabled.
    void initWatch(const platform::Rect& buttonFrame, const platform::Rect& panelFrame);
    // Puts the watch-mode button in the top bar; shown, the watch panel lies over the bottom
    // bar.
    void attachBars(const std::shared_ptr<platform::View>& topBar,
                    std::shared_ptr<platform::View> bottomBar);
    // The watch-mode button: shows the watch panel (which asks for its chart) and stops the
    // analyst's chart following, or hides it, follows again and empties the chart's bars.
    void changMode(platform::Button& sender);
    // The quote of the room's own instrument: the watch panel's header.
    void setWatchQuote(const platform::Dict& quote);

    // Set by the room screen. The watch mode was switched (the stage button keeps the watch
    // panel's chart buttons within reach); the chart's names changed (the top bar shows them).
    std::function<void(bool watching)> watchModeChanged;
    std::function<void()> chartNamesChanged;

    // The names of the instrument and cycle the analyst's chart last showed; the room shows them
    // again when its picture layer goes away.
    std::string kindType;
    std::string zhouqiType;

    // YES while the watch panel is shown: the model ignores K-line replies and chart commands.
    bool isShowLookingAt() const { return isShowLookingAt_; }

    const std::shared_ptr<ChartAllView>& kLinetopView() const { return kLinetopView_; }
    const std::shared_ptr<DrawTextView>& middeoView() const { return middeoView_; }
    const std::shared_ptr<ChartAllView>& kLineendView() const { return kLineendView_; }
    const std::shared_ptr<DrawTextViewQuote>& topText() const { return topText_; }
    const std::shared_ptr<DrawTextViewQuote>& endText() const { return endText_; }
    const std::shared_ptr<DrawLineData>& d() const { return d_; }
    const std::shared_ptr<KlineFsView>& klineFsView() const { return klineFsView_; }
    const std::shared_ptr<platform::Button>& modeButton() const { return modeButton_; }

  private:
    const RoomContext& room_;
    std::shared_ptr<ChartAllView> kLinetopView_;  // price panel
    std::shared_ptr<DrawTextView> middeoView_;    // time axis
    std::shared_ptr<ChartAllView> kLineendView_;  // indicator panel
    std::shared_ptr<DrawTextViewQuote> topText_;  // price axis
    std::shared_ptr<DrawTextViewQuote> endText_;  // indicator axis
    std::shared_ptr<DrawLineDataTimeDelegate> chartDelegate_;
    std::shared_ptr<DrawLineData> d_;
    std::shared_ptr<KlineFsView> klineFsView_;
    std::shared_ptr<platform::Button> modeButton_;
    std::weak_ptr<platform::View> bottomBar_;
    bool isShowLookingAt_ = false;
    // The model's callbacks hold the panel weakly through this handle, which owns nothing.
    std::shared_ptr<RoomMarketPanel> handle_{this, [](RoomMarketPanel*) {}};
};
