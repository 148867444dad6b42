/*
 * Shows one instrument in two chart modes that share the same area, with a quote column at the
 * right and a mode bar below. Time sharing begins with a trading-time request, whose reply gives
 * fsView its instrument and time table and has it fetch the points; pushed points follow later.
 * For K-lines this view keeps the visible range l to r: callbacks from d set or widen it,
 * redrawWithLeft passes it to d, and d's reDrawFunction brings the lists back to the panels, after
 * which reDraw copies the range and labels.
 */
#include "market/views/KlineFsView.h"

#include "core/net/RequestManage.h"
#include "core/ui/WDAlert.h"
#include "core/util/Notifications.h"
#include "market/data/DecimalText.h"
#include "market/data/KLineUtil.h"
#include "market/data/TimeSharingFeed.h"
#include "platform/ui/Gestures.h"

using platform::Color;
using platform::Rect;

namespace {

// The second number may be left out for a format that shows one value.
std::string fmt(const char* f, double a, double b = 0) {
    return DecimalText::format(f, a, b);
}

// Red stands for above the reference close and green for below it. Equal values are gray, and so
// is a NaN on either side, because both comparisons are then false.
Color compareColor(float v, float close) {
    if (v > close) return Color::red();
    if (v < close) return Color::green();
    return Color::lightGray();
}

}  // namespace

// setUp runs after make_shared because selfAs needs an object that a shared_ptr already owns,
// which is not so inside the constructor. A view built by the constructor alone has no d and no
// observer.
std::shared_ptr<KlineFsView> KlineFsView::make(const Rect& frame, const std::string& kindName) {
    auto v = std::make_shared<KlineFsView>(frame, kindName);
    v->setUp();
    return v;
}

KlineFsView::KlineFsView(const Rect& frame, std::string kind)
    : View(frame), kindName(std::move(kind)) {
    const double W = frame.width(), H = frame.height();
    setBackgroundColor(Color::black());
    // The height left after the time axis and the bottom bar is split two to one: a G of 240 gives
    // a price panel of 160 and a lower panel of 80. Labels take lw at the left and the quote
    // column its width at the right, so the panels get the rest.
    const double G = H - FSView::kTimeAxisHeight - kBottomBarHeight;
    const double hp = G * 2 / 3, hi = G / 3;
    const double lw = FSView::kLabelWidth;
    const double panelW = W - kQuoteColumnWidth - lw;

    topDataView = std::make_shared<View>(Rect(0, 0, W, 0));
    addSubview(topDataView);
    klineView = std::make_shared<View>(Rect(0, 0, W - kQuoteColumnWidth, H - kBottomBarHeight));
    kLinetopView = std::make_shared<ChartAllView>(Rect(lw, 0, panelW, hp));
    kLinetopView->setIsKlineView(true);
    topText = std::make_shared<DrawTextViewQuote>(Rect(0, 0, lw, hp));
    kLineendView = std::make_shared<ChartAllView>(Rect(lw, hp + FSView::kPanelGap, panelW, hi));
    kLineendView->addGestureRecognizer(std::make_shared<platform::TapGesture>(
        [this](platform::GestureRecognizer&) { changeZhibiao(); }));
    endText = std::make_shared<DrawTextViewQuote>(Rect(0, hp + FSView::kPanelGap, lw, hi));
    endText->labels.showCount = 3;
    middeoView = std::make_shared<DrawTextView>(
        Rect(lw, hp + FSView::kPanelGap + hi, panelW, FSView::kTimeAxisHeight));
    middeoView->labels.isHorizontalView = true;
    for (const std::shared_ptr<View>& v : std::vector<std::shared_ptr<View>>{
             kLinetopView, topText, kLineendView, endText, middeoView})
        klineView->addSubview(v);
    addSubview(klineView);

    // fsView covers exactly the area of klineView, so one of them has to be hidden. Time sharing
    // is shown first, which matches the button selected below.
    fsView = std::make_shared<FSView>(klineView->frame());
    addSubview(fsView);
    klineView->setHidden(true);

    auto bar = std::make_shared<View>(Rect(0, H - 40, W, 40));
    bar->setBackgroundColor(Color::rgb(33, 32, 32));
    struct Spec {
        const char* title;
        int tag;
        double x;
    };
    // The tags are how button() finds these two again, and the pressed button's tag decides the
    // mode in changeKlineORfs.
    for (const Spec& s :
         {Spec{"分时图", kFsButtonTag, W - 200}, Spec{"K线图", kKlineButtonTag, W - 100}}) {
        auto b = std::make_shared<platform::Button>(Rect(s.x, 0, 100, 40));
        b->setTitle(s.title);
        b->setTitleColor(Color::rgb(129, 129, 129));
        b->setTitleColor(Color::rgb(218, 71, 73), platform::ControlStateSelected);
        b->setTag(s.tag);
        b->addAction(
            platform::ControlEventTouchUpInside,
            [this](platform::Control& c) { changeKlineORfs(static_cast<platform::Button*>(&c)); },
            this);
        auto line = std::make_shared<View>(Rect(0, 0, 1, 40));
        line->setBackgroundColor(Color::rgb(14, 14, 14));
        b->addSubview(line);
        b->setSelected(s.tag == kFsButtonTag);
        bar->addSubview(b);
    }
    nameLabel = std::make_shared<platform::Label>(Rect(20, 0, W - 200, 40));
    nameLabel->setTextColor(Color::rgb(129, 129, 129));
    nameLabel->setText(KLineUtil::resultKlineType(kindName));
    bar->addSubview(nameLabel);
    addSubview(bar);

    // Rows are b high and the first one is 1.5 b. With H = 320, b is 35: the last price spans 20
    // to 72.5, the next row starts at 20 + 1.5 * 35 = 72.5, and the sixth ends at 247.5, above the
    // bar at 280.
    const double b = (H - 40) / 8;
    static const char* initial[6] = {"--", "--/--", "开:--", "高:--", "低:--", "收:--"};
    for (int i = 0; i < 6; ++i) {
        const Rect f =
            i == 0 ? Rect(W - 90, 20, 80, 1.5 * b) : Rect(W - 90, 20 + (i + 0.5) * b, 80, b);
        auto label = std::make_shared<platform::Label>(f);
        label->setFont(platform::Font::system(i == 0 ? 25 : 15));
        label->setTextAlignment(i < 2 ? platform::TextAlignment::Center
                                      : platform::TextAlignment::Left);
        label->setTextColor(Color::lightGray());
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumFontSize(6);
        label->setText(initial[i]);
        labelPanKou[i] = label;
        addSubview(label);
    }
}

