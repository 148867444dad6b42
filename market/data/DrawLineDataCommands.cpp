// The analyst's chart commands (packet 20005, "KLINECHANGE"), room mode only.
//
// Chart command body, big-endian (a and b: low 16 bits of their 32-bit counts):
//   0      4   not read
//   4      4   room number (signed)
//   8      4   byte count a          12     a   text, not used
//   12+a   4   sequence number       16+a   4   byte count b
//   20+a   b   UTF-8 JSON {"changeStates", "states": [state text, ...]}
// Each state is a JSON text whose members are read flat (Utils::componString).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/net/JsonHelper.h"
#include "core/net/UtilsPacket.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "market/data/DrawLineData.h"

using platform::Dictionary;

namespace {

// Parsing stops at the first character that cannot continue a whole number, so "6.5" gives 6. Text
// without a leading number gives 0, which a type 8 state takes as a bound that was not given.
int64_t toInt64(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The low 16 bits of the 32-bit count at `at`, or nothing when the count is not there.
bool lowCount(std::span<const uint8_t> body, size_t at, size_t& count) {
    if (!Utils::fits(body, at, 4)) return false;
    // Bytes 00 01 00 05 yield 5. A result is at most 65535, so offsets built from it, such as 20 +
    // a, cannot wrap.
    count = (size_t(body[at + 2]) << 8) | body[at + 3];
    return true;
}

}  // namespace

void DrawLineData::KlineChange(const platform::Notification& n) {
    handleChartCommand(Notifications::packetBody(n));
}

// The first match wins, and entries that are no dictionaries are passed over. applyStates and
// recentre turn the -1 into bar 0.
int32_t DrawLineData::barIndexOfTime(int64_t time) const {
    const platform::List& bars = KLineLoaclSaveArray;
    for (size_t i = 0; i < bars->count(); ++i) {
        const platform::Dict d = bars->objectAtIndex(i).asDict();
        if (d && d->objectForKey("time").integerValue() == time) return int32_t(i);
    }
    return -1;
}

void DrawLineData::handleChartCommand(std::span<const uint8_t> body) {
    if (delegateIsLooking()) return;
    if (!Utils::fits(body, 4, 4)) return;
    if (std::to_string(Utils::byteToInt(body, 4)) != roomIds) return;
    size_t a = 0, b = 0;
    if (!lowCount(body, 8, a)) return;
    // A command shorter than its counts is skipped whole.
    if (!Utils::fits(body, 12 + a, 4) || !lowCount(body, 16 + a, b) ||
        !Utils::fits(body, 20 + a, b))
        return;
    const int32_t seq = Utils::byteToInt(body, 12 + a);
    const std::string_view text(reinterpret_cast<const char*>(body.data()) + 20 + a, b);
    const auto json = JsonHelper::initWithJosnString(text);

    // -1 stands for no sequence number recorded yet. A repeated number skips the states but still
    // reaches the redraw checks below.
    if (!(kAssRow != -1 && kAssRow == seq)) {
        // Drawn lines last for one command: unless a state of type 1 to 3 sets the flag again, the
        // next drawKLine leaves them out.
        ishasLine = false;
        bool zoomed = false;
        const platform::List states = json->m_isArray ? nullptr : json->GetArray("states");
        // Returning here leaves kAssRow unchanged, so the same command is applied if it comes
        // again.
        if (!applyStates(states, json->m_json, zoomed)) return;
        // Done after the loop, because a type 8 state behind the zoom can still change
        // serviceMedioTime and the window.
        if (zoomed) recentre();
    }
    if (isReloadKline) {
        isChangeCycle = true;
        // The type 7 state built this request. The drawKLine that follows shows the bars held at
        // that moment.
        if (reloadRequest_) sendRequest(reloadRequest_);
        drawKLine();
        isReloadKline = false;
    } else if (refashKlind) {
        drawKLine();
        refashKlind = false;
    }
    kAssRow = seq;
}

// Gives false only when a type 8 state meets an empty bar list; what earlier states changed stays
// changed. A missing list counts as success with nothing to apply.
bool DrawLineData::applyStates(const platform::List& states, const platform::Dict& command,
                               bool& zoomed) {
    if (!states) return true;
    const int32_t lastBar = static_cast<int32_t>(KLineLoaclSaveArray->count()) - 1;
    for (size_t s = 0; s < states->count(); ++s) {
        const std::string state = states->objectAtIndex(s).description();
        auto member = [&state](const char* name) { return Utils::componString(state, name); };
        const int64_t type = toInt64(member("type"));
        // Set for unknown types too, so a new command with at least one state leads to a redraw
        // unless applyStates fails.
        refashKlind = true;
        switch (type) {
            case 1:
            case 2:
            case 3:
                // The whole command is kept, not this one state, because drawKLineView later hands
                // it to the line overlays.
                lineDictionary = command;
                ishasLine = true;
                break;
            case 4: {
                const auto chosen = int32_t(toInt64(member("indextype")));
                // 3 adds BOLL to the current choice: 1 becomes 4 and 2 becomes 5, while values
                // above 3 stay, so repeating it changes nothing.
                if (chosen == 3)
                    indexType = indexType <= 3 ? indexType + 3 : indexType;
                else
                    indexType = chosen;
                break;
            }
            case 6: {
                const float width = float(toInt64(member("zoom"))) * 0.5f;
                // A zoom of 0 has no bar width to show; the chart keeps its own.
                if (width > 0) {
                    kLineWidth = width;
                    zoomed = true;
                }
                break;
            }
            case 7: {
                const std::string market = member("markettype");
                const std::string kind = member("kindtype");
                const std::string cycle = member("klinecycle");
                // The size test comes first to keep the indexing in range. Market and cycle
                // compare as numbers, the kind as text.
                if (kLineCodeArray.size() != 3 || toInt64(market) != toInt64(kLineCodeArray[0]) ||
                    kind != kLineCodeArray[1] || toInt64(cycle) != toInt64(kLineCodeArray[2]))
                    isReloadKline = true;
                klineCycle = int32_t(toInt64(cycle));
                reloadRequest_ = Dictionary::make({{"knum", 300},
                                                   {"ktime", 0},
                                                   {"mtype", market},
                                                   {"kcode", kind},
                                                   {"korder", 0},
                                                   {"ktype", cycle},
                                                   {"pt", "1"}});
                // Must follow the comparison above, which needs the previous values.
                kLineCodeArray = {market, kind, cycle};
                if (auto d = timeDelegate.lock())
                    d->viewPingzhong(kind, std::to_string(toInt64(cycle)));
                break;
            }
            case 8: {
                int64_t first = toInt64(member("screenfirstdatetime"));
                int64_t last = toInt64(member("screenlastdatetime"));
                if (first == 0) first = toInt64(member("firstindex"));
                if (last == 0) last = toInt64(member("lastindex"));
                serviceMedioTime = toInt64(member("time"));
                // serviceMedioTime has already been stored by now, even though the command counts
                // as not applied.
                if (lastBar < 0) return false;
                if (first != 0 || last != 0) {
                    int32_t start = -1, end = -1;
                    // The scan ends at the first bar matching `last`, so a `first` that lies
                    // behind it is not found and falls back to bar 0. An unmatched `last` falls
                    // back to the newest bar.
                    for (int32_t i = 0; i <= lastBar; ++i) {
                        const int64_t t = KLineLoaclSaveArray->objectAtIndex(size_t(i))
                                              .dictValue()
                                              ->objectForKey("time")
                                              .integerValue();
                        if (t == first && start < 0) start = i;
                        if (t == last) {
                            end = i;
                            break;
                        }
                    }
                    // Older bars are requested only when the range begins before the oldest one
                    // held, and not while a reload is due to bring another instrument or cycle.
                    if (first != 0 && first < klineStart && !isReloadKline) getMoreKline();
                    startViewNum = start < 0 ? 0 : start;
                    endViewNum = end < 0 ? lastBar : end;
                } else {
                    // With no range given, the window is centred on serviceMedioTime: bar 100 with
                    // a drawCount of 60 gives 70 to 130.
                    const int32_t k = std::max(barIndexOfTime(serviceMedioTime), 0);
                    const float half = drawCount / 2;
                    int32_t start = int32_t(float(k) - half);
                    int32_t end = std::min(int32_t(float(k) + half), lastBar);
                    if (start < 0) {
                        if (!isReloadKline) getMoreKline();
                        start = 0;
                    }
                    startViewNum = start;
                    endViewNum = end;
                }
                // Both ends are inclusive, so 0 to 99 makes 100. drawKLine divides the chart width
                // by this to get the bar width.
                drawCount = float(endViewNum - startViewNum + 1);
                break;
            }
            default:
                break;
        }
    }
    return true;
}

void DrawLineData::recentre() {
    // Needs a positive kLineWidth, which the type 6 state ensures. A width of 270 at 4.5 per bar
    // gives 60, and drawKLine's division then returns the same 4.5.
    drawCount = float(topFrame.width()) / kLineWidth;
    const int32_t lastBar = static_cast<int32_t>(KLineLoaclSaveArray->count()) - 1;
    const int32_t k = std::max(barIndexOfTime(serviceMedioTime), 0);
    startViewNum = std::max(int32_t(float(k) - drawCount / 2), 0);
    endViewNum = std::min(int32_t(float(k) + drawCount / 2), lastBar);
}
