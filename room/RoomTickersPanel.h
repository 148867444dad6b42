// RoomTickersPanel: the live room's two strips along the bottom edge. The instrument ticker
// shows nine instruments, three at a time, and rolls up every 5 s once the first quote list is
// in; the news ticker shows the latest news flashes on one line crawling leftwards at 50 points
// a second. The room screen builds both in its set-up, forwards the quote lists
// ("QUOTELISTSDATA") and pushed news flashes ("QiuckNewsPush") it observes while on screen, and
// stops both loops when it is dismissed. A quote list also carries the room's own instrument,
// which goes to the watchQuote callback. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class LiveTradeDataHelper;

class RoomTickersPanel {
  public:
    explicit RoomTickersPanel(const RoomContext& room);
    ~RoomTickersPanel();
    RoomTickersPanel(const RoomTickersPanel&) = delete;
    RoomTickersPanel& operator=(const RoomTickersPanel&) = delete;

    // The instrument ticker in the room's view and its quote request.
    void initZhishu();
    // The news ticker in the room's view and its news request.
    void initQuickNews();
    // "QUOTELISTSDATA": the ticker's quotes; the room's own instrument to watchQuote.
    void quoteListData(const platform::Notification& n);
    // "QiuckNewsPush": a news flash goes in front of the news line.
    void recvNews(const platform::Notification& n);
    // One rolling step of the instrument ticker; schedules the next.
    void scrollZhishu();
    void scheduleTickerRoll();
    // Puts the first five news flashes on the line; the first time, starts the crawl.
    void dealNews();
    // One crawling step of the news line; schedules the next.
    void runNews();
    // Cancels both tickers' pending steps.
    void stopTickers();

    // The change text of a quote, "%.2f%%" of the change against the previous close, a change
    // that rounds to nothing without a minus sign; "--" without a previous close.
    [[nodiscard]] static std::string tickerChange(double last, double close);
    // News flashes kept for the news line (the line shows the first five).
    static constexpr size_t kMaxQuickNews = 20;

    // Set by the room screen: the quote of the room's own instrument (the watch panel's header),
    // when the row allows watching and the list has it.
    std::function<void(const platform::Dict& quote)> watchQuote;

    const std::shared_ptr<platform::ScrollView>& zhishuTable() const { return zhishuTable_; }
    const std::shared_ptr<platform::Label>& quickNews() const { return quickNews_; }
    const platform::List& quickData() const { return quickData_; }
    // 1 once the first quote list has started the rolling.
    int32_t flag() const { return flag_; }
    // 1 once the first news text has started the crawl.
    int32_t flagNews() const { return flagNews_; }
    const platform::ScheduledCall& tickerRollCall() const { return tickerRollCall_; }
    const platform::ScheduledCall& newsCrawlCall() const { return newsCrawlCall_; }

  private:
    const RoomContext& room_;
    std::shared_ptr<platform::ScrollView> zhishuTable_;
    std::shared_ptr<LiveTradeDataHelper> helper_;
    int32_t flag_ = 0;
    std::shared_ptr<platform::Label> quickNews_;
    int32_t flagNews_ = 0;
    platform::List quickData_ = platform::Array::make();
    platform::ScheduledCall tickerRollCall_;
    platform::ScheduledCall newsCrawlCall_;
    // Deferred steps and the news reply hold the panel weakly through this handle, which owns
    // nothing.
    std::shared_ptr<RoomTickersPanel> handle_{this, [](RoomTickersPanel*) {}};
};
