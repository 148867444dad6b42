/*
 * Hands the base class's three questions to the delegate; without one, a trigger does nothing,
 * loading is false and there is no last update.
 */
#include "core/ui/MoreMessageTableHeaderView.h"

void MoreMessageTableHeaderView::triggered() {
    if (delegate_) delegate_->moreTableHeaderDidTriggerRefresh(*this);
}

bool MoreMessageTableHeaderView::ownerIsLoading() {
    return delegate_ && delegate_->moreTableHeaderDataSourceIsLoading(*this);
}

std::optional<double> MoreMessageTableHeaderView::ownerLastUpdated() {
    if (!delegate_) return std::nullopt;
    return delegate_->moreTableHeaderDataSourceLastUpdated(*this);
}
