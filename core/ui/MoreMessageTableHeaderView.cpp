#include "core/ui/MoreMessageTableHeaderView.h"

#include <cstdio>

#include "core/ui/RefreshTableHeaderView.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"

using namespace platform;

MoreMessageTableHeaderView::MoreMessageTableHeaderView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::white(0.937));
    double w = frame.width();
    auto makeLabel = [&](const Rect& r, const Font& f) {
        auto l = std::make_shared<Label>(r);
        l->setFont(f);
        l->setTextColor(Color::rgb(87, 108, 137));
        l->setTextShadow(Color::white(0.9), {0, 1});
        l->setTextAlignment(TextAlignment::Center);
        addSubview(l);
        return l;
    };
    lastUpdatedLabel_ = makeLabel({0, 35, w, 20}, Font::system(12));
    statusLabel_ = makeLabel({0, 17, w, 20}, Font::boldSystem(13));
    arrow_ = std::make_shared<ImageView>(Rect{85, 20, 15, 15});
    arrow_->setImage("bg_tips_arrow.png");
    addSubview(arrow_);
    spinner_ =
        std::make_shared<ActivityIndicator>(Rect{85, 20, 15, 15}, ActivityIndicatorStyle::Gray);
    addSubview(spinner_);
    setState(State::Normal);
}

std::string MoreMessageTableHeaderView::formatDate(double t) {
    DateComponents c = Dates::components(t);
    int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%s", c.year, c.month, c.day, h12,
                  c.minute, c.hour < 12 ? "上午" : "下午");
    return buf;
}

void MoreMessageTableHeaderView::refreshLastUpdatedDate() {
    if (!delegate_) return;
    std::string text =
        "最后更新: " + formatDate(delegate_->moreTableHeaderDataSourceLastUpdated(*this));
    lastUpdatedLabel_->setText(text);
    auto& d = UserDefaults::standardUserDefaults();
    (void)d.setObject(Value(text), RefreshTableHeaderView::kDefaultTimeKey);
    (void)d.synchronize();
}

void MoreMessageTableHeaderView::setState(State s) {
    switch (s) {
        case State::Normal:
            statusLabel_->setText("上拉加载更多...");
            arrow_->setHidden(false);
            spinner_->stopAnimating();
            refreshLastUpdatedDate();
            break;
        case State::Pulling:
            statusLabel_->setText("松开加载更多...");
            break;
        case State::Loading:
            statusLabel_->setText("加载中...");
            arrow_->setHidden(true);
            spinner_->startAnimating();
            break;
    }
    state_ = s;
}

bool MoreMessageTableHeaderView::loading() {
    return delegate_ && delegate_->moreTableHeaderDataSourceIsLoading(*this);
}

double MoreMessageTableHeaderView::pullPastEnd(ScrollView& sv) const {
    return sv.contentOffset().y + sv.bounds().height() - sv.contentSize().height;
}

void MoreMessageTableHeaderView::moreScrollViewDidScroll(ScrollView& sv) {
    if (state_ == State::Loading || !sv.isDragging() || loading()) return;
    double past = pullPastEnd(sv);
    if (state_ == State::Normal && past > kTriggerPull)
        setState(State::Pulling);
    else if (state_ == State::Pulling && past <= kTriggerPull)
        setState(State::Normal);
}

void MoreMessageTableHeaderView::moreScrollViewDidEndDragging(ScrollView& sv) {
    if (pullPastEnd(sv) <= kTriggerPull || loading()) return;
    if (delegate_) delegate_->moreTableHeaderDidTriggerRefresh(*this);
    setState(State::Loading);
    Animation::animate(0.2, [&] { sv.setContentInset({0, 0, kTriggerPull, 0}); });
}

void MoreMessageTableHeaderView::moreScrollViewDataSourceDidFinishedLoading(ScrollView& sv) {
    Animation::animate(0.3, [&] { sv.setContentInset({}); });
    setState(State::Normal);
}
