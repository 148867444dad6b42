/*
 * Loads scoops a page at a time and serves them to the table as rows. sentRequest and
 * sentMoreRequest choose the page number and hand it to load, whose reply arrives in handleReply;
 * that updates data and isMore and then reloads the table. The row callbacks read data back
 * through rowAt, so an index without a row becomes a null row.
 */
#include "quotes/MengLiaoTable.h"

#include "core/net/PageRequests.h"
#include "core/ui/ViewGeometry.h"
#include "platform/ui/NavigationController.h"
#include "quotes/DetailNewsViewController.h"
#include "quotes/MengliaoCell.h"

using namespace platform;

namespace {

std::string scoopValueText(const Dict& d, const char* key) {
    if (!d) return {};
    const Value& v = d->objectForKey(key);
    // Numbers count as text too, so an id sent as 5001 or "5001" reads the same; other kinds of
    // value give empty text.
    return v.isString() || v.isNumber() ? v.description() : std::string();
}

}  // namespace

MengLiaoTable::MengLiaoTable(const Rect& frame) : BaseTableView(frame) {}

std::weak_ptr<MengLiaoTable> MengLiaoTable::weakSelf() {
    return std::dynamic_pointer_cast<MengLiaoTable>(sharedView());
}

void MengLiaoTable::sentRequest() {
    pages = 1;
    load(1);
}

void MengLiaoTable::sentMoreRequest() {
    ++pages;
    load(pages);
}

void MengLiaoTable::load(int page) {
    setBackgroundColor(Color::rgb(235, 240, 245));
    separatorStyle = TableViewCellSeparatorStyle::None;
    auto params = Dictionary::make({{"PageIndex", page}, {"PageSize", std::to_string(kPageSize)}});
    auto weak = weakSelf();
    // The callbacks hold the list weakly: a reply that comes after the list is gone is dropped.
    pageRequests_.send(
        params, "160604", page,
        [weak](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p);
        },
        [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

void MengLiaoTable::handleReply(const Value& reply, int page) {
    List rows = reply["Data"]["list"].asList();
    // Page 1 starts a new array, so a refresh replaces the rows, even with none if the reply has
    // no list; later pages append.
    if (page == 1 || !data) data = Array::make();
    if (rows)
        for (const auto& row : *rows) data->addObject(row);
    // A full page hints at another: 20 rows set isMore, 19 or a missing list clear it.
    isMore = rows && rows->count() > 19;
    reloadData();
    doneLoadingTableViewData();
}

Dict MengLiaoTable::rowAt(int index) const {
    if (!data || index < 0 || size_t(index) >= data->count()) return nullptr;
    return data->objectAtIndex(size_t(index)).asDict();
}

int MengLiaoTable::numberOfRowsInSection(TableView&, int) {
    return data ? int(data->count()) : 0;
}

double MengLiaoTable::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    Dict row = rowAt(ip.row);
    // Must measure the same two texts that the cell lays out, or the card and its row differ in
    // height.
    return MengliaoCell::rowHeight(scoopValueText(row, "Title"),
                                   scoopValueText(row, "Description"));
}

std::shared_ptr<TableViewCell> MengLiaoTable::cellForRowAtIndexPath(TableView& t,
                                                                    const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<MengliaoCell>(
        t.dequeueReusableCell(MengliaoCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<MengliaoCell>();
    cell->setDict(rowAt(ip.row));
    return cell;
}

void MengLiaoTable::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, false);
    Dict row = rowAt(ip.row);
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    // The row is already deselected here, so a tap that cannot open anything leaves no highlight.
    if (!row || !nav) return;
    auto detail = std::make_shared<DetailNewsViewController>();
    detail->detailId = scoopValueText(row, "MengLiao_id");
    nav->pushViewController(detail, true);
}
