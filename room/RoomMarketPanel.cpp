/*
 * Builds and lays out the room's chart views, then passes drawing data from the shared
 * DrawLineData model to them. After initKline has registered the redraw callback and asked for
 * bars, each redraw enters at redrawKline, which copies the model's window, ranges and times into
 * the views. The watch side is separate: initWatch must run before attachBars, and changMode flips
 * the flag that the model reads back through the delegate.
 */
#include "room/RoomMarketPanel.h"

#include "market/data/DrawLineData.h"
#include "market/data/KLineUtil.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "market/views/KlineFsView.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"

using namespace platform;

namespace {

// The model asks its time delegate whether the watch panel is shown and tells it the names of
// the analyst's chart; this small forwarder answers for the panel, which owns it.
class RoomChartDelegate : public DrawLineDataTimeDelegate {
  public:
    explicit RoomChartDelegate(RoomMarketPanel& panel) : panel_(panel) {}
    bool isShowLookingAt() override { return panel_.isShowLookingAt(); }
    void viewPingzhong(const std::string& code, const std::string& cycle) override {
        panel_.viewPingzhong(code, cycle);
    }

  private:
    RoomMarketPanel& panel_;
};

}  // namespace

// Keeps a reference to the room, not a copy, so the context must outlive the panel. No view exists
// until initKline and initWatch run.
RoomMarketPanel::RoomMarketPanel(const RoomContext& room) : room_(room) {}

RoomMarketPanel::~RoomMarketPanel() = default;

// --- The analyst's chart ---

void RoomMarketPanel::initKline() {
    // Takes off 20 above the panels, 60 below them and 20 for the time axis, then splits the rest
    // 2:1 between price and indicator. With S = 320 that leaves 220: 146.67 for price and 73.33
    // for the indicator, ending at y = 260.
    const double priceHeight = (room_.S - 20 - 60 - 20) * 2 / 3;
    const double width = room_.L - 44 - room_.u;
    const double x = room_.u + 44;
    auto host = room_.view();
    kLinetopView_ = std::make_shared<ChartAllView>(Rect{x, 20, width, priceHeight});
    kLinetopView_->setIsKlineView(true);
    kLinetopView_->setBackgroundColor(Color::clear());
    host->addSubview(kLinetopView_);
    topText_ = std::make_shared<DrawTextViewQuote>(Rect{room_.u, 20, 44, priceHeight});
    topText_->setBackgroundColor(Color::clear());
    host->addSubview(topText_);
    middeoView_ = std::make_shared<DrawTextView>(Rect{x, 20 + priceHeight, width, 20});
    middeoView_->labels.isHorizontalView = true;
    middeoView_->setBackgroundColor(Color::clear());
    host->addSubview(middeoView_);
    const double indicatorTop = 20 + priceHeight + 20;
    kLineendView_ = std::make_shared<ChartAllView>(Rect{x, indicatorTop, width, priceHeight / 2});
    kLineendView_->setIsKlineView(false);
    kLineendView_->setBackgroundColor(Color::clear());
    host->addSubview(kLineendView_);
    endText_ =
        std::make_shared<DrawTextViewQuote>(Rect{room_.u, indicatorTop, 44, priceHeight / 2});
    endText_->labels.showCount = 3;
    endText_->setBackgroundColor(Color::clear());
    host->addSubview(endText_);

    chartDelegate_ = std::make_shared<RoomChartDelegate>(*this);
    d_ = DrawLineData::instance();
    d_->isQuotes = false;
    d_->initData();
    d_->chart1Frame = kLinetopView_->chartFrame();
    d_->chart2Frame = kLineendView_->chartFrame();
    d_->topFrame = kLinetopView_->frame();
    d_->bottomFrame = kLineendView_->frame();
    d_->roomIds = room_.row->objectForKey("LiveSoundRoomId").description();
    d_->timeDelegate = chartDelegate_;
    // The model is shared and can outlive the panel, so its callback holds only a weak pointer.
    // handle_ dies with the panel, after which lock() fails and a late redraw does nothing.
    std::weak_ptr<RoomMarketPanel> weak = handle_;
    d_->reDrawFunction = [weak](const DrawList& items) {
        if (auto panel = weak.lock()) panel->redrawKline(items);
    };
    // Comes last because the reply is drawn through the frames, delegate and callback set above.
    d_->getOldKLine();
}

