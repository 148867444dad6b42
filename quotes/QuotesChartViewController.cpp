/*
 * Runs the detail page of one instrument, with a time-sharing chart and a K-line chart sharing one
 * area below a panel of figures. Records enter through setPankou, either from outside or from
 * quoteListData, and time-sharing pushes update the same panel. For the K-line, d reports new bars
 * and drawing data through callbacks set in viewDidLoad. The page keeps the visible range as l and
 * r, counted in bars, and reDraw copies it into both chart frames. Touches move that same range,
 * and lifting a finger brings it back within the loaded bars.
 */
#include "quotes/QuotesChartViewController.h"

#include <algorithm>
#include <cmath>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/SaveZixuan.h"
#include "core/ui/BackButton.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "market/data/DecimalText.h"
#include "market/data/LiveTradeDataHelper.h"
#include "market/data/TimeSharingFeed.h"
#include "platform/render/Image.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "quotes/QuoteKind.h"

using platform::Color;
using platform::Rect;

namespace {

// Formats with one number leave b at its default; the change text in fillTopPanel uses both.
std::string chartText(const char* f, double a, double b = 0) {
    return DecimalText::format(f, a, b);
}

// Takes just the colour from the shared rise and fall style, so the panel and the other quote
// texts agree.
Color byClose(float v, float close) {
    return QuoteStyle::of(v, close).color;
}

}  // namespace

const std::vector<std::string>& QuotesChartViewController::periodTexts() {
    static const std::vector<std::string> texts = {"1分钟", "5分钟", "15分钟", "30分钟",
                                                   "1小时", "4小时", "日线"};
    return texts;
}

// Rows and period codes run in a different order at the end: row 5, four hours, has code 7 and row
// 6, daily, has code 6. A row outside 0 to 6 falls back to the daily code.
int QuotesChartViewController::periodOfRow(int row) {
    static const int codes[] = {1, 2, 3, 4, 5, 7, 6};
    return row >= 0 && row < 7 ? codes[row] : 6;
}

// Searches periodOfRow, so the code table exists once; code 7 gives row 5, and an unknown code
// gives the daily row. A longer table also needs the 7 raised here, in the range check above and
// in the menu height of zhouqiAction.
int QuotesChartViewController::rowOfPeriod(int period) {
    for (int row = 0; row < 7; ++row)
        if (periodOfRow(row) == period) return row;
    return 6;
}

// The height left after the fixed parts is split two to one between price chart and indicator. At
// a screen height of 668, C is 480, so the charts get 320 and 160, and the K-line area with its
// time strip gets 500.
QuotesChartViewController::QuotesChartViewController() {
    const double H = platform::Screen::main().size().height;
    const double C = H - 64 - topHeight - midTimeHeight - bottomHeight;
    topChartHeight = C * 2 / 3;
    endChartHeight = C / 3;
    chartViewHeight = C + midTimeHeight;
}

// Covers a page destroyed without a last viewWillDisappear. d is assigned in viewDidLoad, so it is
// still null if the view was never loaded.
QuotesChartViewController::~QuotesChartViewController() {
    tradingTimeCall_.cancel();
    for (auto id : observers_) platform::NotificationCenter::defaultCenter().removeObserver(id);
    if (d) d->remoNotification();
}

// Empty until a record is set. Requests, the watchlist and push matching all use this text as the
// instrument's key.
std::string QuotesChartViewController::kind() const {
    return pankou ? pankou->objectForKey("kind").description() : std::string();
}

void QuotesChartViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    const double W = platform::Screen::main().size().width;
    const double H = platform::Screen::main().size().height;
    setTitle("行情");
    view()->setBackgroundColor(Color::black());
    view()->setMultipleTouchEnabled(true);

    topDataView = std::make_shared<platform::View>(Rect(0, 0, W, topHeight));
    // Three equal columns: at a width of 370, c is 110 and the cells start at 10, 125 and 240.
    // fillTopPanel addresses them as label[row][column].
    const double c = (W - 40) / 3;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            auto lab =
                std::make_shared<platform::Label>(Rect(10 + j * (c + 5), 10 + 20 * i, c, 20));
            lab->setFont(platform::Font::system(j == 0 && i == 0 ? 20 : 15));
            lab->setTextAlignment(j == 0 ? platform::TextAlignment::Center
                                         : platform::TextAlignment::Left);
            lab->setTextColor(Color::lightGray());
            lab->setAdjustsFontSizeToFitWidth(true);
            label[std::size_t(i)][std::size_t(j)] = lab;
            topDataView->addSubview(lab);
        }
    view()->addSubview(topDataView);

    klineView = std::make_shared<platform::View>(Rect(0, topHeight, W, chartViewHeight));
    kLinetopView =
        std::make_shared<ChartAllView>(Rect(leftWidth, 0, W - leftWidth, topChartHeight));
    kLinetopView->setIsKlineView(true);
    topText = std::make_shared<DrawTextViewQuote>(Rect(0, 0, leftWidth, topChartHeight));
    kLineendView = std::make_shared<ChartAllView>(
        Rect(leftWidth, topChartHeight + 5, W - leftWidth, endChartHeight));
    // The callbacks are kept by objects that the page itself owns, so they hold a weak pointer; a
    // strong one would form a cycle and keep the page alive.
    std::weak_ptr<QuotesChartViewController> weak = selfAs<QuotesChartViewController>();
    kLineendView->addGestureRecognizer(
        std::make_shared<platform::TapGesture>([weak](platform::GestureRecognizer&) {
            if (auto self = weak.lock()) self->changeZhibiao();
        }));
    endText =
        std::make_shared<DrawTextViewQuote>(Rect(0, topChartHeight + 5, leftWidth, endChartHeight));
    endText->labels.showCount = 3;
    // Placed directly under the indicator, so kLineendView must have its frame by now.
    middeoView = std::make_shared<DrawTextView>(
        Rect(leftWidth, kLineendView->frame().maxY(), W - leftWidth, midTimeHeight));
    middeoView->labels.isHorizontalView = true;
    for (const std::shared_ptr<platform::View>& v : std::vector<std::shared_ptr<platform::View>>{
             kLinetopView, topText, kLineendView, endText, middeoView})
        klineView->addSubview(v);
    view()->addSubview(klineView);

    d = DrawLineData::instance();
    d->isQuotes = true;
    d->initData();
    d->chart1Frame = kLinetopView->chartFrame();
    d->chart2Frame = kLineendView->chartFrame();
    d->topFrame = kLinetopView->frame();
    d->bottomFrame = kLineendView->frame();
    // The three views get the new drawing data first; reDraw then adds the range, scales and times
    // and asks for the repaint.
    d->reDrawFunction = [weak](const DrawList& list) {
        auto self = weak.lock();
        if (!self) return;
        self->kLinetopView->setDrawLineDataArray(list);
        self->kLineendView->setDrawLineDataArray(list);
        self->endText->setDrawLineDataArray(list);
        self->reDraw();
    };
    // A bar that was added, not replaced, moves the right edge and the count by one while l stays.
    // The range therefore widens: 140 to 200 becomes 140 to 201.
    d->klineNowDataComeback = [weak](const platform::Dict&, bool replaced) {
        auto self = weak.lock();
        if (!self) return;
        if (!replaced) {
            self->r += 1;
            self->allCount += 1;
        }
        self->d->redrawWithLeft(self->l, self->r);
    };
    // A new list resets the range to its last 60 bars: 200 bars give 140 to 200, and 40 bars give
    // 0 to 40. A null or empty list sets allCount to 0, which also stops panning, and leaves l and
    // r alone.
    d->klineDataComeback = [weak](const platform::List& bars) {
        auto self = weak.lock();
        if (!self) return;
        self->allCount = bars ? int(bars->count()) : 0;
        if (self->allCount == 0) return;
        self->l = float(std::max(0, self->allCount - 60));
        self->r = float(self->allCount);
        self->d->redrawWithLeft(self->l, self->r);
    };
    // Comes after the callbacks are set, so each has a target once d starts to observe.
    d->observeKlineDraw();

    // Takes the same frame as klineView, so exactly one of the two may be visible; the page opens
    // on the time-sharing chart.
    fsView = std::make_shared<FSView>(klineView->frame());
    view()->addSubview(fsView);
    klineView->setHidden(true);

    // changeKlineORfs finds the opposite button by its tag, so both tags must stay unique within
    // the page. The first button starts selected to match the visible chart.
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_shared<platform::Button>(Rect(i * W / 2, H - 104, W / 2, 40));
        b->setBackgroundImage(platform::Image::withColor(Color::rgb(50, 54, 57), {1, 1}));
        b->setBackgroundImage(platform::Image::withColor(Color::rgb(228, 74, 75), {1, 1}),
                              platform::ControlStateSelected);
        b->setTitle(i == 0 ? "分时图" : "K线图");
        b->setTitleColor(Color::white());
        b->setTag(i == 0 ? kFsButtonTag : kKlineButtonTag);
        b->setSelected(i == 0);
        b->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control& c) {
            if (auto self = weak.lock()) self->changeKlineORfs(static_cast<platform::Button*>(&c));
        });
        view()->addSubview(b);
    }
    initBackButton();

    // setPankou can trigger this load before it has stored its record, and then kind() is still
    // empty here. The delayed call reads the code when it fires, one second later.
    tradingTimeCall_ = platform::RunLoop::main().schedule(platform::seconds(1), [weak] {
        if (auto self = weak.lock()) self->requestTradingTime();
    });
}

