/*
 * Builds a header's labels, arrow and spinner for either pull direction and moves it between
 * normal, pulling and loading as the list reports its scrolling. State changes go through setState
 * to enter, which updates the views and then records the state. The distance is computed afresh
 * from the scroll view on each report, so only the state carries over from one scroll event to the
 * next. The owner has to pass on scrolling, the end of a drag and the end of loading, since
 * nothing here observes the list itself.
 */
#include "core/ui/PullHeaderView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/Utils.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Animation.h"

using namespace platform;

namespace {

const Color kTextColor = Color::rgb(87, 108, 137);

// What differs between the two directions besides the layout.
struct Look {
    const char* normal;
    const char* pulling;
    const char* loading;
    double finishSeconds;  // the inset's way back once loading has finished
};
const Look kDown{"下拉刷新", "释放立即刷新", "加载中", 0.5};
const Look kUp{"上拉加载更多...", "松开加载更多...", "加载中...", 0.3};

}  // namespace

PullHeaderView::PullHeaderView(const Rect& frame, Direction direction)
    : View(frame), direction_(direction) {
    setBackgroundColor(Color::white(0.937));
    const double w = frame.width(), h = frame.height();
    const bool down = direction == Direction::Down;
    auto makeLabel = [&](const Rect& r, const Font& f) {
        auto l = std::make_shared<Label>(r);
        l->setFont(f);
        l->setTextColor(kTextColor);
        if (!down) l->setTextShadow(Color::white(0.9), {0, 1});
        l->setTextAlignment(TextAlignment::Center);
        addSubview(l);
        return l;
    };
    // Down: the texts and the arrow stand at the header's foot, next to the first row.
    lastUpdatedLabel_ =
        makeLabel(down ? Rect{0, h - 30, w, 20} : Rect{0, 35, w, 20}, Font::system(12));
    // Down is measured from the bottom edge, up from the top: with a height of 480 the down status
    // line starts at 432 and the time line at 450, while up uses 17 and 35 whatever the height.
    statusLabel_ =
        makeLabel(down ? Rect{0, h - 48, w, 20} : Rect{0, 17, w, 20}, Font::boldSystem(13));
    arrow_ = std::make_shared<ImageView>(down ? Rect{25, h - 65, 30, 55} : Rect{85, 20, 15, 15});
    arrow_->setImage(down ? "arrow.png" : "bg_tips_arrow.png");
    if (down) arrow_->setContentMode(ContentMode::ScaleAspectFit);
    addSubview(arrow_);
    spinner_ = std::make_shared<ActivityIndicator>(
        down ? Rect{25, h - 38, 20, 20} : Rect{85, 20, 15, 15}, ActivityIndicatorStyle::Gray);
    addSubview(spinner_);
    enter(State::Normal, false);
}

void PullHeaderView::setState(State s) {
    enter(s, true);
}

// Pulling in the up direction changes only the status text. Loading hides the arrow but leaves a
// down arrow turned; the normal state shows it again and undoes the half turn.
void PullHeaderView::enter(State s, bool refreshTime) {
    const Look& look = direction_ == Direction::Down ? kDown : kUp;
    switch (s) {
        case State::Pulling:
            statusLabel_->setText(look.pulling);
            if (direction_ == Direction::Down) {
                // The arrow turns by half a turn to point up.
                arrow_->setHidden(false);
                arrow_->setTransform(ViewTransform::makeRotation(M_PI));
            }
            break;
        case State::Normal:
            statusLabel_->setText(look.normal);
            arrow_->setHidden(false);
            if (direction_ == Direction::Down) arrow_->setTransform(ViewTransform::identity());
            spinner_->stopAnimating();
            if (refreshTime) refreshLastUpdatedDate();
            break;
        case State::Loading:
            statusLabel_->setText(look.loading);
            spinner_->startAnimating();
            arrow_->setHidden(true);
            break;
    }
    // Recorded last, so an owner asked for the date during the change to normal still reads the
    // previous state from state().
    state_ = s;
}

std::string PullHeaderView::formatDate(double t) {
    DateComponents c = Dates::components(t);
    // Hours 0 and 12 both show as 12: 00:05 ends in "12:05:上午", and 15:07 in "03:07:下午".
    int h12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%s", c.year, c.month, c.day, h12,
                  c.minute, c.hour < 12 ? "上午" : "下午");
    return buf;
}