void KlineFsView::setUp() {
    // The callbacks stored below hold a weak pointer, so they neither keep the view alive nor
    // reach it once it is gone.
    std::weak_ptr<KlineFsView> weak = selfAs<KlineFsView>();
    d = DrawLineData::instance();
    d->isQuotes = true;
    d->initData();
    d->isLooking = true;
    d->timeDelegate = std::static_pointer_cast<DrawLineDataTimeDelegate>(selfAs<KlineFsView>());
    // d receives the panels' own chart frame objects, the ones in which reDraw later writes left
    // and right.
    d->chart1Frame = kLinetopView->chartFrame();
    d->chart2Frame = kLineendView->chartFrame();
    d->topFrame = kLinetopView->frame();
    d->bottomFrame = kLineendView->frame();
    // The lists must be in the views before reDraw marks them for display.
    d->reDrawFunction = [weak](const DrawList& list) {
        auto self = weak.lock();
        if (!self) return;
        self->kLinetopView->setDrawLineDataArray(list);
        self->kLineendView->setDrawLineDataArray(list);
        self->endText->setDrawLineDataArray(list);
        self->reDraw();
    };
    // A loaded list shows its newest 60 bars: 300 bars give l = 240 and r = 300, while 40 bars
    // give 0 and 40. An empty or null list sets allCount to 0 and leaves the range and the drawing
    // as they were.
    d->klineDataComeback = [weak](const platform::List& bars) {
        auto self = weak.lock();
        if (!self) return;
        self->allCount = bars ? static_cast<int32_t>(bars->count()) : 0;
        if (self->allCount == 0) return;
        self->l = float(std::max(0, self->allCount - 60));
        self->r = float(self->allCount);
        self->d->redrawWithLeft(self->l, self->r);
    };
    // A replaced bar keeps the range and is just drawn again. A new bar moves r but not l, so the
    // window widens by one, from 240..300 to 240..301, instead of scrolling.
    d->klineNowDataComeback = [weak](const platform::Dict&, bool replaced) {
        auto self = weak.lock();
        if (!self) return;
        if (!replaced) {
            self->r += 1;
            self->allCount += 1;
        }
        self->d->redrawWithLeft(self->l, self->r);
    };
    d->observeKlineDraw();
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        weak, Notifications::RecvPushFsdata, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->recvPushFsdata(n);
        });
    tradingTimeCall_ = platform::RunLoop::main().schedule(platform::seconds(1), [weak] {
        if (auto self = weak.lock()) self->requestTradingTime();
    });
}

KlineFsView::~KlineFsView() {
    tradingTimeCall_.cancel();
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    // d is null if setUp never ran.
    if (d) d->remoNotification();
}

// The answer arrives later in tradingTimeReply. A failed request is dropped silently, so fsView is
// then not given its instrument or time table here.
void KlineFsView::requestTradingTime() {
    std::weak_ptr<KlineFsView> weak = selfAs<KlineFsView>();
    RequestManage::requestWithParams(
        platform::Dictionary::make({{"Coding", kindName}, {"EditTime", "0"}}),
        RequestManage::endpointURL(), "50544",
        [weak](const platform::Value& reply) {
            if (auto self = weak.lock()) self->tradingTimeReply(reply);
        },
        [](const platform::Status&) {});
}

