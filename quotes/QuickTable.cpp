/*
 * Keeps a paged list of news items and a cursor into it, and tells a delegate which text to show
 * or read. Replies and pushes both end up in `data`, from which the rows are drawn; `currentNum`
 * marks the gray row. Taps and the play methods go through moveTo, which hands the text to the
 * delegate. A push that comes during a reading shifts the cursor and sets `isNew`, which later
 * sends autoPlayNext back to the top. The delegate and the request callbacks are held weakly, so
 * each use checks that the object still exists.
 */
#include "quotes/QuickTable.h"

#include <algorithm>

#include "core/net/PageRequests.h"
#include "core/ui/WDAlert.h"
#include "core/util/FactoryFunction.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

using namespace platform;

namespace {

constexpr double kToastSeconds = 1.5;

// Measures with the same font size and side margins (10 points each) as the text label, so row
// height and label height agree. The height limit of 1e6 leaves the text in effect unbounded.
double quickTextHeight(const std::string& text) {
    const double w = Screen::main().size().width;
    return FactoryFunction::getSizeWithStrig(text, Size{w - 20, 1e6}, 14).height;
}

}  // namespace

QuickTable::QuickTable(const Rect& frame) : BaseTableView(frame) {}

std::weak_ptr<QuickTable> QuickTable::weakSelf() {
    return std::dynamic_pointer_cast<QuickTable>(sharedView());
}

// Numbers become text too, since "Time" may come as either. Anything else, a missing key included,
// gives "".
std::string QuickTable::itemText(const Value& item, const char* key) {
    const Value& v = item[key];
    return v.isString() || v.isNumber() ? v.description() : std::string();
}

std::string QuickTable::getContent(int index) const {
    if (!data || index < 0 || size_t(index) >= data->count()) return {};
    return itemText(data->objectAtIndex(size_t(index)), "Content");
}

void QuickTable::sentRequest() {
    isNew = false;
    pages = 1;
    load(1);
}

void QuickTable::sentMoreRequest() {
    ++pages;  // kept when the page fails: a failed page is not asked for again
    load(pages);
}

// The page number travels with the request into the reply handler, so a late reply is judged by
// its own page and not by the current value of `pages`.
void QuickTable::load(int page) {
    // The first page's index goes as text, later ones as numbers.
    auto params = Dictionary::make({{"PageIndex", page == 1 ? Value("1") : Value(page)},
                                    {"PageSize", std::to_string(kPageSize)}});
    auto weak = weakSelf();
    pageRequests_.send(
        params, "160601", page,
        [weak](const Value& reply, int p) {
            if (auto self = weak.lock()) self->handleReply(reply, p);
        },
        [weak] {
            if (auto self = weak.lock()) self->doneLoadingTableViewData();
        });
}

// Page 1 replaces the list, later pages append. A page 1 reply without a list therefore leaves it
// empty. The clamp then bounds the cursor: 25 with 20 items becomes 19, and with no items it
// becomes 0.
void QuickTable::handleReply(const Value& reply, int page) {
    List rows = reply["Data"]["list"].asList();
    if (page == 1 || !data) data = Array::make();
    if (rows)
        for (const auto& row : *rows) data->addObject(row);
    // The cursor stays where it was, but never past the end of the list.
    currentNum = std::clamp(currentNum, 0, std::max(0, int(data->count()) - 1));
    if (page == 1 && data->count() >= 2)
        if (auto d = quickDelegate.lock()) d->viewFirstText(getContent(currentNum));
    // A full page suggests there is more: 20 rows set isMore, 19 or a missing list clear it.
    isMore = rows && rows->count() >= size_t(kPageSize);
    reloadData();
    doneLoadingTableViewData();
}

bool QuickTable::speaking() {
    auto d = quickDelegate.lock();
    auto speech = d ? d->speechSynthesizer() : nullptr;
    return speech && speech->isSpeaking();
}

// Converts the push's lower-case keys to those of a reply's items, so rows and getContent treat
// both alike. A push may come before the first reply; it then starts the list, which page 1 later
// replaces.
void QuickTable::recvNews(const Notification& note) {
    const Value& push = note.object;
    if (!push.isDict()) return;
    auto item = Dictionary::make({{"Title", itemText(push, "title")},
                                  {"Content", itemText(push, "content")},
                                  {"Time", itemText(push, "issuetime")}});
    if (!data) data = Array::make();
    data->insertObject(Value(item), 0);
    reloadData();
    // Inserting at 0 moves every item down by one, so a reading at index 3 goes on at index 4.
    // When nothing is being read, the new text is only shown and the cursor keeps its index.
    if (speaking()) {
        ++currentNum;  // the cursor stays on the item being read
    } else if (auto d = quickDelegate.lock()) {
        d->viewFirstText(getContent(0));
    }
    isNew = true;
}