// Builds the right bar items according to whether the K-line is visible, so klineView's hidden
// state must be set before the call. Both buttons are made once and reused, which keeps their
// state when the items are rebuilt.
void QuotesChartViewController::initBackButton() {
    std::weak_ptr<QuotesChartViewController> weak = selfAs<QuotesChartViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
    if (!zixuanBtn) {
        zixuanBtn = std::make_shared<platform::Button>(Rect(0, 8, 50, 28));
        zixuanBtn->setImage("delete_btn_nor");
        zixuanBtn->setImage("delete_btn_press", platform::ControlStateSelected);
        zixuanBtn->setAccessibilityLabel("zixuan");
        zixuanBtn->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control& c) {
            if (auto self = weak.lock()) self->changeZixuan(static_cast<platform::Button*>(&c));
        });
    }
    auto& items = navigationItem().rightBarButtonItems;
    items.clear();
    items.push_back(platform::BarButtonItem::withCustomView(zixuanBtn));
    if (klineView && !klineView->isHidden()) {
        if (!zhouQiBtn) {
            zhouQiBtn = std::make_shared<platform::Button>(Rect(0, 0, 44, 44));
            zhouQiBtn->setImage("imb_cycle_normal");
            zhouQiBtn->setImage("imb_cycle_pressed", platform::ControlStateHighlighted);
            zhouQiBtn->setAccessibilityLabel("zhouqi");
            zhouQiBtn->addAction(platform::ControlEventTouchUpInside, [weak](platform::Control&) {
                if (auto self = weak.lock()) self->zhouqiAction();
            });
        }
        items.push_back(platform::BarButtonItem::withCustomView(zhouQiBtn));
    }
    if (auto nav = navigationController()) nav->refreshNavigationBar();
}

void QuotesChartViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                       platform::Value(true));
    std::weak_ptr<QuotesChartViewController> weak = selfAs<QuotesChartViewController>();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Observers left from an earlier appearance go first; with two sets, each push would be
    // handled twice.
    for (auto id : observers_) center.removeObserver(id);
    observers_ = {
        center.addObserver(Notifications::QUOTELISTSDATA,
                           [weak](const platform::Notification& n) {
                               if (auto self = weak.lock()) self->quoteListData(n);
                           }),
        center.addObserver(Notifications::RecvPushFsdata, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->recvPushFsdata(n);
        })};
}

void QuotesChartViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                                       platform::Value(false));
    // From here until the next viewWillAppear, pushes no longer reach the page. Emptying the list
    // keeps the destructor from removing the same ids again.
    for (auto id : observers_) platform::NotificationCenter::defaultCenter().removeObserver(id);
    observers_.clear();
    if (d) d->remoNotification();
}

// Serves both the first record and later updates. A null record leaves the page as it was.
void QuotesChartViewController::setPankou(const platform::Dict& record) {
    if (!record) return;
    (void)view();  // the page's views exist before the record is shown
    pankou = record;
    fsView->setQuote(record);
    const std::string code = kind();
    // quoteListData raises isPush just before its call, and the flag is used up here. A pushed
    // record thus refreshes the figures without loading the bars again, while other records fetch
    // them for the current period.
    if (isPush)
        isPush = false;
    else
        d->getKLineWithCycle(selectZhouqi, code);
    zixuanBtn->setSelected(SaveZixuan::isExist(platform::Value(code), QuoteKind::kZixuanKey));
    setTitle(record->objectForKey("kindname").description());
    auto value = [&record](const char* key) {
        return float(record->objectForKey(key).doubleValue());
    };
    fillTopPanel(value("last"), value("open"), value("max"), value("min"), value("close"));
    // One subscription per instrument shown, not one per push.
    if (code != subscribed_) {
        subscribed_ = code;
        auto helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
        helper->setRequestString(code);
        CommonObject::sharedInstance()->postData(helper->requestPackageWithType(1));
    }
}

