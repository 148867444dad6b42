// FanaceCalendar: the finance-calendar page of the news-flash tab: the economic events and
// data releases of one day (request 160602), twenty to a page. The server picks the day:
// each reply names the previous and the next day, which lastNews/nextNews then ask for. A day
// without events shows an invitation to rate the app. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"
#include "platform/ui/View.h"

class FanaceCalendar : public BaseTableView {
  public:
    static constexpr int kPageSize = 20;

    explicit FanaceCalendar(const platform::Rect& frame);

    int64_t curTime = 0;   // the day sent as "ChooseDay"; 0 is today
    int64_t lastTime = 0;  // "PreviousDay" of the last reply
    int64_t nextTime = 0;  // "NextDay" of the last reply
    int32_t pages = 0;
    std::shared_ptr<platform::View> noNews;

    void sentRequest() override;
    void sentMoreRequest() override;
    void lastNews();
    void nextNews();
    // Opens the app's page in the app store for rating.
    void gotoComment();

    void reloadData() override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "FanaceCalendar"; }

  private:
    void buildNoNews();
    void load(int page);
    void handleReply(const platform::Value& reply, int page);
    std::weak_ptr<FanaceCalendar> weakSelf();

    PageRequests pageRequests_;
};