// A missing Code, or one that is neither number nor text, counts as failure and fetches nothing.
void KlineFsView::tradingTimeReply(const platform::Value& reply) {
    const platform::Value& code = reply["Code"];
    if (!code.isNumber() && !code.isString()) {
        WDAlert::showAlertWithMessage("获取数据失败", 2);
        return;
    }
    // A text code has to be exactly "0". Comparing the text as well refuses words that may read as
    // the integer 0.
    if (code.integerValue() != 0 || (code.isString() && code.string() != "0")) {
        WDAlert::showAlertWithMessage("获取数据失败", 2);
        return;
    }
    const platform::List data = reply["Data"].asList();
    // Without a first entry dicKindTime keeps its earlier value, null at the start, and the points
    // are fetched all the same. Instrument and time table go in before the fetch.
    if (data && data->count() > 0) dicKindTime = data->objectAtIndex(0).dictValue();
    fsView->setKindCode(kindName);
    fsView->setDicTimeCount(dicKindTime);
    fsView->fetchFsData();
}

// The bars come back through klineDataComeback, which setUp installs.
void KlineFsView::requestKline() {
    d->getKLineWithCycle(selectZhouqi, kindName);
}

// A null quote leaves the column and fsView unchanged. Otherwise the prices are coloured against
// the reference close, which itself stays gray.
void KlineFsView::setPankou(const platform::Dict& q) {
    if (!q) return;
    pankou = q;
    fsView->setQuote(q);
    auto value = [&q](const char* key) { return float(q->objectForKey(key).doubleValue()); };
    const float last = value("last"), close = value("close"), open = value("open");
    const float max = value("max"), min = value("min");
    labelPanKou[0]->setText(fmt("%.2f", last));
    // A reference close of 0 has no change in percent.
    const float pct = (last - close) / close * 100;
    // With last 105 and close 100 this reads "5.00/5.00%". With close 0 the division gives
    // infinity or NaN, so just the difference is printed, as in "5.00/--".
    labelPanKou[1]->setText(std::isfinite(pct) ? fmt("%.2f/%.2f%%", last - close, pct)
                                               : fmt("%.2f/--", last - close));
    labelPanKou[2]->setText(fmt("开:%.2f", open));
    labelPanKou[3]->setText(fmt("高:%.2f", max));
    labelPanKou[4]->setText(fmt("低:%.2f", min));
    labelPanKou[5]->setText(fmt("收:%.2f", close));
    labelPanKou[0]->setTextColor(compareColor(last, close));
    labelPanKou[1]->setTextColor(compareColor(last, close));
    labelPanKou[2]->setTextColor(compareColor(open, close));
    labelPanKou[3]->setTextColor(compareColor(max, close));
    labelPanKou[4]->setTextColor(compareColor(min, close));
    labelPanKou[5]->setTextColor(Color::lightGray());
}

// Gives null when no view has the tag or the view is not a button, so callers check the result.
std::shared_ptr<platform::Button> KlineFsView::button(int tag) {
    return std::dynamic_pointer_cast<platform::Button>(viewWithTag(tag));
}

// Pressing the mode already shown leaves it selected. Time sharing fetches its points again on
// each press, while the K-line side shows what requestKline has loaded.
void KlineFsView::changeKlineORfs(platform::Button* pressed) {
    if (!pressed) return;
    pressed->setSelected(true);
    if (pressed->tag() == kKlineButtonTag) {
        klineView->setHidden(false);
        fsView->setHidden(true);
        if (auto other = button(kFsButtonTag)) other->setSelected(false);
    } else if (pressed->tag() == kFsButtonTag) {
        fsView->fetchFsData();
        fsView->setHidden(false);
        klineView->setHidden(true);
        if (auto other = button(kKlineButtonTag)) other->setSelected(false);
    }
}

// selectZhibiao runs 1, 2, 3 and back to 1. The third step adds 3 to whatever d holds, so
// successive taps from the start give indexType 2, 5, 1 as long as nothing else changes indexType
// in between. The visible range stays.
void KlineFsView::changeZhibiao() {
    selectZhibiao = selectZhibiao % 3 + 1;
    d->indexType = selectZhibiao == 3 ? d->indexType + 3 : selectZhibiao;
    d->redrawWithLeft(l, r);
}

void KlineFsView::recvPushFsdata(const platform::Notification& n) {
    // Only the points of this instrument: those of the room's subscription, which names it
    // last, not those of another screen's made since.
    if (TimeSharingFeed::pushedInstrument() != kindName) return;
    const platform::Dict obj = Notifications::dictionary(n);
    if (!obj) return;
    // The point is added even while the K-line chart covers the time-sharing one, so the hidden
    // chart keeps up.
    fsView->pushData(KlineData::fromPush(obj));
}

// Both panels get the same range, which keeps a bar at the same position in each. topText and
// middeoView take their label values from d here; endText works from the list that reDrawFunction
// gave it.
void KlineFsView::reDraw() {
    for (const auto& f : {kLinetopView->chartFrame(), kLineendView->chartFrame()}) {
        f->left = l;
        f->right = r;
    }
    topText->labels.maxValue = d->winMax;
    topText->labels.minValue = d->winMin;
    topText->labels.showCount = 5;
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
