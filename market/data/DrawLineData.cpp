// K-line requests, replies, live bars and the visible window.
//
// K-line request (10002, session 1): UTF-8 JSON {"knum", "ktime", "mtype", "kcode", "korder",
// "ktype", "pt"} without terminator.
//
// K-line reply (10002), big-endian:
//   0      1   not read
//   1      2   byte count n of the code
//   3      n   instrument code
//   3+n    1   not read
//   4+n    4   bar count c (signed)
//   8+n    24c bars, oldest first: high, low, open, last (float32), time (int64 YYYYMMDDHHMM)
//
// Live bar (10032):
//   0      2   byte count n       2      n   cycle text (not checked)
//   2+n    2   not read           4+n    2   byte count m
//   6+n    m   UTF-8 JSON {"Code", "High", "Low", "Open", "Last", "LastClose", "QuoteTime"}
#include "market/data/DrawLineData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/net/JsonHelper.h"
#include "core/net/UtilsPacket.h"
#include "core/util/Notifications.h"
#include "market/data/MarketLink.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Json.h"

using platform::Array;
using platform::Dict;
using platform::Dictionary;
using platform::List;
using platform::Value;

namespace {

constexpr int32_t kKlineType = 10002;

// Six decimals. The longest finite float takes 47 characters (sign, 39 digits, point, 6 decimals),
// so 64 bytes are enough.
std::string fmtF(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    return buf;
}

Dict barAt(const List& bars, size_t i) {
    return bars->objectAtIndex(i).asDict();
}

// A place without a dictionary counts as time 0. No live minute equals that, so handleLiveBar
// appends after such a place instead of replacing it.
int64_t barTime(const List& bars, size_t i) {
    const Dict d = barAt(bars, i);
    return d ? d->objectForKey("time").integerValue() : 0;
}

// A float cut to a 32-bit whole number; false when it is not finite.
bool toInt32(float v, int32_t& out) {
    if (!std::isfinite(v)) return false;
    // Casting a float outside the int32 range is undefined, so the value is clamped first, as a
    // double because a float cannot hold 2147483647 exactly. The cast then cuts towards zero: 3.9
    // gives 3.
    const double c = std::clamp(double(v), -2147483648.0, 2147483647.0);
    out = static_cast<int32_t>(c);
    return true;
}

// The 12-digit time of a moment in the service's time zone.
std::string shanghaiMinute(int64_t seconds) {
    const auto c = platform::Dates::components(double(seconds), platform::Dates::kShanghai);
    char buf[48];
    // The padded fields give the same 12 digits as the bar times of a reply: 15 December 2014,
    // 09:05 becomes 201412150905. handleLiveBar compares the two as numbers.
    std::snprintf(buf, sizeof buf, "%d%02d%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute);
    return buf;
}

}  // namespace

DrawLineData::~DrawLineData() {
    pageBackTimeout_.cancel();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto id : observers_) center.removeObserver(id);
}

// Drops the old observers first, so a second call does not register them twice. That also removes
// a KlineDraw observer added earlier through observeKlineDraw, so a quotes-mode owner must call
// that one after this. The model must already be owned by a shared_ptr, or weak_from_this gives an
// empty pointer and the callbacks do nothing.
void DrawLineData::initData() {
    remoNotification();
    KLineLoaclSaveArray = Array::make();
    kLineCodeArray.clear();
    klineCycle = 6;
    klineStart = 0;
    isChangeCycle = false;
    isloadingMoreKline = false;
    drawCount = 0;
    startViewNum = endViewNum = 0;
    kLineWidth = 3.0f;
    currentViewArray = Array::make();
    winMax = 0;
    winMin = std::numeric_limits<float>::max();
    startTime = middoTime = endTime = "0";
    ma5Arr.clear();
    ma10Arr.clear();
    drawArray.clear();
    indexType = 1;
    isLooking = false;
    kAssRow = -1;
    lineDictionary = nullptr;
    ishasLine = isReloadKline = refashKlind = false;
    serviceMedioTime = 0;
    asked_.clear();
    barsCode_.clear();

    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<DrawLineData> weak = weak_from_this();
    observers_.push_back(
        center.addObserver(weak, Notifications::KLINE_NOWDATA, [weak](const auto& n) {
            if (auto self = weak.lock()) self->klineNowData(n);
        }));
    if (!isQuotes) {
        observeKlineDraw();
        observers_.push_back(
            center.addObserver(weak, Notifications::KLINECHANGE, [weak](const auto& n) {
                if (auto self = weak.lock()) self->KlineChange(n);
            }));
    }
}