// Serves quote records and time-sharing points alike. With last 51 and close 50 the change reads
// "1.00/2.00%" in red, as it takes the colour of the last price. The reference close itself stays
// grey, having nothing to be compared with.
void QuotesChartViewController::fillTopPanel(float last, float open, float high, float low,
                                             float close) {
    label[0][0]->setText(chartText("%.2f", last));
    label[0][0]->setTextColor(byClose(last, close));
    label[0][1]->setText(chartText("开:%.2f", open));
    label[0][1]->setTextColor(byClose(open, close));
    label[0][2]->setText(chartText("高:%.2f", high));
    label[0][2]->setTextColor(byClose(high, close));
    // A reference close of 0 has no change in percent.
    label[1][0]->setText(
        close == 0 ? chartText("%.2f/--", last - close)
                   : chartText("%.2f/%.2f%%", last - close, (last - close) / close * 100));
    label[1][0]->setTextColor(byClose(last, close));
    label[1][1]->setText(chartText("收:%.2f", close));
    label[1][1]->setTextColor(Color::lightGray());
    label[1][2]->setText(chartText("低:%.2f", low));
    label[1][2]->setTextColor(byClose(low, close));
}

// A failed request is dropped without a message, and the chart fetch in tradingTimeReply then does
// not run.
void QuotesChartViewController::requestTradingTime() {
    std::weak_ptr<QuotesChartViewController> weak = selfAs<QuotesChartViewController>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"Coding", kind()}, {"EditTime", "0"}}),
        RequestManage::endpointURL(), "50544",
        [weak](const platform::Value& reply) {
            if (auto self = weak.lock()) self->tradingTimeReply(reply);
        },
        [](const platform::Status&) {});
}

void QuotesChartViewController::tradingTimeReply(const platform::Value& reply) {
    const platform::Value& code = reply["Code"];
    // Success is the number 0 or exactly the string "0". The extra string test turns away other
    // text even where its integer value is 0, such as "00".
    if (!(code.isNumber() || code.isString()) || code.integerValue() != 0 ||
        (code.isString() && code.string() != "0")) {
        WDAlert::showAlertWithMessage("获取数据失败", 2);
        return;
    }
    const platform::List data = reply["Data"].asList();
    // An empty list keeps the times held so far, and the chart data is fetched all the same.
    if (data && data->count() > 0) dicKindTime = data->objectAtIndex(0).dictValue();
    fsView->setKindCode(kind());
    fsView->setDicTimeCount(dicKindTime);
    fsView->fetchFsData();
}

void QuotesChartViewController::quoteListData(const platform::Notification& n) {
    if (!n.object.isData()) return;
    const platform::Bytes& body = n.object.data();
    // The page's own subscription is answered in the binary form; text-form lists answer
    // the quotes tab or the live room.
    if (isTextQuoteList(body)) return;
    auto helper = LiveTradeDataHelper::CreatLiveTradeDataHelper();
    helper->clearKinds();
    (void)helper->parseDataPackageWithData(body);
    const platform::Dict record = helper->fetchCurrentData(kind());
    // No record means the list does not hold this page's instrument, so nothing changes.
    if (!record) return;
    isPush = true;
    setPankou(record);
}

void QuotesChartViewController::recvPushFsdata(const platform::Notification& n) {
    // The points pushed are of the link's latest quote subscription: this page's unless
    // another screen has subscribed since.
    if (TimeSharingFeed::pushedInstrument() != kind()) return;
    const platform::Dict obj = Notifications::dictionary(n);
    if (!obj) return;
    const KlineData point = KlineData::fromPush(obj);
    fsView->pushData(point);
    // A point's own close is its current price and is passed as last. The reference close comes
    // from the record; without one it is 0 and the percentage shows as "--".
    const float close = pankou ? float(pankou->objectForKey("close").doubleValue()) : 0;
    fillTopPanel(point.close, point.open, point.max, point.low, close);
}

