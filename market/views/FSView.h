// FSView: the time-sharing (intraday) chart of one instrument: price and average lines above,
// volume bars below, value columns at the left and the trading day's opening and closing
// times underneath. Its container (the quote detail page, KlineFsView) sets the code and the
// trading-time record (reply of HTTP 50544) and asks for the points (packet 10036, reply
// "RecvFsdata"); pushed points (10037) arrive through pushData. Main thread.
//
// Request 10036 (session 1): UTF-8 JSON {"code": instrument code}, no terminator.
// Reply "RecvFsdata": {"data": [{"open", "close", "high", "low", "quoteTime", "average",
// "volume", "total"}, ...]}; push "RecvPushFsdata": {"high", "open", "last", "low", "volume",
// "quoteTime", "average"}. Values are numbers or numeric texts; missing ones read 0.
//
// Neither names its instrument: the view takes a reply only when it answers the view's own
// last request for the code it still shows (TimeSharingFeed), and its containers hand it only
// the pushed points of their instrument. It asks only while the main link is connected; each
// time the link is up again it asks anew when it was asked meanwhile, holds no points or is on
// screen, unless its request is still on its way.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "market/data/TimeSharingFeed.h"
#include "market/draw/ChartAllView.h"
#include "market/views/DrawTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

struct KlineData {
    float max = 0;
    float low = 0;
    float close = 0;
    float open = 0;
    int32_t time = 0;
    double volume = 0;
    int64_t total = 0;
    float average = 0;

    // One element of the reply's "data".
    static KlineData fromReply(const platform::Dict& d);
    // The pushed point (10037).
    static KlineData fromPush(const platform::Dict& d);
};

class FSView : public platform::View {
  public:
    static constexpr double kLabelWidth = 44;
    static constexpr double kTimeAxisHeight = 20;
    static constexpr double kPanelGap = 5;

    explicit FSView(const platform::Rect& frame);
    ~FSView() override;

    void setKindCode(std::optional<std::string> code) { kindCode = std::move(code); }
    void setDicTimeCount(platform::Dict record) { dicTimeCount = std::move(record); }
    void fetchFsData();
    void recvFsData(const platform::Notification& n);
    void pushData(const std::optional<KlineData>& point);
    void reDraw();
    // The instrument's quote record as the container shows it (the view draws nothing from
    // it; it tells what prices the instrument took today).
    void setQuote(platform::Dict quote) { quote_ = std::move(quote); }
    const platform::Dict& quote() const { return quote_; }

    std::optional<std::string> kindCode;
    platform::Dict dicTimeCount;
    std::optional<std::vector<KlineData>> fsData;

    std::shared_ptr<ChartAllView> kLinetopView;
    std::shared_ptr<ChartAllView> kLineendView;
    std::shared_ptr<DrawTextViewQuote> topText;
    std::shared_ptr<DrawTextViewQuote> endText;
    std::shared_ptr<DrawTextView> middeoView;

    const char* className() const override { return "FSView"; }

  private:
    // Whether a reply answers this view's last request, for the code it still shows.
    bool isAnswerToMe(const platform::Notification& reply);
    // The main link is up (connected, or back after a loss).
    void linkUp();

    platform::NotificationCenter::ObserverId observer_ = 0;
    platform::NotificationCenter::ObserverId linkUpObserver_ = 0;
    TimeSharingFeed::Ticket waiting_ = 0;  // the last request, until its reply
    bool fetchWhenUp_ = false;             // asked while the link was down
    std::string waitingCode_;
    platform::Dict quote_;
};
