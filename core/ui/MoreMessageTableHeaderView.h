// MoreMessageTableHeaderView: the pull-up twin of the refresh header, meant to sit under the
// last row: the pull header pulled up (PullHeaderView), asking its delegate. Kept for lists
// that want it; no list uses it at present. Main thread only.
#pragma once

#include "core/ui/PullHeaderView.h"

class MoreMessageTableHeaderView;

class MoreMessageTableHeaderDelegate {
  public:
    virtual ~MoreMessageTableHeaderDelegate() = default;
    virtual void moreTableHeaderDidTriggerRefresh(MoreMessageTableHeaderView& view) = 0;
    virtual bool moreTableHeaderDataSourceIsLoading(MoreMessageTableHeaderView& view) = 0;
    // Seconds since 1970 of the last update.
    virtual double moreTableHeaderDataSourceLastUpdated(MoreMessageTableHeaderView& view) = 0;
};

class MoreMessageTableHeaderView : public PullHeaderView {
  public:
    explicit MoreMessageTableHeaderView(const platform::Rect& frame)
        : PullHeaderView(frame, Direction::Up) {}

    void setDelegate(MoreMessageTableHeaderDelegate* d) { delegate_ = d; }

    void moreScrollViewDidScroll(platform::ScrollView& sv) { didScroll(sv); }
    void moreScrollViewDidEndDragging(platform::ScrollView& sv) { didEndDragging(sv); }
    void moreScrollViewDataSourceDidFinishedLoading(platform::ScrollView& sv) {
        didFinishLoading(sv);
    }

    const char* className() const override { return "MoreMessageTableHeaderView"; }

  private:
    void triggered() override;
    bool ownerIsLoading() override;
    std::optional<double> ownerLastUpdated() override;

    MoreMessageTableHeaderDelegate* delegate_ = nullptr;
};
