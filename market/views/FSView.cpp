/*
 * Requests a day's points for one instrument, keeps them and lays them out as a price panel, a
 * volume panel and their labels. fetchFsData sends the request and keeps its ticket; the reply
 * comes through the notification centre, passes isAnswerToMe and replaces fsData, while pushData
 * changes or extends its end. Both then call reDraw, which computes everything anew from fsData
 * and dicTimeCount. The setters do not redraw, so a changed code or time record shows after the
 * next reDraw. When the link returns, linkUp decides whether to ask again.
 */
#include "market/views/FSView.h"

#include <algorithm>
#include <cmath>

#include "core/util/Notifications.h"
#include "market/data/MarketLink.h"
#include "platform/foundation/Json.h"

using platform::Color;
using platform::Rect;

namespace {

float num(const platform::Dict& d, const char* key) {
    return d->objectForKey(key).floatValue();
}

}  // namespace

KlineData KlineData::fromReply(const platform::Dict& d) {
    KlineData k;
    // An absent record gives a point with all fields 0.
    if (!d) return k;
    k.open = num(d, "open");
    k.close = num(d, "close");
    k.max = num(d, "high");
    k.low = num(d, "low");
    k.time = d->objectForKey("quoteTime").intValue();
    k.average = num(d, "average");
    k.volume = double(d->objectForKey("volume").integerValue());
    const double total = d->objectForKey("total").doubleValue();
    // Converting a NaN or a value beyond int64_t to an integer is undefined, so these become 0.
    // The limit lies just below 2^63, about 9.22e18; a total of 1e19 reads 0.
    k.total = std::isfinite(total) && std::fabs(total) < 9.2e18 ? int64_t(total) : 0;
    return k;
}

KlineData KlineData::fromPush(const platform::Dict& d) {
    KlineData k;
    if (!d) return k;
    k.max = num(d, "high");
    k.open = num(d, "open");
    // A push carries the price as "last", where a reply has "close"; it has no total, which stays
    // 0.
    k.close = num(d, "last");
    k.low = num(d, "low");
    k.volume = d->objectForKey("volume").doubleValue();
    k.time = d->objectForKey("quoteTime").intValue();
    k.average = num(d, "average");
    return k;
}

FSView::FSView(const Rect& frame) : View(frame) {
    const double W = frame.width(), H = frame.height();
    // The height without the time strip is split two to one: H = 200 leaves 180, of which the
    // price panel gets 120 and the volume panel 60.
    const double hp = (H - kTimeAxisHeight) * 2 / 3;
    const double hv = (H - kTimeAxisHeight) / 3;
    kLinetopView = std::make_shared<ChartAllView>(Rect(kLabelWidth, 0, W - kLabelWidth, hp));
    kLinetopView->setIsKlineView(true);
    topText = std::make_shared<DrawTextViewQuote>(Rect(0, 0, kLabelWidth, hp));
    kLineendView =
        std::make_shared<ChartAllView>(Rect(kLabelWidth, hp + kPanelGap, W - kLabelWidth, hv));
    endText = std::make_shared<DrawTextViewQuote>(Rect(0, hp + kPanelGap, kLabelWidth, hv));
    endText->labels.showCount = 3;
    middeoView = std::make_shared<DrawTextView>(
        Rect(kLabelWidth, hp + kPanelGap + hv, W - kLabelWidth, kTimeAxisHeight));
    middeoView->labels.isHorizontalView = true;
    kLinetopView->setIsFenshi(true);
    kLineendView->setIsFenshi(true);
    // Needed with the showCount of 3 above: without it drawAxisLabels would look for indicator
    // heads and show no volume values.
    endText->setIsFenshi(true);
    for (const std::shared_ptr<View>& v : std::vector<std::shared_ptr<View>>{
             kLinetopView, topText, kLineendView, endText, middeoView}) {
        // The label views find a background other than black at their first draw and then fill
        // themselves.
        v->setBackgroundColor(Color::clear());
        addSubview(v);
    }
    // The callback holds a bare this, so the observer must not outlive the view; the destructor
    // removes it.
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        Notifications::RecvFsdata, [this](const platform::Notification& n) {
            if (isAnswerToMe(n)) recvFsData(n);
        });
    linkUpObserver_ = TimeSharingFeed::observeLinkUp([this] { linkUp(); });
}

FSView::~FSView() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
    platform::NotificationCenter::defaultCenter().removeObserver(linkUpObserver_);
}

void FSView::fetchFsData() {
    if (!kindCode) return;
    // A request written while the link is down would wait in it or be dropped with it, and
    // its answer could not be told from the new connection's: the chart asks once it is up.
    if (!MarketLink::isUp()) {
        // With the ticket cleared, a late reply to an earlier request is no longer taken.
        waiting_ = 0;
        fetchWhenUp_ = true;
        return;
    }
    fetchWhenUp_ = false;
    auto text =
        platform::Json::write(platform::Value(platform::Dictionary::make({{"code", *kindCode}})));
    if (!text.isOk()) return;
    const std::string& t = text.value();
    MarketLink::send(
        10036, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size()), 1);
    // A newer request overwrites the ticket, so the reply to the older one no longer matches and
    // is dropped.
    waiting_ = TimeSharingFeed::requestSent();
    // Kept apart from kindCode, which the container may change while the reply is on its way.
    waitingCode_ = *kindCode;
}

void FSView::linkUp() {
    // A request on its way is answered on this connection.
    if (!kindCode || TimeSharingFeed::isWaiting(waiting_)) return;
    // Asked while the link was down, never answered with points, or on screen (what the link
    // pushed while it was down is missing).
    if (fetchWhenUp_ || !fsData || isVisibleOnScreen()) fetchFsData();
}

