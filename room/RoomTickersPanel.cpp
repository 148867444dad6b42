/*
 * Builds the two strips in the room's view, fills them from quote lists and news, and moves each
 * with a chain of one-shot run-loop calls in which every step schedules the next. Quote labels are
 * not stored: the set-up tags them and the quote handler finds them by the same tag sums, so both
 * places must change together. News from the request and from pushes meets in one bounded list,
 * from which the line's text is rebuilt each time. A flag per strip lets the first data start its
 * chain and keeps later data from starting a second one.
 */
#include "room/RoomTickersPanel.h"

#include <cmath>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/util/FactoryFunction.h"
#include "core/util/NullTolerance.h"
#include "core/util/Utils.h"
#include "market/data/DecimalText.h"
#include "market/data/LiveTradeDataHelper.h"
#include "platform/render/Color.h"
#include "platform/render/Font.h"
#include "platform/ui/ScrollView.h"

using namespace platform;

namespace {

// The ticker's instruments by row and column.
constexpr const char* kTickerCodes[3][3] = {
    {"PMUDI", "IXNECLA0", "PMGT"}, {"GSL93S", "PMAU", "PMAG"}, {"DSL0S", "ZAUCNY", "ZAGCNY"}};

// Serves as cell height, visible height and roll step at once, so exactly one row shows at rest.
constexpr double kTickerRowHeight = 30;

std::shared_ptr<Label> tickerLabel(const Rect& frame, const Font& font, const Color& colour,
                                   int tag) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(TextAlignment::Center);
    // A cell is only a ninth of the room's width, about 63 points in a room 568 wide, so long
    // names and prices have to shrink.
    label->setAdjustsFontSizeToFitWidth(true);
    label->setFont(font);
    label->setTextColor(colour);
    label->setTag(tag);
    return label;
}

// Three codes have fixed names that win over the record's own, so "美原油连续" under IXNECLA0 shows as
// "美原油".
std::string tickerName(const std::string& code, const Dictionary& record) {
    if (code == "IXNECLA0") return "美原油";
    if (code == "ZAUCNY") return "纸黄金";
    if (code == "ZAGCNY") return "纸白银";
    return record.stringForKey("kindname");
}

// The room's own instrument: the first code of "LiveItems" when the watch mode may be used.
std::string roomInstrument(const Dictionary& row) {
    // Both callers read an empty result as no instrument of its own.
    if (row.intForKey("StareIsOpen") != 1) return {};
    const std::string items = row.stringForKey("LiveItems");
    // "PMAG,PMAU" gives "PMAG"; without a comma find returns npos and the whole text is taken.
    return items.substr(0, items.find(','));
}

}  // namespace

RoomTickersPanel::RoomTickersPanel(const RoomContext& room) : room_(room) {}

RoomTickersPanel::~RoomTickersPanel() {
    stopTickers();
}

std::string RoomTickersPanel::tickerChange(double last, double close) {
    // Without a previous close there is no change to show.
    if (close == 0 || !std::isfinite(last) || !std::isfinite(close)) return "--";
    // 60 against 50 gives 10 / 50 * 100, shown as "20.00%"; 240 against 250 gives "-4.00%".
    return DecimalText::format("%.2f%%", (last - close) / close * 100);
}

// --- The instrument ticker ---

