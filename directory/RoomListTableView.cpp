/*
 * Loads lists of live rooms page by page, shows them three tiles to a row and passes a tapped
 * tile's room on to RoomEntry. A first load or a pull-up sets pages, then requestFor turns
 * typeList and the filter fields into a service code and parameters, so those fields must be set
 * before the load starts. The answer ends in handleReply or handleFailure, which keep data, pages
 * and isMore in step and finish the refresh. The cells are built from data, and a tile's tag leads
 * back to its position there.
 */
#include "directory/RoomListTableView.h"

#include "core/net/PageRequests.h"
#include "core/ui/Pages.h"
#include "core/ui/RoomScreen.h"
#include "core/ui/ViewGeometry.h"
#include "core/ui/WDAlert.h"
#include "directory/PlayNewCell.h"
#include "directory/RoomEntry.h"
#include "directory/RoomPasswordPanel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace {

// Seconds between a reply and the reload of the table, used by finishLater.
constexpr double kDeferredReload = 0.5;
constexpr double kToastSeconds = 2;

}  // namespace

// An empty string under "UserId" counts as missing and falls through to "TempUserId". A stored
// number is returned as its text.
std::string RoomListTableView::ownerId() {
    auto& d = UserDefaults::standardUserDefaults();
    for (const char* key : {"UserId", "TempUserId"}) {
        Value v = d.objectForKey(key);
        if (v.isString() && !v.string().empty()) return v.string();
        if (v.isNumber()) return v.description();
    }
    return {};
}

RoomListTableView::RoomListTableView(const Rect& frame) : BaseTableView(frame) {
    searchKey = "";
    const Size screen = Screen::main().size();
    placeHolder_ = std::make_shared<DazImageMessage>(Rect{0, 0, screen.width, screen.height - 152});
    placeHolder_->setBackgroundColor(Color::clear());
    placeHolder_->label().setText("没有搜索到结果喔~");
    placeHolder_->setHidden(true);
    // reloadData brings this view in front of the rows, so it must let touches through to the
    // list.
    placeHolder_->setUserInteractionEnabled(false);
    addSubview(placeHolder_);
    separatorStyle = TableViewCellSeparatorStyle::None;
    selectIndexpath = -1;
    flag = 2;
}

// Requests and delayed work hold the list through this weak pointer, so an answer that comes after
// the list is gone does nothing.
std::weak_ptr<RoomListTableView> RoomListTableView::weakSelf() {
    return std::dynamic_pointer_cast<RoomListTableView>(sharedView());
}

// Counting the load lets reloadData show the "no results" view; before the first load an empty
// list says nothing. With an anaId the list is fetched whole and typeList plays no part in the
// request.
void RoomListTableView::sentRequest() {
    ++loadCount;
    pages = 1;
    if (!anaId.empty()) {
        getAnaRoom();
    } else {
        getDataWithKey(searchKey);
    }
}

void RoomListTableView::sentMoreRequest() {
    // Advanced before the request goes out; handleReply and handleFailure step it back when the
    // page does not arrive.
    ++pages;
    getDataWithKey(searchKey);
}

