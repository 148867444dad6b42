/*
 * Runs two independent loads for a list: a refresh from the header above the rows and a next page
 * from the footer below them. A pull or launchRefreshing() leads through the header to
 * pullHeaderDidTrigger() and pullDownBlock, and doneLoadingTableViewData() ends it. Scrolling near
 * the end or tapping the footer leads to loadMoreAction() and pullUpBlock, and reloadData() ends
 * it. The flags _reloading and _loadingMore mark the running loads, so an owner that skips the
 * closing call leaves its flag set.
 */
#include "core/ui/BaseTableView.h"

#include "platform/foundation/Timer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {
const Color kFooterTextColor = Color::rgb(87, 108, 137);
// Must exceed the 65-point pull at which the header triggers, or a programmed refresh would start
// nothing.
constexpr double kProgramPull = 80;
}  // namespace

BaseTableView::BaseTableView(const Rect& frame, TableViewStyle style) : TableView(frame, style) {
    initViews();
    loadCount = 0;
}

BaseTableView::~BaseTableView() = default;

void BaseTableView::initViews() {
    data = Array::make();
    isMore = true;
    isLoadMoreButton = true;
    Rect b = frame();
    // As tall as the list and placed right above its content, so it is out of sight until pulled:
    // a 504-point list puts it at y = -504.
    header_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -b.height(), b.width(), b.height()});
    header_->setDelegate(this);
    addSubview(header_);
    // The list is its own data source and delegate (wired once a shared pointer exists).
    header_->refreshLastUpdatedDate();
}

// Repeated from several entry points because weak_from_this() is empty during construction. wired_
// is set only once a shared pointer is found, and a data source or delegate set by the owner is
// kept.
void BaseTableView::wireSelf() {
    if (wired_) return;
    auto self = std::dynamic_pointer_cast<BaseTableView>(weak_from_this().lock());
    if (!self) return;
    wired_ = true;
    if (!dataSource()) setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    if (!delegate()) setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
}

void BaseTableView::didMoveToWindow() {
    wireSelf();
    TableView::didMoveToWindow();
}

void BaseTableView::setTimeKey(const std::string& key) {
    timeKey_ = key;
    if (header_) header_->setTimeKey(key);
}

// The timer holds the list weakly, so a list destroyed before the delay ends is not called.
void BaseTableView::after(double seconds, std::function<void(BaseTableView&)> fn) {
    std::weak_ptr<BaseTableView> weak =
        std::dynamic_pointer_cast<BaseTableView>(weak_from_this().lock());
    RunLoop::main().schedule(secondsF(seconds), [weak, fn = std::move(fn)] {
        if (auto s = weak.lock()) fn(*s);
    });
}

void BaseTableView::layoutSubviews() {
    wireSelf();
    TableView::layoutSubviews();
    if (firstLoad) {
        // Cleared before scheduling so that later layouts do not start another refresh.
        firstLoad = false;
        after(0.2, [](BaseTableView& t) { t.launchRefreshing(); });
    }
}

// --- Table defaults ---

int BaseTableView::numberOfRowsInSection(TableView&, int) {
    return int(data ? data->count() : 0);
}

std::shared_ptr<TableViewCell> BaseTableView::cellForRowAtIndexPath(TableView& t,
                                                                    const IndexPath&) {
    auto cell = t.dequeueReusableCell("kBaseCellID");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "kBaseCellID");
    return cell;
}

void BaseTableView::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, true);
}

// --- Scrolling ---

void BaseTableView::scrollViewDidScroll(ScrollView& sv) {
    if (header_) header_->didScroll(sv);
    double y = sv.contentOffset().y;
    double h = Screen::main().size().height;
    double c = sv.contentSize().height;
    // Uses the screen's height, not the list's. With 1320 points of content on a 568-point screen
    // the threshold is y = 1320 - 568 + 115 = 867. Every scroll event past it lands here;
    // loadMoreAction() drops the repeats.
    if (y + h - c - kLoadMoreDistance >= 0 && data && data->count() > 0) loadMoreAction();
}

void BaseTableView::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (header_) header_->didEndDragging(sv);
}

// --- Pull-down refresh ---

void BaseTableView::pullHeaderDidTrigger(PullHeaderView&) {
    // Set before the callback, so a block that finishes at once and calls
    // doneLoadingTableViewData() leaves it false.
    _reloading = true;
    if (pullDownBlock) pullDownBlock(*this);
}

double BaseTableView::pullHeaderLastUpdated(PullHeaderView&) {
    // Answers with the present time, so whenever the header asks, the list counts as just updated.
    return RunLoop::main().clock().unixTime();
}

