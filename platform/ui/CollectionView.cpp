/*
 * Places items and headers in scrolling content and keeps cells only for the items that meet the
 * visible bounds. reloadData empties the screen, has computeLayout question the data source and
 * delegate once for all the geometry, then calls layoutVisible, which swaps cells between the
 * visible map and the reuse pools. The first layout pass triggers that load by itself; later
 * passes and offset changes run layoutVisible alone over the stored rectangles. A tap travels from
 * the cell's touchesEnded through onTap to tapped, which moves the single selection and tells the
 * delegate.
 */
#include "platform/ui/CollectionView.h"

#include <cmath>

#include "platform/ui/Touch.h"

namespace platform {

// The content view starts at the cell's own size with its origin at 0,0, whatever the cell's
// position; layoutSubviews keeps it filling the bounds.
CollectionViewCell::CollectionViewCell(const Rect& frame) : View(frame) {
    contentView_ = std::make_shared<View>(Rect{0, 0, frame.width(), frame.height()});
    addSubview(contentView_);
}

void CollectionViewCell::layoutSubviews() {
    contentView_->setFrame(bounds());
}

// The highlight goes off wherever the finger lifts, but a tap counts only when the first touch
// ends within the bounds. The local reference keeps the cell, and the onTap function stored in it,
// alive while the handler runs, since a handler may reload the collection.
void CollectionViewCell::touchesEnded(const TouchList& touches) {
    setHighlighted(false);
    if (touches.empty() || !bounds().contains(touches[0]->locationInView(this))) return;
    auto keep = sharedView();
    if (onTap) onTap(*this);
}

CollectionView::CollectionView(const Rect& frame, CollectionViewFlowLayout layout)
    : ScrollView(frame), layout_(layout) {
    setBackgroundColor(Color::black());
    if (layout_.scrollDirection == ScrollDirection::Vertical) alwaysBounceVertical = false;
}

// The delegate is held twice, both times weakly: here with its full type for layout and selection,
// and in the base class for scrolling. An expired pointer clears both.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d) {
    delegate_ = d;
    ScrollView::setDelegate(
        std::weak_ptr<ScrollViewDelegate>(std::shared_ptr<ScrollViewDelegate>(d.lock())));
}

void CollectionView::registerCell(const std::string& identifier,
                                  std::function<std::shared_ptr<CollectionViewCell>()> factory) {
    factories_[identifier] = std::move(factory);
}

// Takes the most recently freed cell of the identifier, or makes one. The data source calls this
// while layoutVisible runs, when the sections are already computed, so the cell can receive its
// final frame before it is filled.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath& ip) {
    auto& pool = reuse_[identifier];
    std::shared_ptr<CollectionViewCell> c;
    if (!pool.empty()) {
        c = pool.back();
        pool.pop_back();
    } else {
        auto f = factories_.find(identifier);
        if (f == factories_.end() || !f->second) return nullptr;
        c = f->second();
        if (!c) return nullptr;
        // Stamped once at creation; layoutVisible and reloadData use it to return the cell to this
        // same pool.
        c->reuseIdentifier_ = identifier;
    }
    // A path outside the current layout gives an empty rectangle, and the cell then keeps the
    // frame it had.
    Rect r = frameForItemAtIndexPath(ip);
    if (!r.isEmpty()) c->setFrame(r);
    return c;
}