// Each call adds one more observer, so calling it again without remoNotification in between
// delivers every reply twice.
void DrawLineData::observeKlineDraw() {
    std::weak_ptr<DrawLineData> weak = weak_from_this();
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        weak, Notifications::KlineDraw, [weak](const auto& n) {
            if (auto self = weak.lock()) self->KlineDraw(n);
        }));
}

void DrawLineData::remoNotification() {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (auto id : observers_) center.removeObserver(id);
    observers_.clear();
}

// Without a delegate, or with one that is gone, the answer is false and replies are taken.
bool DrawLineData::delegateIsLooking() {
    auto d = timeDelegate.lock();
    return d && d->isShowLookingAt();
}

// A request that cannot be written as JSON is neither sent nor remembered. Otherwise its code
// joins the queue in sending order, which takeAnswer relies on to match replies.
void DrawLineData::sendRequest(const Dict& request) {
    auto text = platform::Json::write(Value(request));
    if (!text.isOk()) return;
    // A few unanswered requests are remembered; replies lost beyond them are not waited for.
    constexpr size_t kMaxAsked = 16;
    asked_.push_back(request->objectForKey("kcode").description());
    if (asked_.size() > kMaxAsked) asked_.pop_front();
    const std::string& t = text.value();
    MarketLink::send(kKlineType,
                     std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(t.data()), t.size()),
                     1);
}

// Ignored while a page back is waiting, since the reply to this request would be joined to the old
// bars as if it were the older page. isChangeCycle makes the next reply start from an empty list.
void DrawLineData::getKLineWithCycle(int32_t cycle, const std::string& code) {
    if (isloadingMoreKline) return;
    isChangeCycle = true;
    klineCycle = cycle;
    klineStart = 0;
    // Entry 1 is the code that live bars are checked against and that getMoreKline asks for; both
    // refuse to work unless the array has exactly three entries.
    kLineCodeArray = {"1", code, std::to_string(cycle)};
    sendRequest(Dictionary::make({{"knum", 300},
                                  {"ktime", 0},
                                  {"mtype", 1},
                                  {"kcode", code},
                                  {"korder", 0},
                                  {"ktype", std::to_string(cycle)},
                                  {"pt", "1"}}));
}

void DrawLineData::getOldKLine() {
    if (isloadingMoreKline) return;
    klineStart = 0;
    sendRequest(Dictionary::make({{"knum", 300},
                                  {"ktime", 0},
                                  {"mtype", 1},
                                  {"kcode", "XAU"},
                                  {"korder", 0},
                                  {"ktype", "6"},
                                  {"pt", "1"}}));
    kLineCodeArray = {"1", "PMAU", "6"};
}

// Asks for the bars up to klineStart, the time of the oldest bar held. The flag blocks further
// requests until a reply, a reply for another instrument or the timer clears it.
void DrawLineData::getMoreKline() {
    if (kLineCodeArray.size() != 3 || isloadingMoreKline) return;
    isloadingMoreKline = true;
    sendRequest(Dictionary::make({{"knum", 300},
                                  {"ktime", klineStart},
                                  {"mtype", 1},
                                  {"kcode", kLineCodeArray[1]},
                                  {"ktype", std::to_string(klineCycle)},
                                  {"pt", "1"}}));
    startPageBackTimer();
}

