/*
 * Shows one day's events as a table and moves between days by the neighbours each reply names.
 * Each request goes through load, which sends curTime and a page number; handleReply then replaces
 * or extends the rows, stores the neighbouring days and reloads. Moving to another day copies a
 * stored neighbour into curTime and starts again at page 1.
 */
#include "quotes/FanaceCalendar.h"

#include "BuildSettings.h"
#include "core/net/PageRequests.h"
#include "platform/kits/SystemURLOpener.h"
#include "platform/render/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "quotes/CalenderTableViewCell.h"

using namespace platform;

// The empty-day panel must be built here, since reloadData uses noNews without a null check.
FanaceCalendar::FanaceCalendar(const Rect& frame) : BaseTableView(frame) {
    separatorStyle = TableViewCellSeparatorStyle::None;
    setBackgroundColor(Color::rgb(235, 240, 245));
    buildNoNews();
}

std::weak_ptr<FanaceCalendar> FanaceCalendar::weakSelf() {
    return std::dynamic_pointer_cast<FanaceCalendar>(sharedView());
}

void FanaceCalendar::buildNoNews() {
    const double W = Screen::main().size().width;
    noNews = std::make_shared<View>(bounds());
    noNews->setBackgroundColor(Color::rgb(235, 240, 245));
    auto label = std::make_shared<Label>(Rect{0, 20, W, 150});
    label->setText("当日没有\n重大财经消息\n\n\n去给朔衡一个好评吧");
    label->setTextColor(Color::lightGray());
    label->setTextAlignment(TextAlignment::Center);
    // Zero lines means no limit, which the text with its line breaks needs.
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::CharWrap);
    label->setFont(Font::boldSystem(20));
    noNews->addSubview(label);
    auto rate = std::make_shared<Button>(Rect{(W - 100) / 2, 170, 100, 40});
    rate->setBackgroundImage(Image::withColor(Color::rgb(252, 13, 27), Size{100, 40}));
    rate->setTitle("这就去评价");
    rate->setTitleColor(Color::white());
    rate->setCornerRadius(5);
    rate->setClipsToBounds(true);
    FanaceCalendar* self = this;
    rate->addAction(
        ControlEventTouchUpInside, [self](Control&) { self->gotoComment(); }, this);
    noNews->addSubview(rate);
}

void FanaceCalendar::gotoComment() {
    (void)SystemURLOpener::openURL(FL_APP_STORE_URL);
}

// curTime is left alone, so this reloads the day already chosen.
void FanaceCalendar::sentRequest() {
    pages = 1;
    load(1);
}

void FanaceCalendar::sentMoreRequest() {
    ++pages;
    load(pages);
}

// While lastTime is 0, as before the first reply, this asks for today.
void FanaceCalendar::lastNews() {
    curTime = lastTime;
    sentRequest();
}

void FanaceCalendar::nextNews() {
    curTime = nextTime;
    sentRequest();
}

void FanaceCalendar::load(int page) {
    auto params = Dictionary::make(
        {{"PageIndex", page}, {"PageSize", std::to_string(kPageSize)}, {"ChooseDay", curTime}});
    auto weak = weakSelf();
    // The page number travels with the request, so the reply is handled by the page it was sent
    // for and not by the current value of pages. A failure only ends the loading state and keeps
    // the rows.
    pageRequests_.send(
        params, "160602", page,
        [weak](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p);
        },
        [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

void FanaceCalendar::handleReply(const Value& reply, int page) {
    const Value& day = reply["Data"];
    List rows = day["list"].asList();
    // Page 1 starts a new list; later pages are appended. A page 1 reply without a list therefore
    // leaves an empty day.
    if (page == 1 || !data) data = Array::make();
    if (rows)
        for (const auto& row : *rows) data->addObject(row);
    lastTime = day["PreviousDay"].integerValue();
    nextTime = day["NextDay"].integerValue();
    // Only a full page of 20 offers another. A day of exactly 20 events offers a second page too,
    // and an empty reply to that ends the paging.
    isMore = rows && rows->count() > 19;
    reloadData();
    doneLoadingTableViewData();
}

// Null data counts as empty. The superview checks keep the panel from being added or removed
// twice, and its frame is set again on each showing to fit the current bounds.
void FanaceCalendar::reloadData() {
    BaseTableView::reloadData();
    const bool empty = !data || data->count() == 0;
    if (empty && !noNews->superview()) {
        noNews->setFrame(Rect{0, 0, bounds().size.width, bounds().size.height});
        addSubview(noNews);
    } else if (!empty && noNews->superview()) {
        noNews->removeFromSuperview();
    }
}

int FanaceCalendar::numberOfRowsInSection(TableView&, int) {
    return data ? int(data->count()) : 0;
}

// The height depends on the event text alone; a missing row is measured as empty text.
double FanaceCalendar::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    Dict row = data ? data->objectAtIndex(size_t(ip.row)).asDict() : nullptr;
    return CalenderTableViewCell::rowHeight(row ? row->objectForKey("Event").description() : "");
}

std::shared_ptr<TableViewCell> FanaceCalendar::cellForRowAtIndexPath(TableView& t,
                                                                     const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<CalenderTableViewCell>(
        t.dequeueReusableCell(CalenderTableViewCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<CalenderTableViewCell>();
    cell->setDict(data ? data->objectAtIndex(size_t(ip.row)).asDict() : nullptr);
    return cell;
}

// A tap opens nothing; it only clears the row's selection.
void FanaceCalendar::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, false);
}
