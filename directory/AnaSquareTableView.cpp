/*
 * Loads one list of analysts page by page and lays it out as rows of three tiles. tableStatus
 * picks the request category and the page counter; a reload sets that counter to 1, a pull-up
 * advances it, and both go through load(). The reply fills data and decides isMore, while a
 * failure takes the counter back. Cells are built from data, and a tile's tag carries its position
 * there, which is how a tap finds the analyst to open.
 */
#include "directory/AnaSquareTableView.h"

#include "core/net/CommonObject.h"
#include "core/net/PageRequests.h"
#include "core/ui/ViewGeometry.h"
#include "directory/PersonDeatilViewController.h"
#include "directory/PlayNewCell.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

AnaSquareTableView::AnaSquareTableView(const Rect& frame) : BaseTableView(frame) {
    separatorStyle = TableViewCellSeparatorStyle::None;
}

std::weak_ptr<AnaSquareTableView> AnaSquareTableView::weakSelf() {
    return std::dynamic_pointer_cast<AnaSquareTableView>(sharedView());
}

// Status 1 maps to "2", status 2 to "3", and any other value to "1", the full list.
std::string AnaSquareTableView::category() const {
    return tableStatus == 1 ? "2" : (tableStatus == 2 ? "3" : "1");
}

// Returns a reference so that callers change the counter itself. The cases must split as in
// category(), or a list would count its pages on another list's counter.
int& AnaSquareTableView::pageCounter() {
    return tableStatus == 1 ? zuijiaPages : (tableStatus == 2 ? zuihuoyuePages : guangchangPages);
}

void AnaSquareTableView::sentRequest() {
    CommonObject::sharedInstance()->reloadLike();
    pageCounter() = 1;
    load(1);
}

// The counter moves before the reply is known; handleFailure() undoes the step.
void AnaSquareTableView::sentMoreRequest() {
    load(++pageCounter());
}

void AnaSquareTableView::load(int page) {
    auto params = Dictionary::make({{"Categroy", category()}, {"PageIndex", std::to_string(page)}});
    // Sent with later pages too, so that page 2 continues the same search instead of the
    // unfiltered list.
    if (tableStatus == 3) params->setObject(searchText, "KeyQuery");
    // The callbacks hold the list weakly: a reply that arrives after the list is gone is dropped.
    auto weak = weakSelf();
    pageRequests_.send(
        params, "190390", page,
        [weak](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p);
        },
        [weak, page] {
            if (auto self = weak.lock()) self->handleFailure(page);
        });
}

void AnaSquareTableView::handleReply(const Value& reply, int page) {
    List rows = reply["Data"].asList();
    // Page 1 replaces the rows, later pages append. A first page without "Data" therefore leaves
    // an empty list.
    if (page == 1 || !data) data = Array::make();
    if (rows) {
        for (const auto& row : *rows) data->addObject(row);
    }
    // A full page of ten suggests another one; nine rows, or no "Data" at all, end the paging.
    isMore = rows && rows->count() >= size_t(kPageSize);
    reloadData();
    doneLoadingTableViewData();
}

// When page 3 fails with the counter at 3, it goes back to 2 and the next pull-up asks for 3. If a
// reload has since set the counter to 1, it stays there.
void AnaSquareTableView::handleFailure(int page) {
    // The page is asked for again by the next pull-up, not skipped.
    if (page > 1 && pageCounter() == page) pageCounter() = page - 1;
    reloadData();
    doneLoadingTableViewData();
}

int AnaSquareTableView::numberOfRowsInSection(TableView&, int) {
    const size_t n = data ? data->count() : 0;
    // Rounds up to whole rows: 9 analysts take 3 rows, 10 take 4.
    return int((n + 2) / 3);
}

std::shared_ptr<TableViewCell> AnaSquareTableView::cellForRowAtIndexPath(TableView& t,
                                                                         const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PlayNewCell>(t.dequeueReusableCell("cellID"));
    if (!cell) cell = std::make_shared<PlayNewCell>(TableViewCellStyle::Default, "cellID");
    cell->selectionStyle = TableViewCellSelectionStyle::None;
    cell->isAnaliyst = true;
    const size_t count = data ? data->count() : 0;
    // Row 3 starts at position 9, the tenth analyst.
    const size_t first = size_t(ip.row) * 3;
    cell->dictArray = Array::make();
    auto weak = weakSelf();
    for (size_t i = 0; i < 3; ++i) {
        auto& tile = cell->assetArray[i];
        tile->stateLabel->setHidden(true);
        tile->noticBtn->setHidden(true);
        tile->isHDLabel->setHidden(true);
        const size_t pos = first + i;
        // Past the end of the data the tile is hidden and loses its action, since a reused cell
        // may still hold one from another row.
        if (pos >= count) {
            tile->setHidden(true);
            tile->tapAction = nullptr;
            continue;
        }
        cell->dictArray->addObject(data->objectAtIndex(pos));
        tile->setHidden(false);
        // intoDetil() subtracts the same base to get the position back.
        tile->setTag(kTileTagBase + int(pos));
        tile->tapAction = [weak](AssetCell& tapped) {
            if (auto self = weak.lock()) self->intoDetil(tapped);
        };
        if (ip.row == 0) {
            tile->sortImage->setBackgroundImage("top_corner" + std::to_string(i + 1));
            tile->topNum->setText(std::to_string(i + 1));
            tile->topNum->setTextColor(Color::white());
        }
    }
    cell->isTop = ip.row == 0;
    cell->isSort = ip.row == 0;
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    return cell;
}

double AnaSquareTableView::heightForRowAtIndexPath(TableView&, const IndexPath&) {
    return PlayNewCell::tileWidth() + 55;
}

void AnaSquareTableView::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    // Every tile opens its own analyst; the row itself opens nothing.
    t.deselectRowAtIndexPath(ip, false);
}

void AnaSquareTableView::intoDetil(AssetCell& tile) {
    // The position is checked against the current data, because the list may have been reloaded
    // with fewer rows since the tile was filled.
    const int pos = tile.tag() - kTileTagBase;
    if (!data || pos < 0 || size_t(pos) >= data->count()) return;
    Dict row = data->objectAtIndex(size_t(pos)).asDict();
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    if (!row || !nav) return;
    auto person = std::make_shared<PersonDeatilViewController>();
    person->setPersonDict(row);
    person->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(person, true);
}
