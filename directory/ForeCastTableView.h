// ForeCastTableView: the forecasts of one analyst (the analyst page's "预测" page, status 1)
// or of all analysts (status 0), ten to a page, in the service's order. A row opens the
// forecast's detail; its head picture opens the analyst's page. A page that fails to load is
// asked for again by the next pull-up, and the list stops offering more once a page comes
// back with fewer than ten rows. Once a first page has been answered, an empty list says so
// (the empty-list view, "还没有预测喔~"). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"
#include "core/ui/DazImageMessage.h"
#include "platform/foundation/Value.h"

class ForeCastTableView : public BaseTableView {
  public:
    static constexpr int kPageSize = 10;
    static constexpr double kRowExtra = 84;
    static constexpr const char* kEmptyText = "还没有预测喔~";

    explicit ForeCastTableView(const platform::Rect& frame);

    int32_t status = 0;
    std::string anaForecast;
    int32_t pages = 0;

    void sentRequest() override;
    void sentMoreRequest() override;
    // The markup of a forecast text (with no time: the text inside "<font>").
    static std::string returnStringWithTime(const std::string& time, const std::string& content);
    // Opens the analyst page of the row at `index` (the head button's tag).
    void intoPersonDetail(int index);
    // Opens the forecast detail of the row at `index`.
    void openDetail(int index);

    // Shown while the list has no rows after its first page ended.
    const std::shared_ptr<DazImageMessage>& placeHolderImage() const { return placeHolder_; }

    void reloadData() override;
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "ForeCastTableView"; }

  private:
    void load(int page);
    void handleReply(const platform::Value& reply, int page);
    void handleFailure(int page);
    platform::Dict rowAt(int index) const;
    std::weak_ptr<ForeCastTableView> weakSelf();

    PageRequests pageRequests_;
    std::shared_ptr<DazImageMessage> placeHolder_;
    bool firstPageEnded_ = false;  // a first page has had its reply or failed
};