// The index is not checked here; callers pass one inside the list. The cursor is set before the
// reload because the cells take their colour from it.
void QuickTable::moveTo(int index) {
    currentNum = index;
    if (auto d = quickDelegate.lock()) d->viewContentLabel(getContent(index));
    reloadData();
}

void QuickTable::stopAtEnd(const char* toast) {
    NotificationCenter::defaultCenter().postNotificationName(Notifications::STOPSPEAK);
    WDAlert::showAlertWithMessage(toast, kToastSeconds);
}

void QuickTable::playLast() {
    const int count = data ? int(data->count()) : 0;
    if (currentNum > 0 && count > 0)
        moveTo(std::min(currentNum - 1, count - 1));
    else
        stopAtEnd("已经播放到第一条了...");
}

// With an empty list count - 1 is -1, so the test fails and the end is announced.
void QuickTable::playNext() {
    const int count = data ? int(data->count()) : 0;
    if (currentNum + 1 <= count - 1)
        moveTo(currentNum + 1);
    else
        stopAtEnd("已经播放到最后一条了...");
}

// Differs from playNext in heeding isNew: with the cursor at 5 and the flag set, it goes to 0 and
// clears the flag, so the following call goes on to 1.
void QuickTable::autoPlayNext() {
    const int count = data ? int(data->count()) : 0;
    if (currentNum + 1 > count - 1) return stopAtEnd("已经播放到最后一条了...");
    if (isNew) {
        isNew = false;
        moveTo(0);
    } else {
        moveTo(currentNum + 1);
    }
}

int QuickTable::numberOfRowsInSection(TableView&, int) {
    return data ? int(data->count()) : 0;
}

// 35 is 10 above the text, 5 extra in the text label and 20 for the time label; it must match the
// frames set in cellForRowAtIndexPath.
double QuickTable::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
    return quickTextHeight(getContent(ip.row)) + 35;
}

// Only what the load-more footer does not already cover is added: a clearance of 60 over a footer
// of 44 gives 16, and a taller footer gives 0.
double QuickTable::heightForFooterInSection(TableView&, int) {
    const double footer = tableFooterView() ? tableFooterView()->frame().height() : 0;
    return std::max(0.0, bottomClearance_ - footer);
}

std::shared_ptr<TableViewCell> QuickTable::cellForRowAtIndexPath(TableView& t,
                                                                 const IndexPath& ip) {
    const double w = Screen::main().size().width;
    auto cell = t.dequeueReusableCell(kReuseIdentifier);
    // Labels are created once per cell and found again by tag, so a reused cell gets no second
    // pair.
    if (!cell) {
        cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kReuseIdentifier);
        auto text = std::make_shared<Label>(Rect{10, 10, w - 20, 20});
        text->setTag(kTextTag);
        text->setFont(Font::system(14));
        text->setNumberOfLines(0);
        text->setLineBreakMode(LineBreakMode::CharWrap);
        cell->contentView().addSubview(text);
        auto time = std::make_shared<Label>(Rect{10, 30, w - 20, 20});
        time->setTag(kTimeTag);
        time->setFont(Font::system(13));
        time->setTextColor(Color::gray());
        time->setTextAlignment(TextAlignment::Right);
        time->setBackgroundColor(Color::clear());
        cell->contentView().addSubview(time);
    }
    const std::string content = getContent(ip.row);
    const double h = quickTextHeight(content);
    auto text = std::dynamic_pointer_cast<Label>(cell->contentView().viewWithTag(kTextTag));
    auto time = std::dynamic_pointer_cast<Label>(cell->contentView().viewWithTag(kTimeTag));
    if (text) {
        // Frames, texts and colour are set on every pass, because a reused cell still carries
        // those of its former row, gray included.
        text->setFrame(Rect{10, 10, w - 20, h + 5});
        text->setText(content);
        text->setTextColor(ip.row == currentNum ? Color::gray() : Color::black());
    }
    if (time) {
        time->setFrame(Rect{10, 10 + h + 5, w - 20, 20});
        const Value item = data ? data->objectAtIndex(size_t(ip.row)) : Value();
        time->setText(Utils::calcCreateTime(itemText(item, "Time")));
    }
    return cell;
}

void QuickTable::didSelectRowAtIndexPath(TableView& t, const IndexPath& ip) {
    t.deselectRowAtIndexPath(ip, false);
    moveTo(ip.row);
}
