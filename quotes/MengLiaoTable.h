// MengLiaoTable: the news scoops ("新闻猛料") of the news-flash tab: longer articles with a
// picture, twenty to a page (request 160604). A row opens the article
// (DetailNewsViewController) on the navigation stack of the page that holds the list.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"

class MengLiaoTable : public BaseTableView {
  public:
    static constexpr int kPageSize = 20;

    explicit MengLiaoTable(const platform::Rect& frame);

    int32_t pages = 1;

    void sentRequest() override;
    void sentMoreRequest() override;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "MengLiaoTable"; }

  private:
    void load(int page);
    void handleReply(const platform::Value& reply, int page);
    platform::Dict rowAt(int index) const;
    std::weak_ptr<MengLiaoTable> weakSelf();

    PageRequests pageRequests_;
};
