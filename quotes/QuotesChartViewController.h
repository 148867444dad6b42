// QuotesChartViewController: the detail page of one instrument: a top panel with the latest
// price, change, open, high, low and reference close; the time-sharing chart or the K-line
// chart with its indicator panel (the charts of market/), chosen by "分时图" and "K线图"; a
// period menu for the K-line, and a watchlist toggle. It subscribes to its instrument once
// (10035 type 1) and keeps the top panel current from the binary-form quote lists holding its
// code and from time-sharing pushes. One or two fingers pan and pinch the K-line. Made and
// pushed by the quotes tab and the watchlist page; main thread.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "market/data/DrawLineData.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "market/views/FSView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "quotes/SelectorView.h"

class QuotesChartViewController : public platform::ViewController, public SelectorViewDelegate {
  public:
    static constexpr int kFsButtonTag = 15580;
    static constexpr int kKlineButtonTag = 15581;
    static constexpr int kPeriodMenuTag = 1110;
    static constexpr double topHeight = 60;
    static constexpr double midTimeHeight = 20;
    static constexpr double leftWidth = 44;
    static constexpr double bottomHeight = 44;

    QuotesChartViewController();
    ~QuotesChartViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void setPankou(const platform::Dict& record);
    void didSelectedWithView(SelectorView& view, int index) override;
    void changeKlineORfs(platform::Button* sender);
    void changeZixuan(platform::Button* sender);
    void zhouqiAction();
    void changeZhibiao();
    void backAction();
    void quoteListData(const platform::Notification& n);
    void recvPushFsdata(const platform::Notification& n);
    void reDraw();
    void initBackButton();
    // The trading-time request (50544) and its reply.
    void requestTradingTime();
    void tradingTimeReply(const platform::Value& reply);

    // Touches on the page pan (one finger) and pinch (two fingers) the K-line window.
    void touchesBegan(const platform::TouchList& touches) override;
    void touchesMoved(const platform::TouchList& touches) override;
    void touchesEnded(const platform::TouchList& touches) override;
    void touchesCancelled(const platform::TouchList& touches) override;

    // The period code of a menu row and the row of a period code.
    static int periodOfRow(int row);
    static int rowOfPeriod(int period);
    static const std::vector<std::string>& periodTexts();

    platform::Dict pankou;
    std::shared_ptr<DrawLineData> d;
    int selectZhouqi = 6;
    int selectZhibiao = 1;
    bool isPush = false;
    float l = 0, r = 0;
    int allCount = 0;
    std::vector<int> touchArr;
    float x1 = 0, x2 = 0;
    float startX = 0, startLeft = 0, startRight = 0;
    platform::Dict dicKindTime;
    std::array<std::array<std::shared_ptr<platform::Label>, 3>, 2> label;
    std::shared_ptr<platform::Button> zixuanBtn;
    std::shared_ptr<platform::Button> zhouQiBtn;
    std::shared_ptr<platform::View> topDataView;
    std::shared_ptr<platform::View> klineView;
    std::shared_ptr<ChartAllView> kLinetopView;
    std::shared_ptr<ChartAllView> kLineendView;
    std::shared_ptr<DrawTextViewQuote> topText;
    std::shared_ptr<DrawTextViewQuote> endText;
    std::shared_ptr<DrawTextView> middeoView;
    std::shared_ptr<FSView> fsView;
    double topChartHeight = 0, endChartHeight = 0, chartViewHeight = 0;

  private:
    std::string kind() const;
    void fillTopPanel(float last, float open, float high, float low, float close);
    void touchStart();
    void takeTouches(const platform::TouchList& touches);
    void endTouches(const platform::TouchList& touches);
    float panelWidth() const;

    std::map<int, platform::Point> touchPoints_;
    std::string subscribed_;
    std::vector<platform::NotificationCenter::ObserverId> observers_;
    platform::ScheduledCall tradingTimeCall_;
};
