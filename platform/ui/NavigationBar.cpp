/*
 * Fills the bar from a navigation item and lays it out. showItem() takes the previous item's views
 * out, turns the new item's buttons into views through viewForItem(), adds a title view or a
 * label, and then forces a layout. The stored colours and fonts outlast a single item: they are
 * used for the views built next, while the title's setters also update the label on show.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace platform {

NavigationBar::NavigationBar()
    : View(Rect{0, Screen::kStatusBarHeight, Screen::main().size().width, kHeight}) {}

void NavigationBar::setBackgroundImage(const std::string& name) {
    // An empty name clears the image, and draw() goes back to the tint.
    backgroundImage_ = name.empty() ? nullptr : Image::named(name);
    setNeedsDisplay();
}

void NavigationBar::setTitleTextColor(const Color& c) {
    titleColor_ = c;
    if (titleLabel_) titleLabel_->setTextColor(c);
}

void NavigationBar::setTitleFont(const Font& f) {
    titleFont_ = f;
    if (titleLabel_) titleLabel_->setFont(f);
}

std::shared_ptr<View> NavigationBar::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
    if (!item) return nullptr;
    // A custom view comes with its own frame, whose size layoutSubviews() keeps; it must be sized
    // beforehand.
    if (item->customView) return item->customView;
    auto b = Button::withType(ButtonType::System);
    b->setTitle(item->title);
    b->setTitleColor(tint_);
    b->titleLabel().setFont(Font::system(16));
    b->setTag(item->tag);
    b->setEnabled(item->enabled);
    Size s = b->sizeThatFits({});
    // At least the item's width, or the fitted width plus 10: a fitted width of 40 and no item
    // width give 50.
    b->setFrame({0, 0, std::max(item->width, s.width + 10), 30});
    // Weak, so the button does not keep the item alive; a tap after the item is gone does nothing.
    std::weak_ptr<BarButtonItem> weak = item;
    b->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto i = weak.lock())
            if (i->action) i->action();
    });
    return b;
}

void NavigationBar::showItem(const NavigationItem& item, std::function<void()> back) {
    for (auto& v : left_) v->removeFromSuperview();
    for (auto& v : right_) v->removeFromSuperview();
    left_.clear();
    right_.clear();
    if (titleView_) titleView_->removeFromSuperview();
    if (titleLabel_) titleLabel_->removeFromSuperview();
    titleView_.reset();
    titleLabel_.reset();

    auto lefts = item.leftBarButtonItems;
    // The list wins; the single item counts only when the list is empty.
    if (lefts.empty() && item.leftBarButtonItem) lefts.push_back(item.leftBarButtonItem);
    // A back button appears only when the item brings no left items, a back action was given and
    // the item does not hide it.
    if (lefts.empty() && back && !item.hidesBackButton) {
        std::string t = item.backBarButtonItem ? item.backBarButtonItem->title : "返回";
        lefts.push_back(BarButtonItem::withTitle("‹ " + t, back));
    }
    // Holds the items while they are shown. The back item made above has no other lasting owner,
    // and without this its button's weak pointer would expire and taps would do nothing.
    items_ = lefts;
    for (auto& i : lefts)
        if (auto v = viewForItem(i)) left_.push_back(v);
    auto rights = item.rightBarButtonItems;
    if (rights.empty() && item.rightBarButtonItem) rights.push_back(item.rightBarButtonItem);
    items_.insert(items_.end(), rights.begin(), rights.end());
    for (auto& i : rights)
        if (auto v = viewForItem(i)) right_.push_back(v);

    if (item.titleView) {
        titleView_ = item.titleView;
        addSubview(titleView_);
    } else {
        titleLabel_ = std::make_shared<Label>();
        titleLabel_->setText(item.title);
        titleLabel_->setFont(titleFont_);
        titleLabel_->setTextColor(titleColor_);
        titleLabel_->setTextAlignment(TextAlignment::Center);
        addSubview(titleLabel_);
    }
    for (auto& v : left_) addSubview(v);
    for (auto& v : right_) addSubview(v);
    setNeedsLayout();
    // Laid out at once, so the frames are right when showItem() returns.
    layoutIfNeeded();
}

void NavigationBar::layoutSubviews() {
    Rect b = bounds();
    double x = 5;
    for (auto& v : left_) {
        Rect f = v->frame();
        v->setFrame({x, (b.height() - f.height()) / 2, f.width(), f.height()});
        x += f.width() + 5;
    }
    double leftEdge = x;
    x = b.width() - 5;
    // Placed from the right edge inwards, so the first right item is the outermost.
    for (auto& v : right_) {
        Rect f = v->frame();
        x -= f.width();
        v->setFrame({x, (b.height() - f.height()) / 2, f.width(), f.height()});
        x -= 5;
    }
    double rightEdge = x;
    // The wider side is kept clear on both sides, so the title stays centred in the bar. At 320
    // wide, one left button of 50 and none on the right give edges of 60 and 5; the label then
    // starts at 60 and is 200 wide.
    double side = std::max(leftEdge, b.width() - rightEdge);
    if (titleView_) {
        Rect f = titleView_->frame();
        // A title view keeps its size and is centred in the whole bar, whatever room the buttons
        // take.
        titleView_->setFrame(
            {(b.width() - f.width()) / 2, (b.height() - f.height()) / 2, f.width(), f.height()});
    } else if (titleLabel_) {
        titleLabel_->setFrame({side, 0, std::max(0.0, b.width() - 2 * side), b.height()});
    }
}

void NavigationBar::draw(GraphicsContext& g, const Rect&) {
    // The bar's background also covers the status bar above it.
    Rect full{0, -frame().y(), bounds().width(), bounds().height() + frame().y()};
    if (backgroundImage_) {
        g.drawImage(*backgroundImage_, full);
    } else {
        g.fillRect(full, barTint_);
        g.fillRect({0, bounds().height() - 0.5, bounds().width(), 0.5}, Color::white(0.7));
    }
}

}  // namespace platform