void DrawLineData::startPageBackTimer() {
    // A timer left from an earlier page back would otherwise clear the flag too early for the new
    // one.
    pageBackTimeout_.cancel();
    std::weak_ptr<DrawLineData> weak = weak_from_this();
    pageBackTimeout_ =
        platform::RunLoop::main().schedule(platform::secondsF(kPageBackTimeoutSeconds), [weak] {
            // No answer: the chart may ask again (and take fresh requests).
            if (auto self = weak.lock()) self->isloadingMoreKline = false;
        });
}

// Matches the oldest request for the code and forgets everything up to it. With XAU, PMAU, XAU
// waiting, a reply for PMAU leaves only the last XAU. An empty code matches the oldest request; a
// code not in the queue changes nothing.
bool DrawLineData::takeAnswer(const std::string& code) {
    for (auto it = asked_.begin(); it != asked_.end(); ++it) {
        if (!code.empty() && *it != code) continue;
        asked_.erase(asked_.begin(), it + 1);
        return true;
    }
    return false;
}

// Takes a reply only if it answers one of this model's requests, then hands it to
// handleKlineReply. The request is ticked off before the delegate is asked, so a reply ignored
// while the room shows its own panel does not stay in the queue; a page back ignored this way is
// released by its timer.
void DrawLineData::KlineDraw(const platform::Notification& n) {
    const std::span<const uint8_t> body = Notifications::packetBody(n);
    // The instrument the reply names (bytes 1-2: its length, then the code).
    std::string code;
    if (Utils::fits(body, 1, 2)) {
        const size_t length = size_t(Utils::byteToShort(body, 1) & 0xffff);
        if (Utils::fits(body, 3, length))
            code.assign(reinterpret_cast<const char*>(body.data()) + 3, length);
    }
    // A reply that names no instrument is taken to be for the oldest request.
    if (code.empty() && !asked_.empty()) code = asked_.front();
    // Another chart's reply (or an answer to no request of this model) is not taken.
    if (!takeAnswer(code)) return;
    if (delegateIsLooking()) return;
    // A page back joins bars of the instrument held only: the live room's first chart asks for
    // "XAU" while it records "PMAU", whose older bars would not belong in front of them.
    if (isloadingMoreKline && !barsCode_.empty() && code != barsCode_) {
        isloadingMoreKline = false;
        pageBackTimeout_.cancel();
        return;
    }
    handleKlineReply(body);
    barsCode_ = code;
}

