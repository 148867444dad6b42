// MoreMessageTableHeaderView: the pull-up twin of the refresh header, meant to sit under the
// last row: the pull header pulled up (PullHeaderView), with the same three questions to its
// delegate. Kept for lists that want it; no list uses it at present. Main thread only.
#pragma once

#include "core/ui/PullHeaderView.h"

using MoreMessageTableHeaderDelegate = PullHeaderDelegate;

class MoreMessageTableHeaderView : public PullHeaderView {
  public:
    explicit MoreMessageTableHeaderView(const platform::Rect& frame)
        : PullHeaderView(frame, Direction::Up) {}
    const char* className() const override { return "MoreMessageTableHeaderView"; }
};
