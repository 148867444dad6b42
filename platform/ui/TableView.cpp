/*
 * Turns the answers of a data source and delegate into stacked section and row positions, and
 * keeps cells alive just for the rows that meet the visible rectangle. computeLayout builds the
 * geometry in sections_; layoutVisible then reads it to recycle, request and place cells, so
 * geometry must be up to date before layoutVisible runs. The first layout triggers reloadData, and
 * later scrolling only repeats layoutVisible. Row edits go through changeRows, which patches the
 * geometry in place where it can and otherwise reloads. Taps and swipes come back through the
 * cells and a gesture, and share selected_ and swiped_ with the edit path, which reloads fully
 * while either is set.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <utility>

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {
// The default header or footer of a titled section.
std::shared_ptr<View> titleView(const std::string& title, bool grouped, bool header) {
    // No frame is set here: layoutVisible sizes the view and finds the label again by its tag -1.
    // The same lookup runs on views from the delegate, so a subview tagged -1 there is resized
    // too.
    auto v = std::make_shared<View>();
    if (!grouped) v->setBackgroundColor(Color::rgb(247, 247, 247));
    auto l = std::make_shared<Label>();
    l->setText(title);
    l->setFont(grouped ? Font::system(header ? 14 : 13) : Font::boldSystem(14));
    l->setTextColor(grouped ? Color::rgb(109, 109, 114) : Color::black());
    l->setTag(-1);
    v->addSubview(l);
    return v;
}
}  // namespace

TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    alwaysBounceVertical = true;
    setBackgroundColor(style == TableViewStyle::Grouped ? Color::rgb(239, 239, 244)
                                                        : Color::white());
}

TableView::~TableView() = default;

// The base class gets its own weak pointer to the same object, made by converting the locked
// pointer. If the delegate is already gone, sp is null and the base ends up with an empty one.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d) {
    delegate_ = d;
    auto sp = d.lock();
    ScrollView::setDelegate(
        std::weak_ptr<ScrollViewDelegate>(std::shared_ptr<ScrollViewDelegate>(sp)));
}

// The table takes the view's height from its current frame, so the view needs its height before it
// is passed in; only x, y and width are overwritten. Before the first load the view is just stored
// and attached, and reloadData makes room for it later.
void TableView::setTableHeaderView(std::shared_ptr<View> v) {
    if (headerView_) headerView_->removeFromSuperview();
    headerView_ = std::move(v);
    if (headerView_) addSubview(headerView_);
    if (loaded_) {
        computeLayout();
        layoutVisible();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> v) {
    if (footerView_) footerView_->removeFromSuperview();
    footerView_ = std::move(v);
    if (footerView_) addSubview(footerView_);
    if (loaded_) {
        computeLayout();
        layoutVisible();
    }
}

// Index 0 puts it behind the cells. layoutVisible moves it to the visible rectangle on each pass,
// so it stays still while the rows scroll over it.
void TableView::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    if (backgroundView_) insertSubview(backgroundView_, 0);
}

// Used when the delegate gives no height. In the grouped style only the title counts, so a
// delegate view without a title gets 20; in the plain style either a title or a view gives 22. It
// reads s.headerView, so computeLayout must fill that in first.
double TableView::defaultHeaderHeight(const Section& s) const {
    if (sectionHeaderHeight >= 0) return sectionHeaderHeight;
    if (style_ == TableViewStyle::Grouped) return s.headerTitle.empty() ? 20 : 38;
    return s.headerTitle.empty() && !s.headerView ? 0 : 22;
}

double TableView::defaultFooterHeight(const Section& s) const {
    if (sectionFooterHeight >= 0) return sectionFooterHeight;
    if (style_ == TableViewStyle::Grouped) return s.footerTitle.empty() ? 10 : 30;
    return s.footerTitle.empty() && !s.footerView ? 0 : 22;
}

// Rebuilds sections_ from nothing with y as the running content position. For a plain section
// titled "A" with three rows of 44, no table header and no footer, the top is 0, the header takes
// 22, the rows start at 22, 66 and 110, and the bottom is 154. Cells are not touched, so callers
// follow with layoutVisible.
void TableView::computeLayout() {
    auto ds = dataSource_.lock();
    auto dl = delegate_.lock();
    // The section views must leave the view tree before sections_ is cleared, since afterwards the
    // table has no pointer left with which to remove them.
    for (auto& s : sections_) {
        if (s.headerView) s.headerView->removeFromSuperview();
        if (s.footerView) s.footerView->removeFromSuperview();
    }
    sections_.clear();
    double y = headerView_ ? headerView_->frame().height() : 0;
    if (headerView_) headerView_->setFrame({0, 0, bounds().width(), headerView_->frame().height()});
    // Without a data source the table has no sections, and negative counts are treated as zero,
    // here and for rows.
    int n = ds ? std::max(0, ds->numberOfSectionsInTableView(*this)) : 0;
    for (int si = 0; si < n; ++si) {
        Section s;
        s.top = y;
        s.headerTitle = ds->titleForHeaderInSection(*this, si);
        s.footerTitle = ds->titleForFooterInSection(*this, si);
        if (dl) s.headerView = dl->viewForHeaderInSection(*this, si);
        if (dl) s.footerView = dl->viewForFooterInSection(*this, si);
        if (!s.headerView && !s.headerTitle.empty())
            s.headerView = titleView(s.headerTitle, style_ == TableViewStyle::Grouped, true);
        if (!s.footerView && !s.footerTitle.empty())
            s.footerView = titleView(s.footerTitle, style_ == TableViewStyle::Grouped, false);
        double hh = dl ? dl->heightForHeaderInSection(*this, si) : -1;
        s.headerHeight = hh >= 0 ? hh : defaultHeaderHeight(s);
        y += s.headerHeight;
        int rows = std::max(0, ds->numberOfRowsInSection(*this, si));
        s.rowTops.reserve(size_t(rows));
        s.rowHeights.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            double h = dl ? dl->heightForRowAtIndexPath(*this, {si, r}) : -1;
            if (h < 0) h = rowHeight;
            s.rowTops.push_back(y);
            s.rowHeights.push_back(h);
            y += h;
        }
        double fh = dl ? dl->heightForFooterInSection(*this, si) : -1;
        s.footerHeight = fh >= 0 ? fh : defaultFooterHeight(s);
        y += s.footerHeight;
        s.bottom = y;
        sections_.push_back(std::move(s));
    }
    if (footerView_) {
        footerView_->setFrame({0, y, bounds().width(), footerView_->frame().height()});
        y += footerView_->frame().height();
    }
    setContentSize({bounds().width(), y});
    // Only attached here; their frames depend on the scroll position and are set in layoutVisible.
    for (auto& s : sections_) {
        if (s.headerView) addSubview(s.headerView);
        if (s.footerView) addSubview(s.footerView);
    }
}

// Puts a cell back into a neutral state, so that its next row does not inherit a highlight,
// selection or delete button. A cell without an identifier is detached but not pooled, and lives
// on only if someone else holds it.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& c) {
    c->removeFromSuperview();
    c->hideDeleteButton();
    c->setHighlighted(false);
    c->setSelected(false);
    if (!c->reuseIdentifier().empty()) {
        c->prepareForReuse();
        reuse_[c->reuseIdentifier()].push_back(c);
    }
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    auto& pool = it->second;
    // The last cell pooled is the default choice. During a reload the cells of rows 0, 1 and 2 are
    // pooled in that order, so row 0 would get row 2's cell; the search in shownBefore_ gives it
    // its own instead.
    auto pick = std::prev(pool.end());
    if (dequeuingFor_) {
        auto own = std::find_if(pool.begin(), pool.end(), [this](const auto& c) {
            auto at = shownBefore_.find(c.get());
            return at != shownBefore_.end() && at->second == *dequeuingFor_;
        });
        if (own != pool.end()) pick = own;
    }
    auto c = *pick;
    // Taking the cell out of the pool keeps it from being handed out for a second row.
    pool.erase(pick);
    return c;
}

void TableView::reloadData() {
    // Set before the data source is asked, so a layout that arrives meanwhile does not start
    // another first load.
    loaded_ = true;
    // Holds the table while data source and delegate code runs, in case that code drops the last
    // other reference.
    auto keep = selfAs<TableView>();
    // The copy keeps the old cells alive to the end of the method, which matters because
    // shownBefore_ is keyed by raw pointers; it is cleared before the copy goes away.
    auto vis = visible_;
    visible_.clear();
    for (auto& [ip, c] : vis) {
        enqueue(c);
        shownBefore_[c.get()] = ip;
    }
    // Selection and delete button are dropped without telling the delegate.
    selected_.reset();
    swiped_.reset();
    computeLayout();
    layoutVisible();
    shownBefore_.clear();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    // A reloaded row is the old row taken out and a new one put in its place.
    if (updateDepth_ > 0) {
        updateReloads_ = true;  // mixed with other changes: the whole table
        return;
    }
    // The same indices serve as old and new ones, which fits only if the row count is unchanged:
    // reloading one row of five gives 5 - 1 + 1 = 5. Otherwise the count check fails and the table
    // reloads.
    changeRows(paths, paths);
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    if (updateDepth_ > 0) {
        pendingInserted_.insert(pendingInserted_.end(), paths.begin(), paths.end());
        return;
    }
    changeRows({}, paths);
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation) {
    if (updateDepth_ > 0) {
        pendingDeleted_.insert(pendingDeleted_.end(), paths.begin(), paths.end());
        return;
    }
    changeRows(paths, {});
}

void TableView::endUpdates() {
    // An unmatched call does nothing, and of nested calls only the outermost applies the changes.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    // The lists are emptied before anything is applied, so a callback that opens a new batch
    // starts with none of these rows.
    std::vector<IndexPath> deleted, inserted;
    deleted.swap(pendingDeleted_);
    inserted.swap(pendingInserted_);
    if (std::exchange(updateReloads_, false)) {
        reloadData();
        return;
    }
    changeRows(std::move(deleted), std::move(inserted));
}

// The fallback works because applyRowChanges returns false only before it has changed any cell or
// position.
void TableView::changeRows(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted) {
    auto keep = selfAs<TableView>();
    if (!applyRowChanges(std::move(deleted), std::move(inserted))) reloadData();
}

// Asks for heights of inserted rows only. Section titles, header and footer views and their
// heights are kept as they were, so a title that depends on the row count needs reloadData.
bool TableView::applyRowChanges(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted) {
    auto ds = dataSource_.lock();
    auto dl = delegate_.lock();
    if (!loaded_ || !ds || selected_ || swiped_) return false;
    // Sorted lists without duplicates are needed below: by the binary search, by the index
    // shifting, and by the merge of heights. A row named twice counts once.
    std::sort(deleted.begin(), deleted.end());
    deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
    std::sort(inserted.begin(), inserted.end());
    inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());
    if (deleted.empty() && inserted.empty()) return true;
    if (std::max(0, ds->numberOfSectionsInTableView(*this)) != int(sections_.size())) return false;
    // Each section's rows must add up, and every index must be a row.
    for (size_t si = 0; si < sections_.size(); ++si) {
        const int section = int(si);
        auto inSection = [section](const IndexPath& ip) { return ip.section == section; };
        const int gone = int(std::count_if(deleted.begin(), deleted.end(), inSection));
        const int added = int(std::count_if(inserted.begin(), inserted.end(), inSection));
        const int before = int(sections_[si].rowTops.size());
        const int after = std::max(0, ds->numberOfRowsInSection(*this, section));
        // For example, five rows with two deleted and one inserted must now be four.
        if (after != before - gone + added) return false;
        for (const auto& ip : deleted)
            if (ip.section == section && (ip.row < 0 || ip.row >= before)) return false;
        for (const auto& ip : inserted)
            if (ip.section == section && (ip.row < 0 || ip.row >= after)) return false;
    }
    // The loop above looks only at existing sections, so indices in other sections have to be
    // caught here.
    for (const auto& ip : deleted)
        if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return false;
    for (const auto& ip : inserted)
        if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return false;

    // Cells on screen: those of deleted rows go to the pool, the others keep their cell when
    // their index stays and are asked for again when it moves.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
    for (auto& [ip, cell] : visible_) {
        const bool gone = std::binary_search(deleted.begin(), deleted.end(), ip);
        int row = ip.row;
        if (!gone) {
            // Old index -> new: less the deleted rows before it, plus the inserted rows up
            // to it.
            for (const auto& d : deleted)
                if (d.section == ip.section && d.row < ip.row) --row;
            for (const auto& i : inserted)
                if (i.section == ip.section && i.row <= row) ++row;
        }
        if (gone) {
            enqueue(cell);
        } else if (row != ip.row && asksAgainForMovedRows) {
            // Asked for again, the moved row gets its own cell back (as in a reload).
            enqueue(cell);
            shownBefore_[cell.get()] = IndexPath{ip.section, row};
        } else {
            kept.emplace(IndexPath{ip.section, row}, cell);
        }
    }
    // Rows left without a cell are filled by layoutVisible. The old map now sits in kept and holds
    // the pooled cells until the method returns, so the raw pointers in shownBefore_ stay valid.
    visible_.swap(kept);

    double shift = 0;  // how far the rows after the changes move
    for (size_t si = 0; si < sections_.size(); ++si) {
        Section& s = sections_[si];
        const int section = int(si);
        if (shift != 0) {
            s.top += shift;
            s.bottom += shift;
            for (double& top : s.rowTops) top += shift;
        }
        std::vector<int> gone, added;
        for (const auto& ip : deleted)
            if (ip.section == section) gone.push_back(ip.row);
        for (const auto& ip : inserted)
            if (ip.section == section) added.push_back(ip.row);
        if (gone.empty() && added.empty()) continue;
        // The first row whose place changes; the rows before it stay as they are.
        int first = int(s.rowTops.size());
        if (!gone.empty()) first = std::min(first, gone.front());
        if (!added.empty()) first = std::min(first, added.front());
        // New heights go into a separate list because the old ones are still read during the
        // merge.
        std::vector<double> heights(s.rowHeights.begin(), s.rowHeights.begin() + first);
        size_t g = 0, a = 0;
        int old = first;
        const int after = int(s.rowTops.size()) - int(gone.size()) + int(added.size());
        heights.reserve(size_t(after));
        // Walks the new indices: an inserted row gets a fresh height, any other takes the next old
        // height that was not deleted. With old heights 40, 50, 60, row 1 deleted and row 2
        // inserted, the result is 40, 60 and the new height. The count check guarantees that
        // enough old rows remain.
        for (int row = first; row < after; ++row) {
            if (a < added.size() && added[a] == row) {
                double h = dl ? dl->heightForRowAtIndexPath(*this, {section, row}) : -1;
                heights.push_back(h < 0 ? rowHeight : h);
                ++a;
                continue;
            }
            while (g < gone.size() && gone[g] == old) {
                ++g;
                ++old;
            }
            heights.push_back(s.rowHeights[size_t(old++)]);
        }
        double y = first > 0 ? s.rowTops[size_t(first - 1)] + s.rowHeights[size_t(first - 1)]
                             : s.top + s.headerHeight;
        s.rowTops.resize(size_t(after));
        for (int row = first; row < after; ++row) {
            s.rowTops[size_t(row)] = y;
            y += heights[size_t(row)];
        }
        s.rowHeights = std::move(heights);
        const double bottom = y + s.footerHeight;
        // s.bottom already includes the shift from earlier sections, so only this section's own
        // growth is added. If section 0 loses a row of 44 and section 1 gains one of 60, section 2
        // moves by 16.
        shift += bottom - s.bottom;
        s.bottom = bottom;
    }
    const double end = sections_.empty() ? (headerView_ ? headerView_->frame().height() : 0)
                                         : sections_.back().bottom;
    double y = end;
    if (footerView_) {
        footerView_->setFrame({0, y, bounds().width(), footerView_->frame().height()});
        y += footerView_->frame().height();
    }
    setContentSize({bounds().width(), y});
    layoutVisible();
    shownBefore_.clear();
    return true;
}

void TableView::layoutVisible() {
    // Callbacks and frame changes below can lead back here; the nested call returns at once, so
    // visible_ is not changed under the running loops.
    if (inLayout_) return;
    inLayout_ = true;
    auto ds = dataSource_.lock();
    auto dl = delegate_.lock();
    Rect vis = bounds();
    double w = vis.width();
    if (backgroundView_) backgroundView_->setFrame(vis);
    // Cells that left the screen go back to the pool.
    for (auto it = visible_.begin(); it != visible_.end();) {
        Rect r = rectForRowAtIndexPath(it->first);
        // An empty rectangle means that the row no longer exists or has no height, and its cell
        // goes as well.
        if (r.isEmpty() || !r.intersects(vis)) {
            // The copy keeps the cell alive once its map entry is erased.
            auto c = it->second;
            it = visible_.erase(it);
            enqueue(c);
        } else {
            it->second->setFrame(r);
            ++it;
        }
    }
    for (size_t si = 0; ds && si < sections_.size(); ++si) {
        auto& s = sections_[si];
        if (s.bottom < vis.y() || s.top > vis.maxY()) continue;
        // Finds the first row starting below the top edge and steps back one, to the row that may
        // cross the edge. With tops 22, 66 and 110 and an offset of 70, the search stops at index
        // 2, so the loop starts at row 1.
        auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), vis.y());
        size_t r0 = first == s.rowTops.begin() ? 0 : size_t(first - s.rowTops.begin()) - 1;
        for (size_t r = r0; r < s.rowTops.size() && s.rowTops[r] < vis.maxY(); ++r) {
            IndexPath ip{int(si), int(r)};
            if (visible_.count(ip)) continue;
            if (s.rowHeights[r] <= 0) continue;
            // Set only around this call, so a dequeue at another time simply takes the last pooled
            // cell.
            dequeuingFor_ = ip;
            auto cell = ds->cellForRowAtIndexPath(*this, ip);
            dequeuingFor_.reset();
            // A blank cell stands in for a null answer, so visible_ holds no null pointers.
            if (!cell) cell = std::make_shared<TableViewCell>();
            visible_[ip] = cell;
            cell->setFrame({0, s.rowTops[r], w, s.rowHeights[r]});
            cell->setSeparator(separatorStyle != TableViewCellSeparatorStyle::None, separatorColor,
                               separatorInset.left);
            // Pooled cells were deselected, so the selected row gets its look back here when it
            // scrolls into view again.
            cell->setSelected(selected_ == ip);
            TableView* self = this;
            cell->onTap = [self](TableViewCell& c) { self->tapped(c); };
            // Cells go in at the bottom, just above the background view if there is one, so they
            // do not cover section headers.
            if (cell->superviewPtr() != this) insertSubview(cell, backgroundView_ ? 1 : 0);
            if (dl) dl->willDisplayCell(*this, *cell, ip);
        }
    }
    // Section headers (kept at the top of their section while it scrolls by in
    // the plain style) and footers.
    for (auto& s : sections_) {
        if (s.headerView) {
            double y = s.top;
            if (style_ == TableViewStyle::Plain) {
                // The header follows the visible top but stops where the section's rows end. For a
                // section from 0 to 154 with a header of 22 and no footer or inset, an offset of
                // 70 puts it at 70 and an offset of 140 at 132, so the next section pushes it out.
                // Above the section's top it stays at s.top.
                double pinned = vis.y() + contentInset().top;
                y = std::max(y, std::min(pinned, s.bottom - s.footerHeight - s.headerHeight));
            }
            s.headerView->setFrame({0, y, w, s.headerHeight});
            if (auto l = s.headerView->viewWithTag(-1))
                l->setFrame({15, 0, w - 30, s.headerHeight});
            bringSubviewToFront(s.headerView.get());
        }
        if (s.footerView) {
            s.footerView->setFrame({0, s.bottom - s.footerHeight, w, s.footerHeight});
            if (auto l = s.footerView->viewWithTag(-1))
                l->setFrame({15, 0, w - 30, s.footerHeight});
        }
    }
    inLayout_ = false;
}

void TableView::layoutSubviews() {
    if (!loaded_) {
        // The first layout loads the rows, as on the platform.
        reloadData();
        return;
    }
    // Row heights may depend on the width, so a new width asks for all of them again.
    // computeLayout stores the new width in the content size, which keeps this test quiet on the
    // next pass.
    if (!nearlyEqual(contentSize().width, bounds().width())) computeLayout();
    layoutVisible();
}

void TableView::didChangeOffset() {
    if (loaded_) layoutVisible();
}

void TableView::didMoveToWindow() {
    ScrollView::didMoveToWindow();
    // The gesture is created on the first move into a window and kept, so returning to a window
    // does not add a second one.
    if (!swipe_ && window()) {
        auto sw = std::make_shared<SwipeGesture>();
        sw->direction = SwipeDirectionLeft;
        TableView* self = this;
        sw->addAction([self](GestureRecognizer&) { self->onSwipe(); });
        swipe_ = sw;
        addGestureRecognizer(sw);
    }
}

void TableView::draw(GraphicsContext&, const Rect&) {}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return 0;
    return int(sections_[size_t(section)].rowTops.size());
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& ip) const {
    if (ip.section < 0 || size_t(ip.section) >= sections_.size()) return {};
    auto& s = sections_[size_t(ip.section)];
    if (ip.row < 0 || size_t(ip.row) >= s.rowTops.size()) return {};
    return {0, s.rowTops[size_t(ip.row)], bounds().width(), s.rowHeights[size_t(ip.row)]};
}

Rect TableView::rectForSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return {};
    auto& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.bottom - s.top};
}

Rect TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return {};
    auto& s = sections_[size_t(section)];
    return {0, s.top, bounds().width(), s.headerHeight};
}

// Ignores x. A row includes its top edge but not its bottom one: with tops 22 and 66, y = 66 is
// row 1. Points on a section header or footer give no row.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    for (size_t si = 0; si < sections_.size(); ++si) {
        auto& s = sections_[si];
        if (p.y < s.top || p.y >= s.bottom) continue;
        for (size_t r = 0; r < s.rowTops.size(); ++r)
            if (p.y >= s.rowTops[r] && p.y < s.rowTops[r] + s.rowHeights[r])
                return IndexPath{int(si), int(r)};
    }
    return std::nullopt;
}

// Compares pointers among the cells on screen. tapped relies on this to get the row's current
// index, since a cell can move to another index without being set up again.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (auto& [ip, c] : visible_)
        if (c.get() == cell) return ip;
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& ip) const {
    auto it = visible_.find(ip);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (auto& [ip, c] : visible_) out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (auto& [ip, c] : visible_) out.push_back(ip);
    return out;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const {
    if (section < 0 || size_t(section) >= sections_.size()) return nullptr;
    return sections_[size_t(section)].headerView;
}

// Does not call the delegate's select or deselect methods; only taps do. A row off screen is just
// remembered, and its cell is marked when layoutVisible creates it. A null index clears the
// selection.
void TableView::selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated,
                                     TableViewScrollPosition position) {
    if (selected_) {
        if (auto c = cellForRowAtIndexPath(*selected_)) c->setSelected(false);
    }
    selected_ = ip;
    if (!ip) return;
    if (auto c = cellForRowAtIndexPath(*ip)) c->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*ip, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& ip, bool animated) {
    if (auto c = cellForRowAtIndexPath(ip)) c->setSelected(false, animated);
    if (selected_ == ip) selected_.reset();
}

void TableView::scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position,
                                       bool animated) {
    // Row positions exist only after a load, so a call before the first layout forces one.
    if (!loaded_) reloadData();
    Rect r = rectForRowAtIndexPath(ip);
    if (r.isEmpty() && numberOfRowsInSection(ip.section) == 0) return;
    Rect b = bounds();
    double y = b.y();
    switch (position) {
        case TableViewScrollPosition::Top:
            y = r.y() - contentInset().top;
            break;
        case TableViewScrollPosition::Middle:
            y = r.midY() - b.height() / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = r.maxY() - b.height() + contentInset().bottom;
            break;
        case TableViewScrollPosition::None:
            // Moves as little as possible, and not at all if the row is fully visible. With a
            // height of 400 and an offset of 100, a row from 480 to 524 gives 524 - 400 = 124.
            if (r.y() < b.y())
                y = r.y();
            else if (r.maxY() > b.maxY())
                y = r.maxY() - b.height();
            break;
    }
    setContentOffset(clampedOffset({b.x(), y}), animated);
}

void TableView::setEditing(bool e, bool) {
    editing_ = e;
    // Tests swiped_ and not the old editing_, because a swipe shows the button without turning
    // editing on. If the cell has left the screen, enqueue has already hidden its button.
    if (!e && swiped_) {
        if (auto c = cellForRowAtIndexPath(*swiped_)) c->hideDeleteButton();
        swiped_.reset();
    }
}

void TableView::tapped(TableViewCell& cell) {
    auto keep = selfAs<TableView>();
    // While a delete button shows, a tap on a cell only closes it and selects nothing.
    if (swiped_) {
        setEditing(false);
        return;
    }
    if (!allowsSelection) return;
    auto ip = indexPathForCell(&cell);
    if (!ip) return;
    auto dl = delegate_.lock();
    // Tapping the row that is already selected skips the deselect step but still reports a
    // selection.
    if (selected_ && *selected_ != *ip) {
        auto old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (dl) dl->didDeselectRowAtIndexPath(*this, old);
    }
    // Stored before the delegate is called, so that the delegate can deselect the row from inside
    // didSelectRowAtIndexPath.
    selected_ = ip;
    cell.setSelected(true);
    if (dl) dl->didSelectRowAtIndexPath(*this, *ip);
}

void TableView::onSwipe() {
    auto ds = dataSource_.lock();
    if (!ds || swipe_->state() != GestureState::Ended) return;
    Point p = swipe_->locationInView(this);
    auto ip = indexPathForRowAtPoint(p);
    if (!ip || !ds->canEditRowAtIndexPath(*this, *ip)) return;
    auto dl = delegate_.lock();
    if (dl && dl->editingStyleForRowAtIndexPath(*this, *ip) != TableViewCellEditingStyle::Delete)
        return;
    auto cell = cellForRowAtIndexPath(*ip);
    if (!cell) return;
    // Closes the button of a row swiped earlier before swiped_ is overwritten, as only one row is
    // tracked.
    setEditing(false);
    std::string title =
        dl ? dl->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, *ip) : "删除";
    swiped_ = ip;
    // The table holds the cell and the cell is given this callback, so a strong pointer here could
    // keep the table alive in a cycle.
    std::weak_ptr<TableView> weak = selfAs<TableView>();
    IndexPath row = *ip;
    cell->showDeleteButton(title, [weak, row] {
        auto t = weak.lock();
        if (!t) return;
        // Must come before the commit: it clears swiped_, and with swiped_ set a
        // deleteRowsAtIndexPaths call from the data source would reload the whole table instead of
        // removing one row.
        t->setEditing(false);
        if (auto d = t->dataSource_.lock())
            d->commitEditingStyle(*t, TableViewCellEditingStyle::Delete, row);
    });
}

}  // namespace platform