bool FSView::isAnswerToMe(const platform::Notification& reply) {
    // The check uses up the ticket, so it can succeed only once per request. If A was asked for
    // and the view now shows B, A's reply ends the wait but is refused.
    const TimeSharingFeed::Ticket t = TimeSharingFeed::answered(reply);
    if (t == 0 || t != waiting_) return false;
    waiting_ = 0;
    return kindCode && *kindCode == waitingCode_;
}

void FSView::recvFsData(const platform::Notification& n) {
    std::vector<KlineData> list;
    const platform::List data = n.object["data"].asList();
    if (data) {
        for (const platform::Value& v : *data) list.push_back(KlineData::fromReply(v.dictValue()));
    }
    // The whole day is replaced, not merged. Without a "data" list fsData becomes an empty list
    // that is still present, so pushed points can be added to it.
    fsData = std::move(list);
    reDraw();
}

void FSView::pushData(const std::optional<KlineData>& point) {
    // Before the first reply there is no day to extend, and a pushed point is dropped.
    if (point && fsData) {
        // Only the last point is compared: after times 1 and 2, a push for 2 replaces the last
        // point and one for 3 is appended.
        if (!fsData->empty() && fsData->back().time == point->time)
            fsData->back() = *point;
        else
            fsData->push_back(*point);
    }
    reDraw();
}

void FSView::reDraw() {
    const int64_t roots = dicTimeCount ? dicTimeCount->objectForKey("Roots").integerValue() : 0;
    auto& pf = *kLinetopView->chartFrame();
    auto& vf = *kLineendView->chartFrame();
    pf.left = vf.left = 0;
    // The x axis spans the whole trading day, so early in the day the lines fill just the left
    // part.
    pf.right = vf.right = float(roots);
    const std::vector<KlineData> empty;
    const auto& pts = fsData ? *fsData : empty;
    float maxP = 0, minP = 0, maxV = 0;
    if (!pts.empty()) {
        // Starting from the first close and not from 0 keeps the range close to the actual prices.
        maxP = minP = pts[0].close;
        for (const auto& p : pts) {
            maxP = std::max({maxP, p.close, p.average});
            minP = std::min({minP, p.close, p.average});
            maxV = std::max(maxV, float(p.volume));
        }
    }
    // The order matters, as bottom uses the top already widened: prices from 100 to 110 give top
    // 111 and bottom 98.9.
    float top = maxP + 0.1f * (maxP - minP);
    float bottom = minP - 0.1f * (top - minP);
    if (!pts.empty() && top == bottom) {
        // A flat day: the line runs through the middle of the panel.
        const float margin = std::max(std::fabs(maxP) * 0.01f, 0.01f);
        // The margin is one percent of the price but at least 0.01: a flat 300 gives 297 to 303, a
        // flat 0.5 gives 0.49 to 0.51.
        top = maxP + margin;
        bottom = minP - margin;
    }
    // Both frames need their final ranges before getX and getY are called below.
    pf.top = top;
    pf.bottom = bottom;
    vf.top = maxV;
    vf.bottom = 0;

    PointList price, average, tops, bases, flags;
    // Without a day's slot count ("Roots" 0 or absent) there is no x axis: no points.
    if (roots > 0) {
        // A point's slot is its position in the list; its time is not used for x.
        for (size_t i = 0; i < pts.size(); ++i) {
            const double x = pf.getX(float(i));
            price.push_back({x, pf.getY(pts[i].close)});
            average.push_back({x, pf.getY(pts[i].average)});
            tops.push_back({x, vf.getY(float(pts[i].volume))});
            bases.push_back({x, vf.getY(0)});
            // Both coordinates carry the sign, 1 for a close at or above the open and -1 below, so
            // this list holds no positions.
            const double flag = pts[i].close >= pts[i].open ? 1 : -1;
            flags.push_back({flag, flag});
        }
    }
    auto item = [](const char* status, std::vector<PointList> points, float max, float min) {
        auto p = ParamObject::make();
        p->status = status;
        p->pointArray = std::move(points);
        p->maxKline = max;
        p->minKline = min;
        return p;
    };
    kLinetopView->setDrawLineDataArray({item("FSBACKLINETOP", {}, top, bottom),
                                        item("FSLINE", {price}, top, bottom),
                                        item("FSMA", {average}, top, bottom)});
    // The volume item's three lists run in parallel: entry i of tops, bases and flags belongs to
    // the same point.
    kLineendView->setDrawLineDataArray(
        {item("FSBACKLINEBOTTOM", {}, maxV, 0),
         item("FSVOLUME", {std::move(tops), std::move(bases), std::move(flags)}, maxV, 0)});
    // The labels repeat the panel's range, so the column matches the lines beside it: 111 to 98.9
    // in five labels is a step of 3.025.
    topText->labels.maxValue = top;
    topText->labels.minValue = bottom;
    topText->labels.showCount = 5;
    endText->labels.maxValue = maxV;
    endText->labels.minValue = 0;
    // Without a time record the strip keeps the texts it had.
    if (dicTimeCount) {
        middeoView->labels.startTime = dicTimeCount->objectForKey("OpeningTime").description();
        middeoView->labels.midTime = std::string();
        middeoView->labels.endTime = dicTimeCount->objectForKey("CloseingTime").description();
    }
    // The labels are plain fields whose change marks nothing for drawing, so the views are marked
    // here. The casts give the braced list one pointer type.
    for (platform::View* v :
         {static_cast<platform::View*>(kLinetopView.get()),
          static_cast<platform::View*>(kLineendView.get()),
          static_cast<platform::View*>(topText.get()), static_cast<platform::View*>(endText.get()),
          static_cast<platform::View*>(middeoView.get())})
        v->setNeedsDisplay();
}