// Replaces the bars held, or puts a page back in front of them, then resets the window to the
// newest bars and draws or informs the owner. It does not check the instrument; KlineDraw does
// that.
void DrawLineData::handleKlineReply(std::span<const uint8_t> body) {
    if (delegateIsLooking()) return;
    if (klineStart == 0 || isChangeCycle) {
        KLineLoaclSaveArray = Array::make();
        isChangeCycle = false;
    }
    const List aside = KLineLoaclSaveArray;
    List bars = Array::make();

    const int32_t n = Utils::byteToShort(body, 1) & 0xffff;
    // One unread byte, two for the length, n for the code and one more unread. A 3-byte code puts
    // the count at 7 and the first bar at 11.
    const size_t countAt = 4 + size_t(n);
    int64_t count = Utils::fits(body, countAt, 4) ? Utils::byteToInt(body, countAt) : 0;
    const size_t first = countAt + 4;
    // Whole bars that really fit in the body. The comparison keeps the unsigned subtraction from
    // wrapping on a short body. With the first bar at 11 and 60 bytes in all, 49 / 24 leaves room
    // for 2, and the clamp below holds any larger or negative count to that.
    const size_t room = body.size() > first ? (body.size() - first) / 24 : 0;
    count = std::clamp<int64_t>(count, 0, int64_t(room));
    if (isloadingMoreKline && count > 0) --count;  // the bar the page back started from
    auto& items = bars->items();
    items.reserve(size_t(count) + (aside ? aside->count() : 0));
    for (int64_t i = 0; i < count; ++i) {
        const size_t at = first + size_t(i) * 24;
        const int64_t time = Utils::bytes2Long(body, at + 16);
        // Bars come oldest first, so the first one's time is where the next page back starts.
        if (i == 0) klineStart = time;
        items.emplace_back(Dictionary::make({{"high", fmtF(Utils::byte2float(body, at))},
                                             {"low", fmtF(Utils::byte2float(body, at + 4))},
                                             {"open", fmtF(Utils::byte2float(body, at + 8))},
                                             {"last", fmtF(Utils::byte2float(body, at + 12))},
                                             {"time", std::to_string(time)}}));
    }
    // A page back that brought its start bar only still set the start from it.
    if (isloadingMoreKline && count == 0 && room > 0)
        klineStart = Utils::bytes2Long(body, first + 16);
    // The held bars follow the older page, which keeps the list oldest first. With isLooking set
    // they are left out and the page alone remains.
    if (isloadingMoreKline && !isLooking && aside) bars->addObjectsFromArray(*aside);
    KLineLoaclSaveArray = bars;

    // Cleared before the owner is called, so that it may ask for the next page from within
    // klineDataComeback.
    isloadingMoreKline = false;
    pageBackTimeout_.cancel();
    const auto total = static_cast<int32_t>(bars->count());
    // Shows the newest 120 bars at most: 300 bars give a window from 180 to 299. With no bars the
    // window is 0 to -1 and the bar width stays as it was, since dividing by drawCount would be a
    // division by zero.
    drawCount = float(std::min(total, 120));
    startViewNum = total - int32_t(drawCount);
    endViewNum = total - 1;
    if (drawCount > 0) kLineWidth = float(topFrame.width()) / drawCount;
    computeAverages();
    if (isQuotes) {
        if (klineDataComeback) klineDataComeback(bars);
    } else {
        drawKLine();
    }
}

void DrawLineData::klineNowData(const platform::Notification& n) {
    handleLiveBar(Notifications::packetBody(n));
}

// Puts a live bar at the end of the bars held, or over the last one when it is of the same minute,
// then tells the owner. It draws nothing itself.
void DrawLineData::handleLiveBar(std::span<const uint8_t> body) {
    if (body.empty() || !Utils::fits(body, 0, 2)) return;
    const size_t n = size_t(Utils::byteToShort(body, 0) & 0xffff);
    const auto text = Utils::byteToShortString(body, 4 + n);
    if (!text) return;
    const auto json = JsonHelper::initWithJosnData(*text);
    if (json->m_isArray || json->m_json->count() == 0) return;
    const Dict obj = json->m_json;
    const std::string code = obj->objectForKey("Code").string();
    // After a switch of instrument the recorded code is already the new one while the bars held
    // are still the old one's. The two checks together drop the live bars of both until the reply
    // arrives.
    if (kLineCodeArray.size() != 3 || code != kLineCodeArray[1]) return;
    // Nor a bar of another instrument than the bars held.
    if (!barsCode_.empty() && code != barsCode_) return;
    const int64_t quoteTime = obj->objectForKey("QuoteTime").integerValue();
    const std::string minute = shanghaiMinute(quoteTime);
    const Dict bar = Dictionary::make({{"high", fmtF(obj->objectForKey("High").floatValue())},
                                       {"low", fmtF(obj->objectForKey("Low").floatValue())},
                                       {"open", fmtF(obj->objectForKey("Open").floatValue())},
                                       {"last", fmtF(obj->objectForKey("Last").floatValue())},
                                       {"close", fmtF(obj->objectForKey("LastClose").floatValue())},
                                       {"time", minute}});
    bool replaced = false;
    const size_t count = KLineLoaclSaveArray->count();
    // Only the last bar is compared. If it is of 10:30, a quote at 10:30:45 replaces it and one at
    // 10:31:00 is appended. The count test must come first, because count - 1 wraps on an empty
    // list.
    if (count > 0 && barTime(KLineLoaclSaveArray, count - 1) == std::stoll(minute)) {
        KLineLoaclSaveArray->replaceObjectAtIndex(count - 1, Value(bar));
        replaced = true;
    } else {
        KLineLoaclSaveArray->addObject(Value(bar));
        // The window grows by the new bar at its right end; its start stays until the next
        // redrawWithLeft.
        endViewNum += 1;
    }
    computeAverages();
    if (klineNowDataComeback) klineNowDataComeback(obj, replaced);
}