void RoomTickersPanel::initZhishu() {
    zhishuTable_ = std::make_shared<ScrollView>(Rect{0, room_.S - 60, room_.L, kTickerRowHeight});
    zhishuTable_->setBackgroundColor(Color::black());
    zhishuTable_->showsHorizontalScrollIndicator = false;
    zhishuTable_->showsVerticalScrollIndicator = false;
    zhishuTable_->scrollEnabled = false;
    zhishuTable_->setContentSize({room_.L, 3 * kTickerRowHeight});
    const double column = room_.L / 3;
    const double cell = room_.L / 9;
    for (int row = 0; row < 3; ++row) {
        const double y = kTickerRowHeight * row;
        for (int col = 0; col < 3; ++col) {
            const double x = column * col;
            // Names take tags from 100, prices from 1000 and changes from 10000, each plus the
            // column: row 1, column 2 has 202, 2002 and 20002. The row counts from 1 here, which
            // keeps the three ranges apart and clear of zero.
            zhishuTable_->addSubview(tickerLabel({x, y, cell, kTickerRowHeight},
                                                 Font::boldSystem(15), Color::yellow(),
                                                 100 * (row + 1) + col));
            zhishuTable_->addSubview(tickerLabel({x + cell, y, cell, kTickerRowHeight},
                                                 Font::system(12), Color::white(),
                                                 1000 * (row + 1) + col));
            zhishuTable_->addSubview(tickerLabel({x + 2 * cell, y, cell, kTickerRowHeight},
                                                 Font::system(12), Color::white(),
                                                 10000 * (row + 1) + col));
        }
    }
    room_.view()->addSubview(zhishuTable_);

    helper_ = LiveTradeDataHelper::CreatLiveTradeDataHelper();
    helper_->clearKinds();
    std::string codes;
    for (const auto& row : kTickerCodes)
        for (const char* code : row) codes += (codes.empty() ? "" : ",") + std::string(code);
    // The room's instrument goes last even if the ticker already has it: "PMAG,PMAU" makes the
    // request end in "ZAGCNY,PMAG".
    const std::string own = roomInstrument(*room_.row);
    if (!own.empty()) codes += "," + own;
    helper_->setRequestString(codes);
    CommonObject::sharedInstance()->postData(helper_->requestPackageWithType(1));
}

void RoomTickersPanel::quoteListData(const Notification& n) {
    if (!helper_ || !zhishuTable_ || !n.object.isData()) return;
    // The parse result is not checked. A list that yields no records leaves the labels alone and
    // still starts the rolling below.
    helper_->clearKinds();
    (void)helper_->parsePackageWithData(n.object.data());
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const std::string code = kTickerCodes[row][col];
            const Dict record = helper_->fetchCurrentData(code);
            // A code missing from this list keeps the text and colour it had.
            if (!record) continue;
            auto name =
                std::dynamic_pointer_cast<Label>(zhishuTable_->viewWithTag(100 * (row + 1) + col));
            auto price =
                std::dynamic_pointer_cast<Label>(zhishuTable_->viewWithTag(1000 * (row + 1) + col));
            auto change = std::dynamic_pointer_cast<Label>(
                zhishuTable_->viewWithTag(10000 * (row + 1) + col));
            if (!name || !price || !change) continue;
            const double last = record->objectForKey("last").doubleValue();
            const double close = record->objectForKey("close").doubleValue();
            // Red for a rise, green for a fall. The colour compares the raw figures, so 5 against
            // a close of 0 is red although its change text is "--".
            const Color colour = last > close   ? Color::rgb(184, 25, 37)
                                 : last < close ? Color::rgb(50, 127, 20)
                                                : Color::lightGray();
            name->setText(tickerName(code, *record));
            change->setTextColor(colour);
            change->setText(tickerChange(last, close));
            price->setTextColor(colour);
            price->setText(DecimalText::fixed2(last));
        }
    }
    if (flag_ == 0) {
        flag_ = 1;
        scheduleTickerRoll();
    }
    const std::string own = roomInstrument(*room_.row);
    if (!own.empty() && watchQuote) {
        // A list without the room's instrument leaves the watch panel's header as it is.
        if (const Dict quote = helper_->fetchCurrentData(own)) watchQuote(quote);
    }
}

void RoomTickersPanel::scheduleTickerRoll() {
    std::weak_ptr<RoomTickersPanel> weak = handle_;
    tickerRollCall_ = RunLoop::main().schedule(seconds(5), [weak] {
        if (auto self = weak.lock()) self->scrollZhishu();
    });
}

void RoomTickersPanel::scrollZhishu() {
    if (!zhishuTable_) return;
    Point offset = zhishuTable_->contentOffset();
    // The offset goes 0, 30, 60; at 60 the sum 60 + 30 reaches the content height of 90, so it
    // jumps to -30 and the scroll below ends at 0.
    if (offset.y + kTickerRowHeight >= zhishuTable_->contentSize().height) {
        // After the last row the first slides in over an empty strip.
        offset.y = -kTickerRowHeight;
        zhishuTable_->setContentOffset(offset);
    }
    zhishuTable_->scrollTo({offset.x, offset.y + kTickerRowHeight}, 0.5);
    // The 5 s run from the start of the half-second slide, not from its end.
    scheduleTickerRoll();
}

// --- The news ticker ---

