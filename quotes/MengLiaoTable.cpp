#include "quotes/MengLiaoTable.h"

#include "core/net/RequestManage.h"
#include "core/util/ViewGeometry.h"
#include "platform/ui/NavigationController.h"
#include "quotes/DetailNewsViewController.h"
#include "quotes/MengliaoCell.h"

using namespace platform;

namespace {

std::string scoopValueText(const Dict& d, const char* key) {
    if (!d) return {};
    const Value& v = d->objectForKey(key);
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
    const uint64_t serial = ++serial_;
    if (page == 1) firstPageSerial_ = serial;
    auto weak = weakSelf();
    auto answered = std::make_shared<bool>(false);
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "160604",
        [weak, serial, page, answered](const Value& reply) {
            *answered = true;
            if (auto self = weak.lock()) self->handleReply(reply, serial, page);
        },
        nullptr,
        [weak, serial, answered] {
            if (*answered) return;
            if (auto self = weak.lock()) self->handleFailure(serial);
        });
}

void MengLiaoTable::handleReply(const Value& reply, uint64_t serial, int page) {
    // A page asked before the latest refresh belongs to the list it replaced.
    if (serial < firstPageSerial_) return;
    List rows = reply["Data"]["list"].asList();
    if (page == 1 || !data) data = Array::make();
    if (rows)
        for (const auto& row : *rows) data->addObject(row);
    isMore = rows && rows->count() > 19;
    reloadData();
    doneLoadingTableViewData();
}

void MengLiaoTable::handleFailure(uint64_t serial) {
    if (serial < firstPageSerial_) return;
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
    if (!row || !nav) return;
    auto detail = std::make_shared<DetailNewsViewController>();
    detail->detailId = scoopValueText(row, "MengLiao_id");
    nav->pushViewController(detail, true);
}
