// KlineFsView: the market chart the live room lays over its video: one instrument's
// time-sharing chart (FSView) or daily K-line chart (two ChartAllView panels with their label
// views, driven by a quotes-mode DrawLineData), a quote column and a bottom bar with the
// instrument's name and the mode buttons "分时图" (tag 15581) and "K线图" (tag 15580). The live
// room makes it hidden, calls requestKline whenever it shows it and setPankou whenever a quote
// list arrives. Pushed time-sharing points are taken only while they are this instrument's
// (TimeSharingFeed). Main thread.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "market/data/DrawLineData.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "market/views/FSView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class KlineFsView : public platform::View, public DrawLineDataTimeDelegate {
  public:
    static constexpr int kKlineButtonTag = 15580;
    static constexpr int kFsButtonTag = 15581;
    static constexpr double kQuoteColumnWidth = 100;
    static constexpr double kBottomBarHeight = 44;

    // Builds everything, observes "RecvPushFsdata" and sends the trading-time request 1 s later.
    static std::shared_ptr<KlineFsView> make(const platform::Rect& frame,
                                             const std::string& kindName);
    KlineFsView(const platform::Rect& frame, std::string kindName);
    ~KlineFsView() override;

    void requestKline();
    void setPankou(const platform::Dict& quote);
    void changeKlineORfs(platform::Button* button);
    void changeZhibiao();
    void recvPushFsdata(const platform::Notification& n);
    void reDraw();
    // The trading-time request (HTTP 50544) and its reply.
    void requestTradingTime();
    void tradingTimeReply(const platform::Value& reply);

    std::string kindName;
    platform::Dict pankou;
    platform::Dict dicKindTime;
    std::shared_ptr<DrawLineData> d;
    std::shared_ptr<FSView> fsView;
    std::shared_ptr<platform::View> klineView;
    std::shared_ptr<ChartAllView> kLinetopView;
    std::shared_ptr<ChartAllView> kLineendView;
    std::shared_ptr<DrawTextViewQuote> topText;
    std::shared_ptr<DrawTextViewQuote> endText;
    std::shared_ptr<DrawTextView> middeoView;
    std::shared_ptr<platform::View> topDataView;
    std::array<std::shared_ptr<platform::Label>, 6> labelPanKou;
    std::shared_ptr<platform::Label> nameLabel;
    int32_t selectZhibiao = 1;
    int32_t selectZhouqi = 6;
    int32_t allCount = 0;
    float l = 0;
    float r = 0;

    const char* className() const override { return "KlineFsView"; }

  private:
    void setUp();
    std::shared_ptr<platform::Button> button(int tag);

    platform::NotificationCenter::ObserverId observer_ = 0;
    platform::ScheduledCall tradingTimeCall_;
};
