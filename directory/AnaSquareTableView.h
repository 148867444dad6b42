// AnaSquareTableView: one list of the analyst square: the most popular analysts
// (tableStatus 1), the most active (2) or every analyst, searchable (3). Ten analysts to a
// page, shown as tiles three to a row with the first three marked 1, 2, 3; a tile opens the
// analyst's page. A page that fails to load is asked for again by the next pull-up.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/net/PageRequests.h"
#include "core/ui/BaseTableView.h"
#include "directory/AssetCell.h"
#include "platform/foundation/Value.h"

class AnaSquareTableView : public BaseTableView {
  public:
    static constexpr int kPageSize = 10;
    static constexpr int kTileTagBase = 3349;

    explicit AnaSquareTableView(const platform::Rect& frame);

    int tableStatus = 1;
    int zuijiaPages = 0;
    int zuihuoyuePages = 0;
    int guangchangPages = 0;
    std::string searchText;

    void sentRequest() override;
    void sentMoreRequest() override;
    // Opens the page of the analyst of a tapped tile.
    void intoDetil(AssetCell& tile);
    // The "Categroy" of this list: "2", "3" or "1".
    std::string category() const;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    const char* className() const override { return "AnaSquareTableView"; }

  private:
    int& pageCounter();
    void load(int page);
    void handleReply(const platform::Value& reply, int page);
    void handleFailure(int page);
    std::weak_ptr<AnaSquareTableView> weakSelf();

    PageRequests pageRequests_;
};