// Switching to the time-sharing chart fetches its data each time. Switching to the K-line only
// reveals it, since its bars are requested by setPankou and the period menu.
void QuotesChartViewController::changeKlineORfs(platform::Button* pressed) {
    if (!pressed) return;
    pressed->setSelected(true);
    const int other = pressed->tag() == kKlineButtonTag ? kFsButtonTag : kKlineButtonTag;
    if (pressed->tag() == kKlineButtonTag) {
        klineView->setHidden(false);
        fsView->setHidden(true);
    } else {
        fsView->fetchFsData();
        fsView->setHidden(false);
        klineView->setHidden(true);
    }
    if (auto b = std::dynamic_pointer_cast<platform::Button>(view()->viewWithTag(other)))
        b->setSelected(false);
    // Has to follow the hidden flags above, because they decide whether the period button appears.
    initBackButton();
    zixuanBtn->setSelected(SaveZixuan::isExist(platform::Value(kind()), QuoteKind::kZixuanKey));
}

// The button's selected state stands for membership of the watchlist: it chooses between deleting
// and adding, and is flipped afterwards to match the store.
void QuotesChartViewController::changeZixuan(platform::Button* sender) {
    if (!sender) return;
    if (sender->isSelected())
        SaveZixuan::deleteZixuan(platform::Value(kind()), QuoteKind::kZixuanKey);
    else
        SaveZixuan::addZixuan(platform::Value(kind()), QuoteKind::kZixuanKey);
    sender->setSelected(!sender->isSelected());
}

// The menu is created just above the top edge, 308 points high for seven rows of 44. Delegate,
// current row and tag are set before it is shown, as the choice comes back through
// didSelectedWithView. Without a window no menu appears.
void QuotesChartViewController::zhouqiAction() {
    const double cx = view()->bounds().center().x;
    auto menu = SelectorView::make(Rect(cx - 100, -7 * 44, 200, 7 * 44));
    menu->datalist = periodTexts();
    menu->superClass = selfAs<SelectorViewDelegate>();
    menu->selecteIndex = rowOfPeriod(selectZhouqi);
    menu->setTag(kPeriodMenuTag);
    if (auto* window = view()->window()) {
        window->addSubview(menu);
        menu->showInView(*window);
    }
}

// The choice is kept in selectZhouqi, so a later setPankou fetches the same period and the next
// menu opens on its row.
void QuotesChartViewController::didSelectedWithView(SelectorView& menu, int index) {
    if (menu.tag() != kPeriodMenuTag) return;
    selectZhouqi = periodOfRow(index);
    d->getKLineWithCycle(selectZhouqi, kind());
}

// Steps through 1, 2, 3 and back to 1. The third step adds 3 to the type in force, so taps
// starting from 1 give index types 2, then 2 + 3 = 5, then 1. The current range is redrawn without
// fetching bars.
void QuotesChartViewController::changeZhibiao() {
    selectZhibiao = selectZhibiao % 3 + 1;
    d->indexType = selectZhibiao == 3 ? d->indexType + 3 : selectZhibiao;
    d->redrawWithLeft(l, r);
}

void QuotesChartViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}

void QuotesChartViewController::reDraw() {
    // Both frames get the same range, which keeps the indicator aligned with the bars above it.
    // touchStart reads the range back from the upper frame.
    for (const auto& f : {kLinetopView->chartFrame(), kLineendView->chartFrame()}) {
        f->left = l;
        f->right = r;
    }
    topText->labels.maxValue = d->winMax;
    topText->labels.minValue = d->winMin;
    topText->labels.showCount = 5;
    // Only type 2 uses the kd scale; the others, 5 included, use the macd one.
    const bool kdj = d->indexType == 2;
    endText->labels.maxValue = kdj ? d->kdMax : d->macdMax;
    endText->labels.minValue = kdj ? d->kdMin : d->macdMin;
    middeoView->labels.startTime = d->startTime;
    middeoView->labels.midTime = d->middoTime;
    middeoView->labels.endTime = d->endTime;
    for (platform::View* v :
         {static_cast<platform::View*>(kLinetopView.get()),
          static_cast<platform::View*>(kLineendView.get()),
          static_cast<platform::View*>(topText.get()), static_cast<platform::View*>(endText.get()),
          static_cast<platform::View*>(middeoView.get())})
        v->setNeedsDisplay();
}

// ---- panning and zooming ----

float QuotesChartViewController::panelWidth() const {
    return float(kLinetopView->frame().width());
}

