/*
 * Builds a row of tab buttons, an indicator and a paged scroll area, and keeps them on one index.
 * A tap goes through switchTo, which selects the tab and scrolls the area; after a swipe,
 * pageDidSettle reads the offset and selects the matching tab. Both end in select, which sets the
 * index, the buttons' state and the indicator together. The owner must call pageDidSettle, as
 * nothing here listens to the area.
 */
#include "directory/PageTabs.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Screen.h"

using namespace platform;

PageTabs::PageTabs(const std::vector<std::string>& titles, double tabY, double tabHeight,
                   double indicatorY, const Rect& areaFrame) {
    const double w = Screen::main().size().width;
    const double tabW = w / double(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        auto b = std::make_shared<Button>(Rect{tabW * double(i), tabY, tabW, tabHeight});
        b->setTitle(titles[i]);
        b->titleLabel().setFont(Font::system(14));
        b->setTitleColor(Color::black());
        b->setTitleColor(Color::red(), ControlStateSelected);
        b->setBackgroundColor(Color::white());
        // The tag is the tab's index: the tap handler passes it to switchTo, and select compares
        // against it.
        b->setTag(int(i));
        PageTabs* self = this;
        b->addAction(
            ControlEventTouchUpInside, [self](Control& c) { self->switchTo(c.tag()); }, this);
        buttons_.push_back(b);
    }
    indicator_ = std::make_shared<ImageView>(Rect{0, indicatorY, tabW, kIndicatorHeight});
    indicator_->setBackgroundColor(Color::red());
    area_ = std::make_shared<ScrollView>(areaFrame);
    area_->setContentSize({w * double(titles.size()), areaFrame.height()});
    area_->pagingEnabled = true;
    area_->showsHorizontalScrollIndicator = false;
    select(0);
}

void PageTabs::addTo(View& parent) {
    for (auto& b : buttons_) parent.addSubview(b);
    parent.addSubview(indicator_);
    parent.addSubview(area_);
}

void PageTabs::removeFromSuperviews() {
    for (auto& b : buttons_) b->removeFromSuperview();
    indicator_->removeFromSuperview();
    area_->removeFromSuperview();
}

void PageTabs::select(int index) {
    selected_ = index;
    for (auto& b : buttons_) b->setSelected(b->tag() == index);
    const double tabW = Screen::main().size().width / double(std::max<size_t>(buttons_.size(), 1));
    auto indicator = indicator_;
    View::animate(kIndicatorSeconds, [indicator, tabW, index] {
        Rect f = indicator->frame();
        f.origin.x = tabW * index;
        indicator->setFrame(f);
    });
}

void PageTabs::switchTo(int index) {
    if (index < 0 || size_t(index) >= buttons_.size()) return;
    select(index);
    area_->setContentOffset({Screen::main().size().width * index, 0}, true);
}

void PageTabs::pageDidSettle() {
    const double w = Screen::main().size().width;
    const int n = int(buttons_.size());
    // Rounds to the nearest page: at a width of 320, an offset of 330 gives page 1. The clamp
    // keeps an overscrolled offset on an existing tab.
    int index = int(std::lround(area_->contentOffset().x / w));
    select(std::clamp(index, 0, n - 1));
}
