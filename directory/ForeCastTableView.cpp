/*
 * Loads forecasts page by page with request 190360 and shows them as table rows. A refresh or a
 * pull-up sets `pages` and calls load(); its reply or failure then updates the row array, redraws
 * the table and ends the loading state. `status` and `anaForecast` are read at that moment, so
 * they have to be set before a request. Table callbacks and taps take their rows through rowAt(),
 * and a tap hands the row's dictionary to the page it pushes.
 */
#include "directory/ForeCastTableView.h"

#include <algorithm>

#include "core/net/PageRequests.h"
#include "core/ui/ViewGeometry.h"
#include "directory/ForCastDetailNewViewController.h"
#include "directory/ForecastTableCell.h"
#include "directory/ForecastText.h"
#include "directory/PersonDeatilViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RichTextLabel.h"
#include "platform/ui/Screen.h"

using namespace platform;

ForeCastTableView::ForeCastTableView(const Rect& frame) : BaseTableView(frame) {
    setBackgroundColor(Color::rgb(235, 240, 245));
    separatorStyle = TableViewCellSeparatorStyle::None;
    placeHolder_ = std::make_shared<DazImageMessage>(Rect{0, 0, frame.width(), frame.height()});
    placeHolder_->setBackgroundColor(Color::clear());
    placeHolder_->label().setText(kEmptyText);
    placeHolder_->setHidden(true);
    // The empty-list view covers the whole table, so it must let touches through or the list could
    // not be pulled down to try again.
    placeHolder_->setUserInteractionEnabled(false);
    addSubview(placeHolder_);
}

void ForeCastTableView::reloadData() {
    BaseTableView::reloadData();
    if (!placeHolder_) return;
    const bool empty = !data || data->count() == 0;
    // An empty list stays blank until a first page has ended; otherwise the text would flash while
    // the first request is still under way.
    placeHolder_->setHidden(!(empty && firstPageEnded_));
    bringSubviewToFront(placeHolder_.get());
}

// Request callbacks hold this weak pointer, so a reply that comes after the list is gone is
// dropped and does not keep the list alive.
std::weak_ptr<ForeCastTableView> ForeCastTableView::weakSelf() {
    return std::dynamic_pointer_cast<ForeCastTableView>(sharedView());
}

std::string ForeCastTableView::returnStringWithTime(const std::string& time,
                                                    const std::string& content) {
    return forecastMarkup(content, time);
}

void ForeCastTableView::sentRequest() {
    pages = 1;
    load(1);
}

void ForeCastTableView::sentMoreRequest() {
    // The page is counted before its reply: 1 becomes 2 here, and handleFailure() sets it back to
    // 1 so that the next pull-up asks for 2 again.
    ++pages;
    load(pages);
}

void ForeCastTableView::load(int page) {
    // Page and owner go out as texts but "OrganId" as a number. Status 0 sends owner "0", whatever
    // `anaForecast` holds.
    auto params = Dictionary::make({{"PageIndex", std::to_string(page)},
                                    {"OwnerId", status != 0 ? anaForecast : std::string("0")},
                                    {"OrganId", 0}});
    auto weak = weakSelf();
    pageRequests_.send(
        params, "190360", page,
        [weak](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p);
        },
        [weak, page] {
            if (auto self = weak.lock()) self->handleFailure(page);
        });
}

void ForeCastTableView::handleReply(const Value& reply, int page) {
    List rows = reply["Data"].asList();
    // Page 1 starts a new array, so a refresh replaces the rows, and a first reply without "Data"
    // leaves the list empty. Later pages are appended.
    if (page == 1 || !data) data = Array::make();
    if (page == 1) firstPageEnded_ = true;
    if (rows) {
        for (const auto& row : *rows) data->addObject(row);
    }
    // Ten rows promise more, nine do not. When the last page has exactly ten, one further request
    // comes back empty and ends the paging.
    isMore = rows && rows->count() >= size_t(kPageSize);
    reloadData();
    doneLoadingTableViewData();
}

void ForeCastTableView::handleFailure(int page) {
    // The page is asked for again by the next pull-up, not skipped.
    if (page > 1 && pages == page) pages = page - 1;
    if (page == 1) firstPageEnded_ = true;
    // The rows are kept; the redraw lets the empty text appear when a first page fails with
    // nothing to show.
    reloadData();
    doneLoadingTableViewData();
}

Dict ForeCastTableView::rowAt(int index) const {
    // The negative test comes before the cast to size_t, which would turn -1 into a huge number.
    // Callers must expect a null row.
    if (!data || index < 0 || size_t(index) >= data->count()) return nullptr;
    return data->objectAtIndex(size_t(index)).asDict();
}

int ForeCastTableView::numberOfRowsInSection(TableView&, int) {
    return data ? int(data->count()) : 0;
}

std::shared_ptr<TableViewCell> ForeCastTableView::cellForRowAtIndexPath(TableView& t,
                                                                        const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<ForecastTableCell>(
        t.dequeueReusableCell(ForecastTableCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ForecastTableCell>(TableViewCellStyle::Default,
                                                   ForecastTableCell::kReuseIdentifier);
    }
    Dict row = rowAt(ip.row);
    if (!row) return cell;
    cell->fill(*row);
    // The button carries its row number as tag. Cells are reused, so the action added for an
    // earlier row is removed first; otherwise one tap would open several pages.
    cell->userHeadButton->setTag(ip.row);
    cell->userHeadButton->removeTarget(this);
    ForeCastTableView* self = this;
    cell->userHeadButton->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->intoPersonDetail(c.tag()); }, this);
    return cell;
}

double ForeCastTableView::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    Dict row = rowAt(ip.row);
    const double w = Screen::main().size().width;
    RichTextLabel measure(Rect{10, 10, w - 20, 16});
    measure.setMarkup(
        ForecastTableCell::markupForContents(row ? row->stringForKey("Contents") : ""));
    // The extra 84 is the card's top offset of 5 plus the 79 that fill() adds to the text height:
    // a text 40 high gives a card of 119 and a row of 124.
    return measure.optimumSize().height + kRowExtra;
}

void ForeCastTableView::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, false);
    openDetail(ip.row);
}

void ForeCastTableView::openDetail(int index) {
    Dict row = rowAt(index);
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    // A list that is not inside a navigation controller, or a row that is gone by now, makes the
    // tap do nothing.
    if (!row || !nav) return;
    auto detail = std::make_shared<ForCastDetailNewViewController>();
    // The detail page gets the list's own dictionary, not a copy, so a change made to it there is
    // also in the list's row.
    detail->detailDict = row;
    detail->userHeadImage = row->stringForKey("HeadImg");
    detail->foreCastId = textOfValue(row->objectForKey("Id"));
    detail->setHidesBottomBarWhenPushed(true);
    nav->setNavigationBarHidden(false, false);
    nav->pushViewController(detail, true);
}

void ForeCastTableView::intoPersonDetail(int index) {
    Dict row = rowAt(index);
    auto vc = ViewAdditions::viewController(*this);
    auto nav = vc ? vc->navigationController() : nullptr;
    if (!row || !nav) return;
    auto person = std::make_shared<PersonDeatilViewController>();
    person->setPersonDict(row);
    person->setHidesBottomBarWhenPushed(true);
    person->setOwnerId(textOfValue(row->objectForKey("OwnerId")));
    nav->pushViewController(person, true);
}
