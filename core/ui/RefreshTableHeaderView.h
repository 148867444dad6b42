// RefreshTableHeaderView: the pull-to-refresh header that sits above the first row of a list
// (BaseTableView): the pull header pulled down (PullHeaderView), which puts its questions to
// its delegate, the list. Main thread only.
#pragma once

#include "core/ui/PullHeaderView.h"

using RefreshTableHeaderDelegate = PullHeaderDelegate;

class RefreshTableHeaderView : public PullHeaderView {
  public:
    explicit RefreshTableHeaderView(const platform::Rect& frame)
        : PullHeaderView(frame, Direction::Down) {}
    const char* className() const override { return "RefreshTableHeaderView"; }
};
