/*
 * Passes the header's trigger, loading check and last-update question to the delegate; without one
 * they do nothing, answer false and return no date.
 */
#include "core/ui/RefreshTableHeaderView.h"

void RefreshTableHeaderView::triggered() {
    if (delegate_) delegate_->refreshTableHeaderDidTriggerRefresh(*this);
}

bool RefreshTableHeaderView::ownerIsLoading() {
    return delegate_ && delegate_->refreshTableHeaderDataSourceIsLoading(*this);
}

std::optional<double> RefreshTableHeaderView::ownerLastUpdated() {
    if (!delegate_) return std::nullopt;
    return delegate_->refreshTableHeaderDataSourceLastUpdated(*this);
}