std::string RoomListTableView::requestFor(const std::string& key, Dict& params) const {
    params = Dictionary::make();
    params->setObject(pages, "PageIndex");
    const std::string owner = ownerId();
    auto addOwner = [&] {
        if (!owner.empty()) params->setObject(owner, "OwnerId");
    };
    switch (typeList) {
        case 2:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            // The recommended list is no category of its own: it leaves out both "CategoryId" and
            // "status".
            if (marketId != kRecommended) params->setObject(marketId, "CategoryId");
            params->setObject(flag, "flag");
            if (marketId != kRecommended) params->setObject(isPlaying, "status");
            return "51521";
        // The search ignores marketId, flag and isPlaying and sends fixed values. Its page size
        // goes out as a number, where the other lists send text.
        case 7:
            params->setObject(key, "KeyQuery");
            params->setObject(kPageSize, "PageSize");
            params->setObject(0, "CategoryId");
            params->setObject(1, "flag");
            params->setObject(1, "status");
            return "51521";
        case 1:
            // Only flags 2 and 3 have a request here. Another flag gives the empty code, and
            // getDataWithKey then ends the refresh without asking.
            if (flag != 2 && flag != 3) return {};
            // Large enough to bring the whole list in one page, which is why handleReply offers no
            // further page for this type.
            params->setObject("2000000", "PageSize");
            params->setObject(key, "KeyQuery");
            addOwner();
            return flag == 2 ? "50517" : "50526";
        case 0:
            params->setObject("30", "PageSize");
            // The key is "Flag" with a capital here, unlike "flag" in the 51521 requests.
            params->setObject(flag, "Flag");
            addOwner();
            return "50523";
        case 5:
            params->setObject("10", "PageSize");
            addOwner();
            return "50526";
        case 3:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            params->setObject(marketId, "MarketId");
            return "50521";
        case 4:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            return "50515";
        case 6:
            params->setObject("30", "PageSize");
            params->setObject(key, "KeyQuery");
            params->setObject(anaId, "AnalystsId");
            return "131190";
        default:
            return {};
    }
}

void RoomListTableView::getDataWithKey(const std::string& key) {
    Dict params;
    const std::string code = requestFor(key, params);
    // Copied now because pages may change before the answer comes; the handlers compare the two.
    const int page = pages;
    if (code.empty()) {
        // Nothing to ask for: end the refresh the first layout started.
        pageRequests_.skip(page);
        handleFailure(page);
        return;
    }
    load(params, code, page, false);
}

void RoomListTableView::getAnaRoom() {
    auto params = Dictionary::make({{"PageIndex", pages},
                                    {"PageSize", "2000000"},
                                    {"KeyQuery", ""},
                                    {"Category", "1,2,3"},
                                    {"AnalystsId", anaId}});
    // Passing page 1 makes the reply replace the rows, and true lets it through without the check
    // of "Code" and without offering more.
    load(params, "131190", 1, true);
}

void RoomListTableView::load(const Dict& params, const std::string& code, int page, bool anaRooms) {
    auto weak = weakSelf();
    pageRequests_.send(
        params, code, page,
        [weak, anaRooms](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p, anaRooms);
        },
        [weak, page] {
            // The failure callback gets no page number, so the page is captured here.
            if (auto self = weak.lock()) self->handleFailure(page);
        });
}

// A refused reply leaves data untouched, so the rows on screen stay. An accepted one replaces them
// for page 1 and appends for later pages.
void RoomListTableView::handleReply(const Value& reply, int page, bool anaRooms) {
    const bool failed = !anaRooms && checksReplyCode() && reply["Code"].intValue() != 0;
    if (failed) {
        WDAlert::showAlertWithMessage(reply["Des"].string(), kToastSeconds);
        // The page is asked for again by the next pull-up, not skipped.
        if (page > 1 && pages == page) pages = page - 1;
    } else {
        if (!data) data = Array::make();
        if (page == 1) data->removeAllObjects();
        if (List rows = reply["Data"].asList()) {
            for (const auto& row : *rows) data->addObject(row);
        }
        const size_t got = reply["Data"].count();
        // A full page suggests that another follows. With exactly 60 rooms pages 1 and 2 both
        // offer more, and the empty page 3 ends it.
        isMore = !anaRooms && got == size_t(kPageSize) && typeList != 1 && typeList != 5;
    }
    finishLater();
}

void RoomListTableView::handleFailure(int page) {
    // The comparison with pages protects a newer load: if sentRequest has already gone back to
    // page 1, a late failure of page 3 changes nothing.
    if (page > 1 && pages == page) pages = page - 1;
    // A failed load ends the pull-down refresh and the footer's loading state at once, so
    // the user can pull again.
    reloadData();
    doneLoadingTableViewData();
}

