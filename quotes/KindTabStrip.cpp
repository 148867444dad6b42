/*
 * Builds a scrolling row of equally wide buttons over two long pictures whose meeting point marks
 * a tab. A tap only calls the given action: the owner then calls select for the button states and
 * moveUnderline, with the x from markerX, for the pictures.
 */
#include "quotes/KindTabStrip.h"

#include <algorithm>

#include "platform/render/Image.h"

using platform::Color;
using platform::Rect;

KindTabStrip::KindTabStrip(const Rect& frame, double w, int base,
                           const std::vector<std::string>& titles,
                           std::function<void(platform::Button*)> action)
    : tagBase(base), tabWidth(w) {
    topView = std::make_shared<platform::ScrollView>(frame);
    topView->showsHorizontalScrollIndicator = false;
    topView->showsVerticalScrollIndicator = false;
    const double content = w * double(titles.size());
    topView->setContentSize({content, frame.height()});

    auto left = platform::Image::named("left_line_bg");
    auto right = platform::Image::named("right_line_bg");
    // A missing picture counts as 1 wide, which keeps the insets below from going negative.
    const double lw = left ? left->size().width : 1, rw = right ? right->size().width : 1;
    // Both pictures are wider than the content, so wherever they meet, the line still reaches past
    // both ends of the strip.
    highlightLeft = std::make_shared<platform::ImageView>(
        Rect(-(content + 120), frame.height() - 10, content + 160, 10));
    if (left) highlightLeft->setImage(left->stretchable(platform::EdgeInsets(0, 0, 0, lw - 1)));
    highlightRight = std::make_shared<platform::ImageView>(
        Rect(w / 2, frame.height() - 10, std::max(content, frame.width()) + 160, 10));
    if (right) highlightRight->setImage(right->stretchable(platform::EdgeInsets(0, rw - 1, 0, 0)));
    // Added before the buttons, so the buttons lie on top and receive the touches.
    topView->addSubview(highlightLeft);
    topView->addSubview(highlightRight);

    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto b = std::make_shared<platform::Button>(Rect(w * double(i), 0, w, frame.height()));
        b->setTitle(titles[i]);
        b->setTitle(titles[i], platform::ControlStateSelected);
        b->setTitleColor(Color::white());
        b->setTitleColor(Color::red(), platform::ControlStateSelected);
        b->titleLabel().setFont(platform::Font::boldSystem(15));
        b->titleLabel().setAdjustsFontSizeToFitWidth(true);
        // With base 9999 the third tab gets tag 10001; the tag minus the base is the index.
        b->setTag(tagBase + int(i));
        b->addAction(platform::ControlEventTouchUpInside, [action](platform::Control& c) {
            if (action) action(static_cast<platform::Button*>(&c));
        });
        topView->addSubview(b);
        buttons.push_back(b);
    }
}

// An index outside the range deselects all the buttons.
void KindTabStrip::select(int index) {
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setSelected(int(i) == index);
}

// An empty strip returns early, which avoids dividing by zero. Three tabs over a content of 240
// are 80 each, so index 1 gives 40 + 80 = 120.
double KindTabStrip::markerX(int index) const {
    if (buttons.empty()) return tabWidth / 2;
    const double w = topView->contentSize().width / double(buttons.size());
    return w * 0.5 + w * index;
}

void KindTabStrip::moveUnderline(double x, bool animated) {
    auto place = [this, x] {
        Rect l = highlightLeft->frame();
        // The left picture ends at x: with a width of 400 and x = 120 it starts at -280.
        l.origin.x = x - l.width();
        highlightLeft->setFrame(l);
        Rect r = highlightRight->frame();
        r.origin.x = x;
        highlightRight->setFrame(r);
    };
    if (animated)
        platform::View::animate(0.1, place);
    else
        place();
}