// Sets the visible window, the price scale and the three time labels from a bar range that may be
// fractional. A range that is not finite leaves everything as it was.
void DrawLineData::redrawWithLeft(float left, float right) {
    int32_t l = 0, r = 0;
    if (!toInt32(left, l) || !toInt32(right, r)) return;  // no window to show
    startViewNum = l;
    endViewNum = r;
    // The frames take the range uncut, so the picture can move by parts of a bar, while the bar
    // indexes are cut and clamped. In room mode right is the index of the last bar, so 1 is added
    // to give it a full slot: 180 to 299 spans 120 slots.
    for (const auto& f : {chart1Frame, chart2Frame}) {
        f->left = left;
        f->right = isQuotes ? right : right + 1;
    }
    const List& bars = KLineLoaclSaveArray;
    const auto count = static_cast<int32_t>(bars->count());
    if (count == 0) return;
    startViewNum = std::max(startViewNum, 0);
    endViewNum = std::min(endViewNum, count - 1);
    List window = Array::make();
    for (int32_t i = startViewNum; i <= endViewNum; ++i)
        window->addObject(bars->objectAtIndex(size_t(i)));
    currentViewArray = window;
    // A range wholly outside the bars leaves an empty window but keeps the earlier scale and
    // labels.
    if (window->count() == 0) return;
    winMax = 0;
    winMin = 999999;
    const KlineNumbers& numbers = this->numbers();
    // The indexes are already clamped to the bars held, which numbers() has just been synced with.
    // Only the bars' highs and lows count here, not the averages.
    for (int32_t i = startViewNum; i <= endViewNum; ++i) {
        winMax = std::max(winMax, numbers.at(size_t(i)).m_nMaxPrice);
        winMin = std::min(winMin, numbers.at(size_t(i)).m_nMinPrice);
    }
    auto cut = [this](const std::string& t) -> std::string {
        const std::string full = getTime(t);
        if (full == "--") return full;
        // From 2014/12/15 09:05, cycle 6 shows 2014/12/15 and the other cycles show 12/15 09:05.
        return klineCycle == 6 ? full.substr(0, 10) : full.substr(5, 11);
    };
    auto timeText = [&](size_t i) {
        const Dict d = barAt(window, i);
        return cut(d ? d->objectForKey("time").description() : std::string());
    };
    startTime = timeText(0);
    // With 120 bars this is the one at 60; with a single bar all three labels are the same.
    middoTime = timeText(window->count() / 2);
    endTime = timeText(window->count() - 1);
    chart1Frame->top = winMax;
    chart1Frame->bottom = winMin;
    // In room mode the call only prepares the window, and drawing is left to the caller.
    if (isQuotes) drawKLineQuote();
}

// Syncs on every call, so code that changes the list needs no separate step to refresh the
// numbers, as long as it reads them through here.
KlineNumbers& DrawLineData::numbers() const {
    numbers_.sync(KLineLoaclSaveArray);
    return numbers_;
}

std::vector<float> DrawLineData::closes() const {
    const KlineNumbers& n = numbers();
    std::vector<float> last(n.count());
    for (size_t i = 0; i < n.count(); ++i) last[i] = n.at(i).m_nClosePrice;
    return last;
}

namespace {

// One average's sum moved on by one bar and its value there.
inline void slide(const float* in, float* out, int32_t i, int32_t k, float divisor, float& sum) {
    // Needs i >= k. For 1, 2, 3, 4 and k = 3 the sum goes from 6 to 6 + 4 - 1 = 9, an average of
    // 3. Adding before subtracting affects the float rounding, and as both average functions go
    // through here, their results agree.
    sum += in[i];
    sum -= in[i - k];
    out[i] = sum / divisor;
}

}  // namespace