// Walks the sections with one running position along the scrolling and stores every rectangle in
// content coordinates. Cells are not requested here, only counts, sizes, spacings and header
// views. Old headers must leave the view before the sections that hold them are cleared.
void CollectionView::computeLayout() {
    auto ds = dataSource_.lock();
    auto dl = delegate_.lock();
    for (auto& s : sections_)
        if (s.headerView) s.headerView->removeFromSuperview();
    sections_.clear();
    bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    Rect b = bounds();
    double extent = vertical ? b.width() : b.height();  // across the scrolling
    double pos = 0;                                     // along the scrolling
    // Without a data source there are no sections, which also keeps the later uses of ds in the
    // loop from touching null.
    int n = ds ? std::max(0, ds->numberOfSectionsInCollectionView(*this)) : 0;
    for (int si = 0; si < n; ++si) {
        Section s;
        Size hs = dl ? dl->referenceSizeForHeaderInSection(*this, si) : Size{-1, -1};
        if (hs.width < 0 || hs.height < 0) hs = layout_.headerReferenceSize;
        double headerLen = vertical ? hs.height : hs.width;
        if (headerLen > 0) {
            s.header = vertical ? Rect{0, pos, extent, headerLen} : Rect{pos, 0, headerLen, extent};
            s.headerView = ds->viewForSupplementaryElement(
                *this, kCollectionElementKindSectionHeader, {si, 0});
        }
        // The room is taken even when the data source gave no header view.
        pos += std::max(0.0, headerLen);
        EdgeInsets in = layout_.sectionInset;
        if (dl)
            if (auto o = dl->insetForSectionAtIndex(*this, si)) in = *o;
        double line = dl ? dl->minimumLineSpacingForSection(*this, si) : -1;
        if (line < 0) line = layout_.minimumLineSpacing;
        double inter = dl ? dl->minimumInteritemSpacingForSection(*this, si) : -1;
        if (inter < 0) inter = layout_.minimumInteritemSpacing;
        double startAcross = vertical ? in.left : in.top;
        double endAcross = extent - (vertical ? in.right : in.bottom);
        pos += vertical ? in.top : in.left;
        int count = std::max(0, ds->numberOfItemsInSection(*this, si));
        std::vector<Size> sizes;
        for (int i = 0; i < count; ++i) {
            Size sz = dl ? dl->sizeForItemAtIndexPath(*this, {si, i}) : Size{-1, -1};
            if (sz.width < 0 || sz.height < 0) sz = layout_.itemSize;
            sizes.push_back(sz);
        }
        // Lines of items; the space left on a line is shared between its gaps.
        size_t i = 0;
        // Each round takes one line, items i up to but not including j. With 340 across, no
        // insets, items 100 wide and a spacing of 10, the sums are 100, 210 and 320; a fourth item
        // would need 430, so three fit.
        while (i < sizes.size()) {
            size_t j = i;
            double used = 0;
            while (j < sizes.size()) {
                double a = vertical ? sizes[j].width : sizes[j].height;
                double need = used + (j > i ? inter : 0) + a;
                // The first item of a line is accepted even if it is too long, otherwise j would
                // stay at i and the outer loop would never end. The small tolerance stops rounding
                // from pushing out an item that fits exactly.
                if (j > i && startAcross + need > endAcross + 1e-6) break;
                used = need;
                ++j;
            }
            size_t k = j - i;
            double itemsLen = 0, lineLen = 0;
            for (size_t m = i; m < j; ++m) {
                itemsLen += vertical ? sizes[m].width : sizes[m].height;
                lineLen = std::max(lineLen, vertical ? sizes[m].height : sizes[m].width);
            }
            // Only a line followed by another is stretched to both edges: three items of 100 in
            // 340 get gaps of (340 - 300) / 2 = 20. The last line of a section keeps the minimum
            // spacing, so its items stay packed at the start.
            bool fullLine = j < sizes.size();
            double gap =
                k > 1 && fullLine ? (endAcross - startAcross - itemsLen) / double(k - 1) : inter;
            double across = startAcross;
            for (size_t m = i; m < j; ++m) {
                Size sz = sizes[m];
                // Smaller items are centred in the thickness of their line: a height of 50 in a
                // line of 80 starts 15 further down.
                double along = pos + (lineLen - (vertical ? sz.height : sz.width)) / 2;
                s.items.push_back(vertical ? Rect{across, along, sz.width, sz.height}
                                           : Rect{along, across, sz.width, sz.height});
                across += (vertical ? sz.width : sz.height) + gap;
            }
            // Line spacing goes between lines only; after the last one just the section's end
            // inset follows.
            pos += lineLen + (j < sizes.size() ? line : 0);
            i = j;
        }
        pos += vertical ? in.bottom : in.right;
        sections_.push_back(std::move(s));
    }
    setContentSize(vertical ? Size{extent, pos} : Size{pos, extent});
    for (auto& s : sections_)
        if (s.headerView) {
            s.headerView->setFrame(s.header);
            addSubview(s.headerView);
        }
}

// Starts afresh: shown cells go back to their pools and the selection is dropped without telling
// the delegate. The visible map must be emptied before the layout is recomputed, because its paths
// refer to the old sections.
void CollectionView::reloadData() {
    // Set first, so that a layout pass or offset change set off during the reload goes to
    // layoutVisible instead of starting another reload.
    loaded_ = true;
    auto keep = selfAs<CollectionView>();
    for (auto& [ip, c] : visible_) {
        c->removeFromSuperview();
        c->prepareForReuse();
        reuse_[c->reuseIdentifier()].push_back(c);
    }
    visible_.clear();
    selected_.reset();
    computeLayout();
    layoutVisible();
}

