// The live room's market panel: the analyst's K-line chart, a price panel over an indicator
// panel with their axes, driven by a room-mode DrawLineData that follows the analyst's chart
// commands for this room; and the top bar's instrument and cycle names that those commands
// carry.
#include "market/data/DrawLineData.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "market/data/KLineUtil.h"
#include "platform/render/Color.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// The model asks a delegate of the room's class; the room's own isShowLookingAt is a field,
// so this small forwarder answers for it.
class RoomChartDelegate : public DrawLineDataTimeDelegate {
  public:
    // The room is held weakly because the room itself owns this object through chartDelegate; a
    // strong pointer here would keep both alive for good.
    explicit RoomChartDelegate(std::weak_ptr<LookLineNewViewController> room)
        : room_(std::move(room)) {}
    bool isShowLookingAt() override {
        auto room = room_.lock();
        // A room that is already gone answers false.
        return room && room->isShowLookingAt;
    }
    void viewPingzhong(const std::string& code, const std::string& cycle) override {
        if (auto room = room_.lock()) room->viewPingzhong(code, cycle);
    }

  private:
    std::weak_ptr<LookLineNewViewController> room_;
};

}  // namespace

void LookLineNewViewController::initKline() {
    // The 100 taken off are 20 above the price panel, 20 for the time strip and 60 left free at
    // the bottom. The price panel gets two thirds of the rest and the indicator panel half of
    // that, so the stack ends at S - 60. With S = 320 the heights are about 146.7 and 73.3, and
    // the lower panel ends at 260.
    const double priceHeight = (context_.S - 20 - 60 - 20) * 2 / 3;
    const double width = context_.L - 44 - context_.u;
    // The 44 points between the left bar and the charts hold the value axes, topText beside the
    // price panel and endText beside the indicator.
    const double x = context_.u + 44;
    kLinetopView = std::make_shared<ChartAllView>(Rect{x, 20, width, priceHeight});
    kLinetopView->setIsKlineView(true);
    kLinetopView->setBackgroundColor(Color::clear());
    view()->addSubview(kLinetopView);
    topText = std::make_shared<DrawTextViewQuote>(Rect{context_.u, 20, 44, priceHeight});
    topText->setBackgroundColor(Color::clear());
    view()->addSubview(topText);
    middeoView = std::make_shared<DrawTextView>(Rect{x, 20 + priceHeight, width, 20});
    middeoView->labels.isHorizontalView = true;
    middeoView->setBackgroundColor(Color::clear());
    view()->addSubview(middeoView);
    const double indicatorTop = 20 + priceHeight + 20;
    kLineendView = std::make_shared<ChartAllView>(Rect{x, indicatorTop, width, priceHeight / 2});
    kLineendView->setIsKlineView(false);
    kLineendView->setBackgroundColor(Color::clear());
    view()->addSubview(kLineendView);
    endText = std::make_shared<DrawTextViewQuote>(Rect{context_.u, indicatorTop, 44, priceHeight / 2});
    endText->labels.showCount = 3;
    endText->setBackgroundColor(Color::clear());
    view()->addSubview(endText);

    auto self = std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    chartDelegate = std::make_shared<RoomChartDelegate>(self);
    d = DrawLineData::instance();
    d->isQuotes = false;
    d->initData();
    // The model takes its frames from the views, so the two charts have to be built before this
    // point.
    d->chart1Frame = kLinetopView->chartFrame();
    d->chart2Frame = kLineendView->chartFrame();
    d->topFrame = kLinetopView->frame();
    d->bottomFrame = kLineendView->frame();
    d->roomIds = context_.row->objectForKey("LiveSoundRoomId").description();
    d->timeDelegate = chartDelegate;
    // The callback is stored in the model, so it holds the room weakly; a redraw that comes after
    // the room has gone does nothing.
    std::weak_ptr<LookLineNewViewController> weak = self;
    d->reDrawFunction = [weak](const DrawList& items) {
        if (auto room = weak.lock()) room->redrawKline(items);
    };
    // The history is asked for last, when the frames, the room id, the delegate and the redraw
    // callback are all in place for its result.
    d->getOldKLine();
}

void LookLineNewViewController::redrawKline(const DrawList& items) {
    kLinetopView->setDrawLineDataArray(items);
    kLineendView->setDrawLineDataArray(items);
    endText->setDrawLineDataArray(items);
    for (const auto& frame : {kLinetopView->chartFrame(), kLineendView->chartFrame()}) {
        frame->left = float(d->startViewNum);
        // The right edge is one past the last visible index, so that the last bar has its full
        // width: indexes 10 to 59 give the range 10 to 60, which is 50 bars.
        frame->right = float(d->endViewNum + 1);
    }
    kLineendView->setNeedsDisplay();
    kLinetopView->setNeedsDisplay();
    // The price axis takes its range from the visible window's extremes, which the model has to
    // have worked out before it calls the redraw.
    topText->labels.maxValue = d->winMax;
    topText->labels.minValue = d->winMin;
    topText->labels.showCount = 5;
    topText->setNeedsDisplay();
    // The lower axis must follow the indicator being drawn: index type 2 uses the kd range and any
    // other type the macd range.
    const bool kdj = d->indexType == 2;
    endText->labels.maxValue = kdj ? d->kdMax : d->macdMax;
    endText->labels.minValue = kdj ? d->kdMin : d->macdMin;
    endText->setNeedsDisplay();
    middeoView->labels.startTime = d->startTime;
    middeoView->labels.midTime = d->middoTime;
    middeoView->labels.endTime = d->endTime;
    middeoView->setNeedsDisplay();
}

void LookLineNewViewController::viewPingzhong(const std::string& code, const std::string& cycle) {
    // Both names are stored before the top bar is checked, so they stay current even when there is
    // no bar to show them.
    kindType = KLineUtil::resultKlineType(code);
    zhouqiType = KLineUtil::resultKlineTime(cycle);
    if (!MtopView) return;
    // The order sets the priority: a video room shows its fixed label, then a visible topImgView
    // shows the live label, and only otherwise do the instrument and cycle appear.
    if (isVideoRoom())
        MtopView->categoryLabel->setText("超清直播");
    else if (topImgView && !topImgView->isHidden())
        MtopView->categoryLabel->setText("直播");
    else
        MtopView->categoryLabel->setText("品种:" + kindType + " " + zhouqiType);
}