void RoomTickersPanel::initQuickNews() {
    // The line crawls inside its own strip, which cuts it at its edges.
    auto strip = std::make_shared<View>(Rect{0, room_.S - 30, room_.L, 30});
    strip->setBackgroundColor(Color::black());
    strip->setClipsToBounds(true);
    room_.view()->addSubview(strip);
    quickNews_ = std::make_shared<Label>(Rect{0, 0, room_.L, 30});
    quickNews_->setTextColor(Color::white());
    quickNews_->setFont(Font::system(18));
    quickNews_->setBackgroundColor(Color::black());
    strip->addSubview(quickNews_);

    std::weak_ptr<RoomTickersPanel> weak = handle_;
    RequestManage::requestWithParams(
        Dictionary::make({{"PageIndex", Value("1")}, {"PageSize", Value("5")}}),
        RequestManage::endpointURL(), "160601",
        [weak](const Value& reply) {
            auto self = weak.lock();
            if (!self) return;
            const List list = reply["Data"]["list"].asList();
            // An empty or missing list leaves the line as it is and does not start the crawl.
            if (!list || list->count() == 0) return;
            // News pushed while the request was out stays in front of the reply's items.
            List items = Array::make();
            for (size_t i = 0; i < self->quickData_->count(); ++i)
                items->addObject(self->quickData_->objectAtIndex(i));
            // Items already pushed count towards the bound: 3 pushes and 5 replies make 8, while
            // 20 pushes leave no room for the reply.
            for (size_t i = 0; i < list->count() && items->count() < kMaxQuickNews; ++i)
                if (list->objectAtIndex(i).isDict()) items->addObject(list->objectAtIndex(i));
            self->quickData_ = items;
            self->dealNews();
        },
        [](const Status&) {});
}

void RoomTickersPanel::recvNews(const Notification& n) {
    const Dict pushed = n.object.asDict();
    if (!pushed) return;
    // Pushes use other key names than the reply; renaming them here lets dealNews read both kinds
    // alike.
    auto item = Dictionary::make({{"Title", pushed->objectForKey("title")},
                                  {"Content", pushed->objectForKey("content")},
                                  {"Time", pushed->objectForKey("issuetime")}});
    quickData_->insertObject(Value(item), 0);
    while (quickData_->count() > kMaxQuickNews) quickData_->removeLastObject();
    dealNews();
}

void RoomTickersPanel::dealNews() {
    if (!quickNews_) return;
    std::string text;
    for (size_t i = 0; i < quickData_->count() && i < 5; ++i) {
        const Value& item = quickData_->objectAtIndex(i);
        // Null or missing values become empty text, and an empty time skips the conversion. The
        // separators stay, so an item with neither time nor content adds three spaces.
        const std::string time = shownText(item["Time"]);
        text += (time.empty() ? std::string() : Utils::calcCreateTime(time)) + " " +
                shownText(item["Content"]) + "  ";
    }
    quickNews_->setText(text);
    Rect frame = quickNews_->frame();
    // The huge width keeps the text on one line when measured; 18 must match the label's font
    // size, or the frame will not fit the text.
    const Size size = FactoryFunction::getSizeWithStrig(text, {1e6, frame.height()}, 18);
    // Every new text goes back to the left edge, and a crawl already running carries on from
    // there.
    quickNews_->setFrame({0, frame.y(), size.width + 20, frame.height()});
    if (flagNews_ != 0) return;
    flagNews_ = 1;
    std::weak_ptr<RoomTickersPanel> weak = handle_;
    newsCrawlCall_ = RunLoop::main().schedule(seconds(2), [weak] {
        if (auto self = weak.lock()) self->runNews();
    });
}

void RoomTickersPanel::runNews() {
    if (!quickNews_) return;
    Rect frame = quickNews_->frame();
    double x = frame.x() - 1;
    // The text wraps only when wholly out of sight: at width 300, x = -300 is still kept and the
    // step to -301 becomes the right edge.
    if (x < -frame.width()) x = zhishuTable_ ? zhishuTable_->frame().width() : room_.L;
    quickNews_->setFrame({x, frame.y(), frame.width(), frame.height()});
    std::weak_ptr<RoomTickersPanel> weak = handle_;
    // Storing each new call in the member is what lets stopTickers cancel the step now pending.
    newsCrawlCall_ = RunLoop::main().schedule(milliseconds(20), [weak] {
        if (auto self = weak.lock()) self->runNews();
    });
}

// The flags stay set, so later data still updates the labels but does not restart a chain that had
// already begun.
void RoomTickersPanel::stopTickers() {
    newsCrawlCall_.cancel();
    tickerRollCall_.cancel();
}