// Recycles before it fills, so cells that just left the screen can serve the items that enter it.
// The flag makes nested calls return at once, as moving or adding views and calling the data
// source could otherwise change the visible map during the loops.
void CollectionView::layoutVisible() {
    if (inLayout_) return;
    inLayout_ = true;
    auto ds = dataSource_.lock();
    Rect vis = bounds();
    for (auto it = visible_.begin(); it != visible_.end();) {
        Rect r = frameForItemAtIndexPath(it->first);
        // An empty rectangle means that the path no longer exists or the item has no area; either
        // way its cell is freed.
        if (r.isEmpty() || !r.intersects(vis)) {
            auto c = it->second;
            it = visible_.erase(it);
            c->removeFromSuperview();
            c->prepareForReuse();
            reuse_[c->reuseIdentifier()].push_back(c);
        } else {
            it->second->setFrame(r);
            ++it;
        }
    }
    for (size_t si = 0; ds && si < sections_.size(); ++si) {
        auto& items = sections_[si].items;
        for (size_t i = 0; i < items.size(); ++i) {
            IndexPath ip{int(si), int(i)};
            if (!items[i].intersects(vis) || visible_.count(ip)) continue;
            auto c = ds->cellForItemAtIndexPath(*this, ip);
            // A null cell is not recorded, so the item is asked for again on the next pass.
            if (!c) continue;
            c->setFrame(items[i]);
            // Set both ways, because a reused cell may still carry the selected state of its
            // former item.
            c->setSelected(selected_ == ip);
            CollectionView* self = this;
            c->onTap = [self](CollectionViewCell& cell) { self->tapped(cell); };
            visible_[ip] = c;
            // Cells go in at index 0 while headers are appended, which keeps cells behind the
            // headers.
            if (c->superviewPtr() != this) insertSubview(c, 0);
        }
    }
    inLayout_ = false;
}

void CollectionView::layoutSubviews() {
    if (!loaded_) {
        reloadData();
        return;
    }
    layoutVisible();
}

void CollectionView::didChangeOffset() {
    if (loaded_) layoutVisible();
}

int CollectionView::numberOfItemsInSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return 0;
    return int(sections_[size_t(section)].items.size());
}

Rect CollectionView::frameForItemAtIndexPath(const IndexPath& ip) const {
    if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return {};
    auto& items = sections_[size_t(ip.section)].items;
    if (ip.row < 0 || size_t(ip.row) >= items.size()) return {};
    return items[size_t(ip.row)];
}

Rect CollectionView::frameForHeaderInSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return {};
    return sections_[size_t(section)].header;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(
    const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

// Searches all items, not just those with cells, and returns the first match in section and row
// order.
std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p) const {
    for (size_t si = 0; si < sections_.size(); ++si)
        for (size_t i = 0; i < sections_[si].items.size(); ++i)
            if (sections_[si].items[i].contains(p)) return IndexPath{int(si), int(i)};
    return std::nullopt;
}

// Moves the selection without notifying the delegate. The path is kept even if its cell is off
// screen; layoutVisible marks the cell when it appears.
void CollectionView::selectItemAtIndexPath(const IndexPath& ip) {
    if (selected_)
        if (auto c = cellForItemAtIndexPath(*selected_)) c->setSelected(false);
    selected_ = ip;
    if (auto c = cellForItemAtIndexPath(ip)) c->setSelected(true);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    if (selected_) return {*selected_};
    return {};
}

// Finds the path by the cell's identity, since cells do not know their own; one that is no longer
// visible is ignored. The deselect call comes while the old selection is still in place, the
// select call after the change. Tapping the selected item again sends only the select call.
void CollectionView::tapped(CollectionViewCell& cell) {
    if (!allowsSelection) return;
    auto keep = selfAs<CollectionView>();
    std::optional<IndexPath> ip;
    for (auto& [p, c] : visible_)
        if (c.get() == &cell) ip = p;
    if (!ip) return;
    auto dl = delegate_.lock();
    if (selected_ && *selected_ != *ip && dl) dl->didDeselectItemAtIndexPath(*this, *selected_);
    selectItemAtIndexPath(*ip);
    if (dl) dl->didSelectItemAtIndexPath(*this, *ip);
}

}  // namespace platform
