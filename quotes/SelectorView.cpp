/*
 * A full-screen clear control holds the table and doubles as the tap target that closes it. The
 * opener fills datalist, selecteIndex and superClass, then calls showInView, which reads them
 * through the table's data source calls. A tap on a row or beside the table ends in hideSelf,
 * which moves the whole control off the top and then takes it out of its parent.
 */
#include "quotes/SelectorView.h"

#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using platform::Color;
using platform::Rect;

// The table is wired here and not in the constructor because selfAs needs an object that a
// shared_ptr already owns.
std::shared_ptr<SelectorView> SelectorView::make(const Rect& tableRect) {
    auto v = std::make_shared<SelectorView>(tableRect);
    v->tableview->setDataSource(v->selfAs<platform::TableViewDataSource>());
    v->tableview->setDelegate(v->selfAs<platform::TableViewDelegate>());
    return v;
}

SelectorView::SelectorView(const Rect& tableRect) : tableRect_(tableRect) {
    const auto size = platform::Screen::main().size();
    setFrame(Rect(0, 0, size.width, size.height));
    setBackgroundColor(Color::clear());
    tableview = std::make_shared<platform::TableView>(tableRect);
    // With scrolling off, tableRect must be high enough for all rows: five rows of 44 need 220.
    tableview->scrollEnabled = false;
    tableview->rowHeight = 44;
    addSubview(tableview);
    addAction(
        platform::ControlEventTouchUpInside, [this](platform::Control&) { hideSelf(); }, this);
}

// The view argument is ignored, so the control must already be in a view tree to be seen.
// Reloading first picks up the current texts and check mark. The table's centre stops 44 above the
// control's: on a screen 568 high it goes to y 240, not 284.
void SelectorView::showInView(platform::View& view) {
    (void)view;
    tableview->reloadData();
    const platform::Point c = bounds().center();
    platform::View::animate(0.25, [this, c] { tableview->setCenter({c.x, c.y - 44}); });
}

void SelectorView::hideSelf() {
    Rect f = frame();
    f.origin.y -= f.height();
    // Each opening of the menu makes a new list: the hidden one leaves the window.
    std::weak_ptr<SelectorView> weak = selfAs<SelectorView>();
    // The completion holds only a weak reference, so a control released during the slide is not
    // touched.
    platform::View::animate(
        0.25, [this, f] { setFrame(f); },
        [weak](bool) {
            if (auto self = weak.lock()) self->removeFromSuperview();
        });
}

int SelectorView::numberOfRowsInSection(platform::TableView&, int) {
    return int(datalist.size());
}

std::shared_ptr<platform::TableViewCell> SelectorView::cellForRowAtIndexPath(
    platform::TableView& t, const platform::IndexPath& ip) {
    auto cell = t.dequeueReusableCell("Cell");
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                         "Cell");
        cell->setBackgroundColor(Color::clear());
        auto selected = std::make_shared<platform::View>(cell->bounds());
        selected->setBackgroundColor(Color::lightGray());
        cell->setSelectedBackgroundView(selected);
    }
    // A reused cell still has its former row's text and mark, so both are set on each call. A
    // selecteIndex outside the list leaves every row unmarked.
    cell->textLabel().setText(std::size_t(ip.row) < datalist.size() ? datalist[std::size_t(ip.row)]
                                                                    : "");
    cell->accessoryType = ip.row == selecteIndex ? platform::TableViewCellAccessory::Checkmark
                                                 : platform::TableViewCellAccessory::None;
    return cell;
}

void SelectorView::didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) {
    hideSelf();
    if (auto owner = superClass.lock()) owner->didSelectedWithView(*this, ip.row);
}