void RoomMarketPanel::redrawKline(const DrawList& items) {
    kLinetopView_->setDrawLineDataArray(items);
    kLineendView_->setDrawLineDataArray(items);
    endText_->setDrawLineDataArray(items);
    // The loop copies pointers, so these writes reach the panels' own chart frames and both panels
    // share one horizontal window. The + 1 gives the last visible bar its full slot: bars 10 to 49
    // span 10 to 50.
    for (const auto& frame : {kLinetopView_->chartFrame(), kLineendView_->chartFrame()}) {
        frame->left = float(d_->startViewNum);
        frame->right = float(d_->endViewNum + 1);
    }
    kLineendView_->setNeedsDisplay();
    kLinetopView_->setNeedsDisplay();
    topText_->labels.maxValue = d_->winMax;
    topText_->labels.minValue = d_->winMin;
    topText_->labels.showCount = 5;
    topText_->setNeedsDisplay();
    // Only type 2 uses the KDJ range; every other type falls back to the MACD range. With KDJ at
    // 10 to 90 and MACD at -2 to 2, type 4 gets -2 to 2.
    const bool kdj = d_->indexType == 2;
    endText_->labels.maxValue = kdj ? d_->kdMax : d_->macdMax;
    endText_->labels.minValue = kdj ? d_->kdMin : d_->macdMin;
    endText_->setNeedsDisplay();
    middeoView_->labels.startTime = d_->startTime;
    middeoView_->labels.midTime = d_->middoTime;
    middeoView_->labels.endTime = d_->endTime;
    middeoView_->setNeedsDisplay();
}

void RoomMarketPanel::viewPingzhong(const std::string& code, const std::string& cycle) {
    kindType = KLineUtil::resultKlineType(code);
    zhouqiType = KLineUtil::resultKlineTime(cycle);
    // Called after both names are stored, so a listener can read them from the panel.
    if (chartNamesChanged) chartNamesChanged();
}

// --- The market-watch panel ---

void RoomMarketPanel::initWatch(const Rect& buttonFrame, const Rect& panelFrame) {
    RoomMarketPanel* self = this;
    modeButton_ = std::make_shared<Button>(buttonFrame);
    modeButton_->setBackgroundImage(Image::withColor(Color::rgb(252, 13, 27), {80, 40}));
    modeButton_->setBackgroundImage(Image::withColor(Color::lightGray(), {80, 40}),
                                    ControlStateDisabled);
    modeButton_->setTitle("盯盘模式");
    modeButton_->setTitle("直播模式", ControlStateSelected);
    modeButton_->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->changMode(static_cast<Button&>(c)); },
        this);
    const std::string items = room_.row->stringForKey("LiveItems");
    if (room_.row->intForKey("StareIsOpen") == 1 && !items.empty()) {
        modeButton_->setEnabled(true);
        // Takes the code before the first comma: "PMAU,PMAG" gives "PMAU". Without a comma, find
        // returns npos and substr keeps the whole string. In the other branch klineFsView_ stays
        // null, hence the checks in changMode and setWatchQuote.
        klineFsView_ = KlineFsView::make(panelFrame, items.substr(0, items.find(',')));
        klineFsView_->setHidden(true);
        room_.view()->addSubview(klineFsView_);
    } else {
        modeButton_->setEnabled(false);
    }
}

void RoomMarketPanel::attachBars(const std::shared_ptr<View>& topBar,
                                 std::shared_ptr<View> bottomBar) {
    topBar->addSubview(modeButton_);
    // Held weakly, so the panel doesn't keep the bar alive; changMode has to lock it before use.
    bottomBar_ = std::move(bottomBar);
}

void RoomMarketPanel::changMode(Button& sender) {
    sender.setSelected(!sender.isSelected());
    if (sender.isSelected()) {
        // Set before the watch chart is requested, so the model already sees the new mode when it
        // asks the delegate.
        isShowLookingAt_ = true;
        if (klineFsView_) {
            klineFsView_->requestKline();
            klineFsView_->setHidden(false);
            auto bar = bottomBar_.lock();
            auto host = room_.view();
            // Restacks the watch panel on every opening; if the bar or the room's view is gone, it
            // is still shown where it was.
            if (bar && host) host->insertSubviewAbove(klineFsView_, bar.get());
        }
    } else {
        isShowLookingAt_ = false;
        if (klineFsView_) klineFsView_->setHidden(true);
    }
    if (watchModeChanged) watchModeChanged(isShowLookingAt_);
    // d_ is null until initKline has run. The bars are emptied only on leaving watch mode, after
    // the listener has been told.
    if (!isShowLookingAt_ && d_) d_->KLineLoaclSaveArray->removeAllObjects();
}

void RoomMarketPanel::setWatchQuote(const Dict& quote) {
    // Quotes are passed on even while the watch panel is hidden, so its header already has the
    // latest one when it is shown.
    if (klineFsView_ && quote) klineFsView_->setPankou(quote);
}
