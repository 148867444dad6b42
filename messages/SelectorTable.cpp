/*
 * Loads people through one of two requests into the shared `data` array and draws one row for each
 * of its entries. A usable reply replaces the whole array and then reloads the table. Which
 * entries are chosen is not stored here: `isChosen` is asked whenever a row is drawn or tapped,
 * and `toggled` reports the change, so ticks outlast a replaced list.
 */
#include "messages/SelectorTable.h"

#include "core/net/RequestManage.h"
#include "messages/SearchCell.h"
#include "platform/foundation/UserDefaults.h"

namespace {

std::string pickerOwner() {
    return platform::UserDefaults::standardUserDefaults().stringForKey("UserId");
}

}  // namespace

SelectorTable::SelectorTable(const platform::Rect& frame) : BaseTableView(frame) {
    allowsSelection = true;
}

// An empty first value counts as missing, and a value that is not a string is turned into text.
// For example, "nickName" = "" with "NickName" = "Li" gives "Li". A null entry, or nothing under
// either key, gives an empty string.
std::string SelectorTable::field(const platform::Dict& entry, const char* first,
                                 const char* second) {
    if (!entry) return {};
    const platform::Value& a = entry->objectForKey(first);
    if (!a.isNil() && !a.description().empty()) return a.isString() ? a.string() : a.description();
    const platform::Value& b = entry->objectForKey(second);
    if (b.isNil()) return {};
    return b.isString() ? b.string() : b.description();
}

// Zero under "userId" counts as missing, so userId 0 with UId 34 gives 34. A null entry gives 0.
long long SelectorTable::entryId(const platform::Dict& entry) {
    if (!entry) return 0;
    const long long id = entry->objectForKey("userId").integerValue();
    return id != 0 ? id : entry->objectForKey("UId").integerValue();
}

void SelectorTable::sentRequest() {
    auto params = platform::Dictionary::make({{"PageSize", "2000000"},
                                              {"PageIndex", "1"},
                                              {"OwnerId", pickerOwner()},
                                              {"Query", query}});
    // The reply may arrive after the table is gone; the weak pointer lets the callback drop it
    // without keeping the table alive.
    std::weak_ptr<SelectorTable> weak = selfAs<SelectorTable>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "150060",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            // The pull-down header stops whatever came back (a user who follows nobody gets an
            // empty list); only a list with entries replaces the rows.
            me->doneLoadingTableViewData();
            // Here the reply itself is the list, while the search reads its list from "Data".
            auto list = reply.asList();
            if (!list || list->empty()) return;
            me->data = list;
            me->isMore = false;
            me->reloadData();
        },
        [weak](const platform::Status&) {
            if (auto me = weak.lock()) me->doneLoadingTableViewData();
        });
}

void SelectorTable::sentRequestSearch() {
    // An empty query means the followed list, which is how cancelling a search gets back to it.
    if (query.empty()) {
        sentRequest();
        return;
    }
    auto params = platform::Dictionary::make(
        {{"PageSize", "20"}, {"PageIndex", 1}, {"OwnerId", pickerOwner()}, {"KeyQuery", query}});
    std::weak_ptr<SelectorTable> weak = selfAs<SelectorTable>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "140410",
        [weak](const platform::Value& reply) {
            auto me = weak.lock();
            if (!me) return;
            me->doneLoadingTableViewData();
            auto list = reply["Data"].asList();
            // An empty list passes here, unlike in `sentRequest`, so a search that finds nobody
            // clears the rows.
            if (!list) return;
            // One page only: the first 20 results.
            auto page = platform::Array::make();
            for (size_t i = 0; i < list->count() && i < 20; ++i) page->addObject((*list)[i]);
            me->data = page;
            me->isMore = false;
            me->reloadData();
        },
        [weak](const platform::Status&) {
            if (auto me = weak.lock()) me->doneLoadingTableViewData();
        });
}

int SelectorTable::numberOfRowsInSection(platform::TableView&, int) {
    return data ? int(data->count()) : 0;
}

std::shared_ptr<platform::TableViewCell> SelectorTable::cellForRowAtIndexPath(
    platform::TableView& table, const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<SearchCell>(table.dequeueReusableCell(kReuse));
    if (!cell) cell = std::make_shared<SearchCell>(kReuse);
    // `data` needs no null check because `numberOfRowsInSection` reports no rows without it.
    const platform::Dict entry = (*data)[size_t(ip.row)].asDict();
    cell->show(field(entry, "nickName", "NickName"), field(entry, "location", "Area"),
               field(entry, "headImg", "HeadImg"));
    // `SearchCell` starts with the box hidden. Its touches are turned off so that a tap on it
    // selects the row and goes through `didSelectRowAtIndexPath`.
    cell->selectButton->setHidden(false);
    cell->selectButton->setUserInteractionEnabled(false);
    // Set on every draw, since a reused cell may still carry another entry's tick.
    cell->setTicked(isChosen && isChosen(entry));
    return cell;
}

void SelectorTable::didSelectRowAtIndexPath(platform::TableView& table,
                                            const platform::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, false);
    if (!data || ip.row < 0 || ip.row >= int(data->count())) return;
    auto cell = std::dynamic_pointer_cast<SearchCell>(table.cellForRowAtIndexPath(ip));
    const platform::Dict entry = (*data)[size_t(ip.row)].asDict();
    // The new state is the opposite of the owner's answer, not of what the cell shows. It has to
    // be worked out before `toggled` runs, because that call changes the answer.
    const bool ticked = !(isChosen && isChosen(entry));
    if (cell) cell->setTicked(ticked);
    if (toggled) toggled(entry, ticked);
}