void PullHeaderView::refreshLastUpdatedDate() {
    const std::optional<double> date =
        delegate_ ? std::optional<double>(delegate_->pullHeaderLastUpdated(*this)) : std::nullopt;
    // Without an owner, both the label and the stored value stay as they were.
    if (!date) return;
    std::string stored;
    if (direction_ == Direction::Down) {
        char buf[64];
        // The raw number is stored, for example "1700000000.500000", so that showStoredTime can
        // work out the wording again later. The up direction stores finished text instead, so an
        // up header must not share its time key with a down one.
        std::snprintf(buf, sizeof buf, "%f", *date);
        stored = buf;
        lastUpdatedLabel_->setText("上次更新时间: " + Utils::calcCreateTime(stored));
    } else {
        stored = "最后更新: " + formatDate(*date);
        lastUpdatedLabel_->setText(stored);
    }
    auto& defaults = UserDefaults::standardUserDefaults();
    (void)defaults.setObject(Value(stored), timeKey_);
    (void)defaults.synchronize();
}

// Runs on each scroll report of a down header, reading the settings store rather than asking the
// owner. Headers with the same time key therefore show the same time.
void PullHeaderView::showStoredTime() {
    std::string stored = UserDefaults::standardUserDefaults().stringForKey(timeKey_);
    lastUpdatedLabel_->setText("上次更新时间: " + Utils::calcCreateTime(stored));
}

// Positive means pulled past the edge. Down, an offset of -70 gives 70; up, an offset of 500 with
// 400 of height and 835 of content gives 65.
double PullHeaderView::pull(const ScrollView& sv) const {
    if (direction_ == Direction::Down) return -sv.contentOffset().y;
    return sv.contentOffset().y + sv.bounds().height() - sv.contentSize().height;
}

void PullHeaderView::didScroll(ScrollView& sv) {
    const bool down = direction_ == Direction::Down;
    if (down) showStoredTime();
    const double p = pull(sv);
    if (state_ == State::Loading) {
        // A refresh under way keeps the list down by the pull, at most the loading inset.
        if (down) sv.setContentInset({std::min(std::max(p, 0.0), kLoadingInset), 0, 0, 0});
        return;
    }
    // Normal and pulling swap only under the finger; coasting or an offset set by code leaves the
    // state alone.
    if (!sv.isDragging()) return;
    const bool loading = delegate_ && delegate_->pullHeaderIsLoading(*this);
    // Back from pulling: down, while the list is still pulled at all; up, at once.
    const bool backBelow = down ? p < kTriggerPull && p > 0 : p <= kTriggerPull;
    if (state_ == State::Pulling && backBelow && !loading) {
        setState(State::Normal);
    } else if (state_ == State::Normal && p > kTriggerPull && !loading) {
        setState(State::Pulling);
    }
    // Drops a loading inset still in place when the user drags after loading has ended.
    if (down && sv.contentInset().top != 0) sv.setContentInset({});
}

void PullHeaderView::didEndDragging(ScrollView& sv) {
    const double p = pull(sv);
    // A pull of exactly 65 starts loading downwards but not upwards.
    const bool farEnough = direction_ == Direction::Down ? p >= kTriggerPull : p > kTriggerPull;
    if (!farEnough || (delegate_ && delegate_->pullHeaderIsLoading(*this))) return;
    // The owner is told first, so inside this call state() does not yet read Loading.
    if (delegate_) delegate_->pullHeaderDidTrigger(*this);
    setState(State::Loading);
    Animation::animate(0.2, [&] {
        sv.setContentInset(direction_ == Direction::Down ? EdgeInsets{kLoadingInset, 0, 0, 0}
                                                         : EdgeInsets{0, 0, kTriggerPull, 0});
    });
}

// Entering the normal state asks the owner for the last update, so the owner needs its new date
// ready before calling this.
void PullHeaderView::didFinishLoading(ScrollView& sv) {
    const Look& look = direction_ == Direction::Down ? kDown : kUp;
    Animation::animate(look.finishSeconds, [&] { sv.setContentInset({}); });
    setState(State::Normal);
}
