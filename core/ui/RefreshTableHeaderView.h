// RefreshTableHeaderView: the pull-to-refresh header that sits above the first row of a list
// (BaseTableView): the pull header pulled down (PullHeaderView), which puts its questions to
// its delegate, the list. Main thread only.
#pragma once

#include "core/ui/PullHeaderView.h"

class RefreshTableHeaderView;

class RefreshTableHeaderDelegate {
  public:
    virtual ~RefreshTableHeaderDelegate() = default;
    virtual void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& view) = 0;
    virtual bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& view) = 0;
    // Seconds since 1970 of the last update.
    virtual double refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView& view) = 0;
};

class RefreshTableHeaderView : public PullHeaderView {
  public:
    explicit RefreshTableHeaderView(const platform::Rect& frame)
        : PullHeaderView(frame, Direction::Down) {}

    void setDelegate(RefreshTableHeaderDelegate* d) { delegate_ = d; }
    RefreshTableHeaderDelegate* delegate() const { return delegate_; }

    // Told by the list.
    void refreshScrollViewDidScroll(platform::ScrollView& sv) { didScroll(sv); }
    void refreshScrollViewDidEndDragging(platform::ScrollView& sv) { didEndDragging(sv); }
    void refreshScrollViewDataSourceDidFinishedLoading(platform::ScrollView& sv) {
        didFinishLoading(sv);
    }

    const char* className() const override { return "RefreshTableHeaderView"; }

  private:
    void triggered() override;
    bool ownerIsLoading() override;
    std::optional<double> ownerLastUpdated() override;

    RefreshTableHeaderDelegate* delegate_ = nullptr;  // the list that owns this header
};