void RoomListTableView::finishLater() {
    auto weak = weakSelf();
    RunLoop::main().schedule(secondsF(kDeferredReload), [weak] {
        auto self = weak.lock();
        // When another request began during the delay, that request's own end reloads the table
        // and stops the refresh.
        if (!self || self->isLoading()) return;
        self->reloadData();
        self->doneLoadingTableViewData();
    });
}

void RoomListTableView::reloadData() {
    BaseTableView::reloadData();
    if (placeHolder_) {
        const bool empty = !data || data->count() == 0;
        placeHolder_->setHidden(!(empty && loadCount >= 1 && typeList != 0));
        bringSubviewToFront(placeHolder_.get());
    }
}

int RoomListTableView::numberOfRowsInSection(TableView&, int) {
    const size_t n = data ? data->count() : 0;
    // Rounds up: 8 rooms give (8 + 2) / 3 = 3 rows, 3 rooms give 1 and none gives 0.
    return int((n + 2) / 3);
}

std::shared_ptr<TableViewCell> RoomListTableView::cellForRowAtIndexPath(TableView& t,
                                                                        const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<PlayNewCell>(t.dequeueReusableCell("cellID"));
    if (!cell) cell = std::make_shared<PlayNewCell>(TableViewCellStyle::Default, "cellID");
    cell->selectionStyle = TableViewCellSelectionStyle::None;
    const size_t count = data ? data->count() : 0;
    const size_t first = size_t(ip.row) * 3;
    // The cell may be a reused one, so its rows, tile visibility and tap actions are all set
    // afresh. For 8 rooms, row 2 starts at position 6, shows 6 and 7 and hides its third tile.
    cell->dictArray = Array::make();
    auto weak = weakSelf();
    const bool ranks = ranksRows();
    for (size_t i = 0; i < 3; ++i) {
        auto& tile = cell->assetArray[i];
        const size_t pos = first + i;
        if (pos >= count) {
            tile->setHidden(true);
            tile->tapAction = nullptr;
            continue;
        }
        cell->dictArray->addObject(data->objectAtIndex(pos));
        tile->setHidden(false);
        // The position travels in the tag: the first tile of row 1 gets 1349 + 3 = 1352, and
        // TapIntoRoom subtracts the base again.
        tile->setTag(kTileTagBase + int(pos));
        tile->tapAction = [weak](AssetCell& tapped) {
            if (auto self = weak.lock()) self->TapIntoRoom(tapped);
        };
        if (ranks && ip.row == 0) {
            tile->sortImage->setBackgroundImage("top_corner" + std::to_string(i + 1));
            tile->topNum->setText(std::to_string(i + 1));
            tile->topNum->setTextColor(Color::white());
        }
    }
    cell->flag = flag;
    cell->isSort = ranks;
    cell->isTop = ranks && ip.row == 0;
    cell->setNeedsLayout();
    // Laid out only after the flags above are set, so that this pass already sees them.
    cell->layoutIfNeeded();
    return cell;
}

double RoomListTableView::heightForRowAtIndexPath(TableView&, const IndexPath&) {
    return PlayNewCell::tileWidth() + 55;
}

// Rooms open from the tiles, not from the row, so a selected row is merely deselected.
void RoomListTableView::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, false);
}

void RoomListTableView::TapIntoRoom(AssetCell& tile) {
    const int pos = tile.tag() - kTileTagBase;
    // A tile can still carry a position from before data shrank; such a tap is dropped.
    if (!data || pos < 0 || size_t(pos) >= data->count()) return;
    Dict row = data->objectAtIndex(size_t(pos)).asDict();
    if (!row) return;
    if (row->intForKey("isOpenPassword") != 0) {
        askPassword(row);
    } else {
        openRoom(row);
    }
}

void RoomListTableView::askPassword(const Dict& row) {
    RoomEntry::enter(*this, row);
}

void RoomListTableView::openRoom(const Dict& row) {
    RoomEntry::open(*this, row);
}