// Stores the new positions, then derives x1 and x2 from the first two fingers in touchArr, in the
// order they landed. If no tracked finger has a position, the old values stay.
void QuotesChartViewController::takeTouches(const platform::TouchList& touches) {
    for (const auto& t : touches) touchPoints_[t->id] = t->locationInView(view().get());
    std::vector<float> xs;
    for (int id : touchArr) {
        if (xs.size() == 2) break;
        auto it = touchPoints_.find(id);
        if (it != touchPoints_.end()) xs.push_back(float(it->second.x));
    }
    if (xs.empty()) return;
    x1 = xs[0];
    x2 = xs.size() > 1 ? xs[1] : xs[0];
    // Pinching divides by the distance between the two, so they are put in order and never left
    // equal: one finger at 120 gives 120 and 121.
    if (x1 > x2) std::swap(x1, x2);
    if (x1 == x2) x2 = x1 + 1;
}

// Sets the reference that touchesMoved measures from. One finger starts from the edges of the
// range; with two, startLeft and startRight hold what getDay gives for each finger.
void QuotesChartViewController::touchStart() {
    startX = x1;
    const ChartFrame& frame = *kLinetopView->chartFrame();
    startLeft = frame.left;
    startRight = frame.right;
    if (touchArr.size() == 2) {
        startLeft = frame.getDay(x1);
        startRight = frame.getDay(x2);
    }
}

// An id is listed once, in order of landing. Each new finger restarts the gesture, so turning a
// pan into a pinch does not reuse the pan's reference.
void QuotesChartViewController::touchesBegan(const platform::TouchList& touches) {
    for (const auto& t : touches)
        if (std::find(touchArr.begin(), touchArr.end(), t->id) == touchArr.end())
            touchArr.push_back(t->id);
    takeTouches(touches);
    touchStart();
}

void QuotesChartViewController::touchesMoved(const platform::TouchList& touches) {
    takeTouches(touches);
    // Before any bar is drawn there is no window to move.
    if (allCount == 0 || touchArr.empty() || touchArr.size() > 2) return;
    const float pw = panelWidth();
    if (touchArr.size() == 1) {
        // Measured from the start of the gesture rather than the last move, so errors do not add
        // up. With 60 bars over 300 points, a move of 50 to the right gives s = 10, and 140 to 200
        // becomes 130 to 190.
        const float s = (startRight - startLeft) / pw * (x1 - startX);
        l = startLeft - s;
        r = startRight - s;
    } else {
        // Finds the range that puts startLeft at fraction p1 of the panel and startRight at p2.
        // For 150 and 180 at 0.25 and 0.75, span is 30 / 0.5 = 60, so l is 150 - 15 = 135 and r is
        // 195.
        const float p1 = x1 / pw, p2 = x2 / pw;
        const float span = (startRight - startLeft) / (p2 - p1);
        l = startLeft - p1 * span;
        r = l + span;
    }
    // The range may run past the loaded bars while fingers move; endTouches corrects it.
    d->redrawWithLeft(l, r);
    reDraw();
}

void QuotesChartViewController::endTouches(const platform::TouchList& touches) {
    takeTouches(touches);
    for (const auto& t : touches) {
        touchArr.erase(std::remove(touchArr.begin(), touchArr.end(), t->id), touchArr.end());
        touchPoints_.erase(t->id);
    }
    // n is how many bars fit at the current bar width, which must be above 0 for the division.
    // With 200 bars and n at 60, an r of 210 leads to 140 to 200, and an l of -10 leads to 0 to
    // 60.
    if (allCount > 0 && d->kLineWidth > 0) {
        const int n = int(panelWidth() / d->kLineWidth);
        if (r > float(allCount)) {
            r = float(allCount);
            l = float(allCount - n);
        }
        if (l < 0) {
            l = 0;
            r = float(n);
        }
        // Comes last because it overrides both corrections: with 40 bars and room for 60, the
        // range is the whole list, 0 to 40.
        if (n > allCount) {
            l = 0;
            r = float(allCount);
        }
        d->redrawWithLeft(l, r);
        reDraw();
    }
    // Another finger may still be down. Its position and the corrected range become the new
    // reference, so the next move continues from what is on screen.
    takeTouches({});
    touchStart();
}

void QuotesChartViewController::touchesEnded(const platform::TouchList& touches) {
    endTouches(touches);
}

void QuotesChartViewController::touchesCancelled(const platform::TouchList& touches) {
    endTouches(touches);
}
