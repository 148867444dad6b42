// BaseTableView: the paged list most lists of the app derive from. It holds
// the list's rows (`data`), a pull-down refresh header that remembers when
// the list was last refreshed, a load-more footer ("上拉加载更多...",
// "正在加载...") shown while another page exists (`isMore`), the pull-down
// and pull-up callbacks the owning page wires to the subclass's first-page
// and next-page requests, and an automatic first refresh after the first
// layout (`firstLoad`). It sends nothing itself: subclasses override
// sentRequest()/sentMoreRequest(), set `data` and `isMore` from the reply,
// then call reloadData() and doneLoadingTableViewData(). Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ui/RefreshTableHeaderView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class BaseTableView : public platform::TableView,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate,
                      public RefreshTableHeaderDelegate {
  public:
    using Block = std::function<void(BaseTableView&)>;
    // Pixels of content left below the screen at which the next page is asked for.
    static constexpr double kLoadMoreDistance = 115;
    static constexpr int kSpinnerTag = 2000;

    // initWithFrame: the plain style, loadCount 0.
    explicit BaseTableView(const platform::Rect& frame,
                           platform::TableViewStyle style = platform::TableViewStyle::Plain);
    ~BaseTableView() override;

    // --- Properties ---
    platform::List data;  // the rows; empty after set-up
    bool isMore = true;
    bool firstLoad = false;
    int32_t loadCount = 0;
    bool isLoadMoreButton = true;
    Block pullDownBlock;
    Block pullUpBlock;
    void setFirstLoad(bool f) { firstLoad = f; }
    void setPullDownBlock(Block b) { pullDownBlock = std::move(b); }
    void setPullUpBlock(Block b) { pullUpBlock = std::move(b); }
    const std::string& timeKey() const { return timeKey_; }
    void setTimeKey(const std::string& key);
    const std::shared_ptr<RefreshTableHeaderView>& refreshHeaderView() const { return header_; }
    const std::shared_ptr<platform::Button>& moreButton() const { return _moreButton; }
    bool isReloading() const { return _reloading; }
    bool isLoadingMore() const { return _loadingMore; }

    // --- Hooks for subclasses (empty here) ---
    virtual void sentRequest() {}
    virtual void sentMoreRequest() {}

    // --- Operations ---
    // The table's reload, then the footer: shown with "上拉加载更多..." while
    // there are rows and isMore; hidden otherwise.
    void reloadData() override;
    // Ends a pull-down refresh (header back, last-update time stored).
    void doneLoadingTableViewData();
    void reloadTableViewDataSource() { _reloading = true; }
    // Starts a pull-down refresh by program (as if pulled 80 points).
    void launchRefreshing();
    // Asks for the next page when there is one, none is loading and a pull-up callback is set.
    void loadMoreAction();
    void removeRefreshHeaderView();

    // --- Table defaults (subclasses override) ---
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override {}

    // --- The header's questions ---
    void pullHeaderDidTrigger(PullHeaderView&) override;
    bool pullHeaderIsLoading(PullHeaderView&) override { return _reloading; }
    double pullHeaderLastUpdated(PullHeaderView&) override;

    void layoutSubviews() override;
    void didMoveToWindow() override;
    const char* className() const override { return "BaseTableView"; }

  private:
    void initViews();
    void wireSelf();
    void startLoadMore();
    void stopLoadMore();
    void after(double seconds, std::function<void(BaseTableView&)> fn);

    std::shared_ptr<RefreshTableHeaderView> header_;
    std::shared_ptr<platform::Button> _moreButton;  // the load-more footer
    std::string timeKey_;
    bool _reloading = false;    // a pull-down refresh is running
    bool _loadingMore = false;  // a next-page load is running
    bool wired_ = false;
};
