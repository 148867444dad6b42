// DrawLineData: the data model behind one K-line chart (price panel over indicator panel).
// It asks for bars (packet 10002), reads the bar replies and live bars (10032), keeps all bars,
// chooses the visible window, computes the 5- and 10-bar averages and hands the chart's draw
// items to its owner. Quotes mode: the owner drives the window (quote detail page, KlineFsView).
// Room mode: the analyst's chart commands (20005, "KLINECHANGE") drive it (the live room).
// A reply or live bar names its instrument: the model takes only replies to requests it sent
// and live bars of the instrument whose bars it holds, so a chart never mixes instruments.
// One model per chart; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "market/data/CKLine.h"
#include "market/data/ChartFrame.h"
#include "market/data/KlineNumbers.h"
#include "market/data/ParamObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/render/Geometry.h"

// The live-room screen, when it owns a room-mode model.
class DrawLineDataTimeDelegate {
  public:
    virtual ~DrawLineDataTimeDelegate() = default;
    // YES while the room shows its own market panel: replies and commands are ignored.
    virtual bool isShowLookingAt() { return false; }
    // The instrument and cycle codes the analyst's chart now shows.
    virtual void viewPingzhong(const std::string& /*code*/, const std::string& /*cycle*/) {}
};

class DrawLineData : public std::enable_shared_from_this<DrawLineData> {
  public:
    using RedrawFunction = std::function<void(const DrawList&)>;
    using KlineDataComeback = std::function<void(const platform::List& bars)>;
    using KlineNowDataComeback = std::function<void(const platform::Dict& json, bool replaced)>;

    // How long a page-back request may stay unanswered before another may go out.
    static constexpr double kPageBackTimeoutSeconds = 15;

    static std::shared_ptr<DrawLineData> instance() { return std::make_shared<DrawLineData>(); }
    ~DrawLineData();

    // Resets the state and starts observing ("KLINE_NOWDATA"; room mode also "KlineDraw" and
    // "KLINECHANGE"). Set isQuotes first.
    void initData();
    // Quotes-mode owners register the model for "KlineDraw" through this.
    void observeKlineDraw();
    void remoNotification();

    void getKLineWithCycle(int32_t cycle, const std::string& code);
    void getOldKLine();
    void getMoreKline();
    void KlineDraw(const platform::Notification& n);
    void klineNowData(const platform::Notification& n);
    void KlineChange(const platform::Notification& n);
    // The body handlers behind the three notifications.
    void handleKlineReply(std::span<const uint8_t> body);
    void handleLiveBar(std::span<const uint8_t> body);
    void handleChartCommand(std::span<const uint8_t> body);

    void redrawWithLeft(float left, float right);
    [[nodiscard]] std::vector<float> getMa(int32_t n) const;
    // The arithmetic of getMa over a series of closes.
    [[nodiscard]] static std::vector<float> movingAverage(const std::vector<float>& last,
                                                          int32_t n);
    // Two averages of one series, each exactly as movingAverage gives it; their running sums
    // advance side by side, so the pair costs little more than one.
    [[nodiscard]] static std::array<std::vector<float>, 2> movingAverages(
        const std::vector<float>& last, int32_t n1, int32_t n2);
    [[nodiscard]] static std::string getTime(const std::string& time);

    // Draw items (see ParamObject.h for the catalogue).
    void drawKLineView(std::vector<PointList> points, const std::string& status, int32_t tag);
    void drawKLine();
    void drawKLineQuote();

    // ---- set by the owner ----
    bool isQuotes = false;
    std::weak_ptr<DrawLineDataTimeDelegate> timeDelegate;
    std::string roomIds;
    ChartFramePtr chart1Frame = ChartFrame::make();
    ChartFramePtr chart2Frame = ChartFrame::make();
    platform::Rect topFrame;
    platform::Rect bottomFrame;
    RedrawFunction reDrawFunction;
    KlineDataComeback klineDataComeback;
    KlineNowDataComeback klineNowDataComeback;
    int32_t indexType = 1;
    bool isLooking = false;

    // ---- kept by the model ----
    platform::List KLineLoaclSaveArray = platform::Array::make();
    std::vector<std::string> kLineCodeArray;
    int32_t klineCycle = 6;
    int64_t klineStart = 0;
    bool isChangeCycle = false;
    bool isloadingMoreKline = false;
    float drawCount = 0;
    int32_t startViewNum = 0;
    int32_t endViewNum = 0;
    float kLineWidth = 3.0f;
    platform::List currentViewArray = platform::Array::make();
    float winMax = 0;
    float winMin = 3.40282347e+38f;
    std::string startTime = "0", middoTime = "0", endTime = "0";
    std::vector<float> ma5Arr, ma10Arr;
    DrawList drawArray;
    float macdMax = 0, macdMin = 0, kdMax = 0, kdMin = 0;

    // ---- chart commands ----
    int32_t kAssRow = -1;
    platform::Dict lineDictionary;
    bool ishasLine = false;
    bool isReloadKline = false;
    bool refashKlind = false;
    int64_t serviceMedioTime = 0;

  private:
    bool delegateIsLooking();
    void sendRequest(const platform::Dict& request);
    void startPageBackTimer();
    // Applies the states of a command; false when a screen range found no bars (stop).
    bool applyStates(const platform::List& states, const platform::Dict& command, bool& zoomed);
    void recentre();
    int32_t barIndexOfTime(int64_t time) const;
    void appendIndicatorItems();
    // ma5Arr and ma10Arr from the bars' closes.
    void computeAverages();
    // The numbers of KLineLoaclSaveArray's bars, brought up to it (each bar is read from its
    // dictionary once).
    KlineNumbers& numbers() const;
    // The closes of every place of KLineLoaclSaveArray (0 where it holds no bar).
    std::vector<float> closes() const;

    // Whether a reply for `code` (empty: the reply named none) answers a request of this
    // model; the requests it answers, and older ones whose replies were lost, are done with.
    bool takeAnswer(const std::string& code);

    // The instruments of the requests sent and not yet answered, oldest first.
    std::deque<std::string> asked_;
    // The instrument of the bars held (empty before the first reply).
    std::string barsCode_;
    mutable KlineNumbers numbers_;
    std::vector<platform::NotificationCenter::ObserverId> observers_;
    platform::ScheduledCall pageBackTimeout_;
    platform::Dict reloadRequest_;
};