std::vector<float> DrawLineData::getMa(int32_t n) const {
    return movingAverage(closes(), n);
}

void DrawLineData::computeAverages() {
    KlineNumbers& n = numbers();
    if (n.bars().size() == n.count()) {
        // Every place holds a bar: the one pass has the averages of these closes.
        ma5Arr = n.series().ma5;
        ma10Arr = n.series().ma10;
        return;
    }
    // Some places hold no bar. closes() puts 0 there, which pulls the averages around them down
    // but keeps each average at the index of its bar.
    auto averages = movingAverages(closes(), 5, 10);
    ma5Arr = std::move(averages[0]);
    ma10Arr = std::move(averages[1]);
}

// A period below 1 counts as 1, and a series shorter than the period gives an empty result. Closes
// 1 to 6 with n = 5 give 0, 0, 0, 0, 3, 4, so an entry has the same index as its bar.
std::vector<float> DrawLineData::movingAverage(const std::vector<float>& last, int32_t n) {
    const int32_t k = std::max(n, 1);
    const auto count = static_cast<int32_t>(last.size());
    std::vector<float> out;
    if (count < k) return out;
    // The first k - 1 entries stay 0 (no average yet); the rest are written in place.
    out.resize(size_t(count));
    const float* in = last.data();
    float* o = out.data();
    const float divisor = float(k);
    float sum = 0;
    for (int32_t i = 0; i < k; ++i) sum += in[i];
    o[k - 1] = sum / divisor;
    for (int32_t i = k; i < count; ++i) slide(in, o, i, k, divisor, sum);
    return out;
}

std::array<std::vector<float>, 2> DrawLineData::movingAverages(const std::vector<float>& last,
                                                               int32_t n1, int32_t n2) {
    const int32_t k1 = std::max(n1, 1), k2 = std::max(n2, 1);
    const auto count = static_cast<int32_t>(last.size());
    // Each average must decide for itself whether it has enough closes: with 7 of them, the 5-bar
    // average has 7 entries and the 10-bar one is empty.
    if (count < k1 || count < k2) return {movingAverage(last, n1), movingAverage(last, n2)};
    std::array<std::vector<float>, 2> out;
    out[0].resize(size_t(count));
    out[1].resize(size_t(count));
    const float* in = last.data();
    float* o1 = out[0].data();
    float* o2 = out[1].data();
    const float divisor1 = float(k1), divisor2 = float(k2);
    float sum1 = 0, sum2 = 0;
    for (int32_t i = 0; i < k1; ++i) sum1 += in[i];
    o1[k1 - 1] = sum1 / divisor1;
    for (int32_t i = 0; i < k2; ++i) sum2 += in[i];
    o2[k2 - 1] = sum2 / divisor2;
    // The shorter period runs alone until the longer one has its first window.
    for (int32_t i = k1; i < k2; ++i) slide(in, o1, i, k1, divisor1, sum1);
    // At most one of these two loops runs. For 5 and 10 the first one fills 5 to 9, and both
    // averages go on together from 10.
    for (int32_t i = k2; i < k1; ++i) slide(in, o2, i, k2, divisor2, sum2);
    for (int32_t i = std::max(k1, k2); i < count; ++i) {
        slide(in, o1, i, k1, divisor1, sum1);
        slide(in, o2, i, k2, divisor2, sum2);
    }
    return out;
}

std::string DrawLineData::getTime(const std::string& time) {
    // A time that is not the full 12 digits has no date to show.
    if (time.size() < 12) return "--";
    // 201412150905 becomes 2014/12/15 09:05. Only the length is checked, not that the characters
    // are digits, and anything after the twelfth stays at the end.
    return time.substr(0, 4) + "/" + time.substr(4, 2) + "/" + time.substr(6, 2) + " " +
           time.substr(8, 2) + ":" + time.substr(10);
}
