#include "core/ui/RefreshTableHeaderView.h"

#include <cmath>
#include <cstdio>

#include "core/util/Utils.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"

using namespace platform;

namespace {
const Color kTextColor = Color::rgb(87, 108, 137);
}

RefreshTableHeaderView::RefreshTableHeaderView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white(0.937));
    double w = frame.width(), h = frame.height();
    lastUpdatedLabel_ = std::make_shared<Label>(Rect{0, h - 30, w, 20});
    lastUpdatedLabel_->setFont(Font::system(12));
    lastUpdatedLabel_->setTextColor(kTextColor);
    lastUpdatedLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(lastUpdatedLabel_);
    statusLabel_ = std::make_shared<Label>(Rect{0, h - 48, w, 20});
    statusLabel_->setFont(Font::boldSystem(13));
    statusLabel_->setTextColor(kTextColor);
    statusLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(statusLabel_);
    arrow_ = std::make_shared<ImageView>(Rect{25, h - 65, 30, 55});
    arrow_->setImage("arrow.png");
    arrow_->setContentMode(ContentMode::ScaleAspectFit);
    addSubview(arrow_);
    spinner_ =
        std::make_shared<ActivityIndicator>(Rect{25, h - 38, 20, 20}, ActivityIndicatorStyle::Gray);
    addSubview(spinner_);
    setState(State::Normal);
}

void RefreshTableHeaderView::setState(State s) {
    switch (s) {
        case State::Pulling:
            statusLabel_->setText("释放立即刷新");
            // The arrow turns by half a turn to point up.
            arrow_->setHidden(false);
            arrow_->setTransform(ViewTransform::makeRotation(M_PI));
            break;
        case State::Normal:
            statusLabel_->setText("下拉刷新");
            arrow_->setHidden(false);
            arrow_->setTransform(ViewTransform::identity());
            spinner_->stopAnimating();
            refreshLastUpdatedDate();
            break;
        case State::Loading:
            statusLabel_->setText("加载中");
            spinner_->startAnimating();
            arrow_->setHidden(true);
            break;
    }
    state_ = s;
}

void RefreshTableHeaderView::refreshLastUpdatedDate() {
    if (!delegate_) return;
    double date = delegate_->refreshTableHeaderDataSourceLastUpdated(*this);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", date);
    lastUpdatedLabel_->setText("上次更新时间: " + Utils::calcCreateTime(buf));
    auto& defaults = UserDefaults::standardUserDefaults();
    (void)defaults.setObject(Value(std::string(buf)), timeKey_);
    (void)defaults.synchronize();
}

void RefreshTableHeaderView::showStoredTime() {
    std::string stored = UserDefaults::standardUserDefaults().stringForKey(timeKey_);
    lastUpdatedLabel_->setText("上次更新时间: " + Utils::calcCreateTime(stored));
}

bool RefreshTableHeaderView::delegateIsLoading() {
    return delegate_ && delegate_->refreshTableHeaderDataSourceIsLoading(*this);
}

void RefreshTableHeaderView::refreshScrollViewDidScroll(ScrollView& sv) {
    showStoredTime();
    double y = sv.contentOffset().y;
    if (state_ == State::Loading) {
        double top = std::min(std::max(-y, 0.0), kLoadingInset);
        sv.setContentInset({top, 0, 0, 0});
        return;
    }
    if (!sv.isDragging()) return;
    bool loading = delegateIsLoading();
    if (state_ == State::Pulling && y > -kTriggerPull && y < 0 && !loading) {
        setState(State::Normal);
    } else if (state_ == State::Normal && y < -kTriggerPull && !loading) {
        setState(State::Pulling);
    }
    if (sv.contentInset().top != 0) sv.setContentInset({});
}

void RefreshTableHeaderView::refreshScrollViewDidEndDragging(ScrollView& sv) {
    if (sv.contentOffset().y > -kTriggerPull || delegateIsLoading()) return;
    if (delegate_) delegate_->refreshTableHeaderDidTriggerRefresh(*this);
    setState(State::Loading);
    Animation::animate(0.2, [&] { sv.setContentInset({kLoadingInset, 0, 0, 0}); });
}

void RefreshTableHeaderView::refreshScrollViewDataSourceDidFinishedLoading(ScrollView& sv) {
    Animation::animate(0.5, [&] { sv.setContentInset({}); });
    setState(State::Normal);
}