void BaseTableView::launchRefreshing() {
    auto keep = std::dynamic_pointer_cast<BaseTableView>(weak_from_this().lock());
    if (!header_) return;
    std::weak_ptr<BaseTableView> weak = keep;
    auto endDragLater = [weak] {
        if (auto s = weak.lock())
            s->after(0.1, [](BaseTableView& t) {
                if (t.header_) t.header_->didEndDragging(t);
            });
    };
    if (_reloading) {
        // The header reads this flag through pullHeaderIsLoading(), so it is cleared to let the
        // simulated pull count as a new one.
        _reloading = false;
        Animation::animate(
            0.3,
            [&] {
                setContentOffset({0, -kProgramPull});
            },
            [endDragLater](bool finished) {
                if (finished) endDragLater();
            });
        return;
    }
    header_->setState(RefreshTableHeaderView::State::Normal);
    Animation::animate(
        0.3,
        [&] {
            setContentOffset({0, -kProgramPull});
        },
        [weak, endDragLater](bool finished) {
            auto s = weak.lock();
            // An interrupted animation, a destroyed list or a removed header ends the attempt
            // without a refresh. Otherwise the header is put in the state of a full pull before
            // the drag end is simulated.
            if (!finished || !s || !s->header_) return;
            s->header_->setState(RefreshTableHeaderView::State::Pulling);
            endDragLater();
        });
}

void BaseTableView::doneLoadingTableViewData() {
    _reloading = false;
    if (header_) header_->didFinishLoading(*this);
}

void BaseTableView::removeRefreshHeaderView() {
    if (!header_) return;
    header_->setHidden(true);
    // The header has only a plain pointer to the list and may outlive it if someone kept
    // refreshHeaderView(), so the link is cut first.
    header_->setDelegate(nullptr);
    header_->removeFromSuperview();
    header_.reset();
}

// --- Load more ---

void BaseTableView::reloadData() {
    wireSelf();
    TableView::reloadData();
    // Made at most once. Clearing isLoadMoreButton before the first reload leaves the list without
    // a footer, though scrolling can still load pages.
    if (!_moreButton && isLoadMoreButton) {
        // The footer is made on the first reload. A list that already has rows
        // keeps the isMore its owner set for them, so a full first page offers
        // the next one.
        if (!data || data->count() == 0) isMore = false;
        auto b = std::make_shared<Button>(Rect{0, 0, Screen::main().size().width, 35});
        b->setBackgroundColor(Color::clear());
        b->titleLabel().setFont(Font::system(15));
        b->setTitle("上拉加载更多...");
        b->setTitleColor(kFooterTextColor);
        // A plain pointer, because a shared one would make the list and its own footer keep each
        // other alive.
        BaseTableView* self = this;
        b->addAction(ControlEventTouchUpInside, [self](Control&) { self->loadMoreAction(); });
        auto spinner =
            std::make_shared<ActivityIndicator>(Rect{100, 8, 20, 20}, ActivityIndicatorStyle::Gray);
        spinner->setTag(kSpinnerTag);
        b->addSubview(spinner);
        _moreButton = b;
        setTableFooterView(b);
    }
    stopLoadMore();
}

void BaseTableView::loadMoreAction() {
    if (!isMore || _loadingMore || !pullUpBlock) return;
    startLoadMore();
    // Set before the callback, so a block that replies at once through reloadData() can clear it
    // again.
    _loadingMore = true;
    pullUpBlock(*this);
}

void BaseTableView::startLoadMore() {
    if (!_moreButton) return;
    _moreButton->setTitle("正在加载...");
    _moreButton->setEnabled(false);
    if (auto s =
            std::dynamic_pointer_cast<ActivityIndicator>(_moreButton->viewWithTag(kSpinnerTag)))
        s->startAnimating();
}

void BaseTableView::stopLoadMore() {
    // Cleared even without a footer; otherwise such a list would load only one further page.
    _loadingMore = false;
    if (!_moreButton) return;
    if (data && data->count() > 0) {
        _moreButton->setHidden(false);
        _moreButton->setEnabled(true);
        _moreButton->setTitle("上拉加载更多...");
        if (auto s =
                std::dynamic_pointer_cast<ActivityIndicator>(_moreButton->viewWithTag(kSpinnerTag)))
            s->stopAnimating();
        // On the last page the title and spinner are reset first and the footer then hidden, so it
        // is ready if isMore becomes true again.
        if (!isMore) _moreButton->setHidden(true);
    } else {
        _moreButton->setHidden(true);
    }
}
