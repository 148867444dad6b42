/*
 * Turns a range of bar indices into frame coordinates for candles and average lines, and turns
 * instrument and cycle codes into display names. The point functions clamp the asked range to the
 * data, then map the index through getX and each price through getY. Candles come either from the
 * bar dictionaries or from numbers already read out of them, with the same point order. Name
 * lookups try the stored kinds before the built-in table where both apply.
 */
#include "market/data/KLineUtil.h"

#include <algorithm>
#include <map>

#include "core/store/SaveRoom.h"

// Looks up and converts four prices per bar on every call, unlike resultKlineQuoteArrayWithBars,
// which takes them ready-made.
std::vector<PointList> KLineUtil::resultKlineQuoteArrayWithArray(const platform::List& bars,
                                                                 const ChartFrame& f, int32_t start,
                                                                 int32_t end) {
    std::vector<PointList> out;
    if (!bars || end < start) return out;
    const auto n = static_cast<int32_t>(bars->count());
    const int32_t from = std::max(start, 0);
    const int32_t to = std::min(end, n - 1);
    // Guards the cast: with start 10 and five bars, to is 4 and to - from + 1 is -5, which as
    // size_t would ask reserve for an enormous size.
    if (to >= from) out.reserve(size_t(to - from + 1));
    for (int32_t i = from; i <= to; ++i) {
        const platform::Dict d = bars->objectAtIndex(size_t(i)).asDict();
        // A skipped entry leaves no gap in out, so a position in the result is not a bar index;
        // the x in the points still belongs to index i.
        if (!d) continue;
        const double x = f.getX(float(i));
        out.push_back({{x, f.getY(d->objectForKey("high").floatValue())},
                       {x, f.getY(d->objectForKey("low").floatValue())},
                       {x, f.getY(d->objectForKey("open").floatValue())},
                       {x, f.getY(d->objectForKey("last").floatValue())}});
    }
    return out;
}

// Works on the places of the last KlineNumbers::sync, so that has to run after the list changes
// and before this call.
std::vector<PointList> KLineUtil::resultKlineQuoteArrayWithBars(const KlineNumbers& bars,
                                                                const ChartFrame& f, int32_t start,
                                                                int32_t end) {
    std::vector<PointList> out;
    if (end < start) return out;
    const auto n = static_cast<int32_t>(bars.count());
    const int32_t from = std::max(start, 0);
    const int32_t to = std::min(end, n - 1);
    if (to >= from) out.reserve(size_t(to - from + 1));
    for (int32_t i = from; i <= to; ++i) {
        // at() gives zeros for such a place, which would otherwise be drawn as a candle at price
        // 0.
        if (!bars.isBar(size_t(i))) continue;
        const CKLine& k = bars.at(size_t(i));
        const double x = f.getX(float(i));
        out.push_back({{x, f.getY(k.m_nMaxPrice)},
                       {x, f.getY(k.m_nMinPrice)},
                       {x, f.getY(k.m_nOpenPrice)},
                       {x, f.getY(k.m_nClosePrice)}});
    }
    return out;
}

PointList KLineUtil::resultMAWithArray(const std::vector<float>& values, const ChartFrame& f,
                                       int32_t start, int32_t end, int32_t) {
    PointList out;
    if (values.empty() || end < start) return out;
    const int32_t from = std::max(start, 0);
    // The clamp keeps values[i] in bounds; a start past the last value leaves the loop with
    // nothing to do and the result empty.
    const int32_t to = std::min(end, static_cast<int32_t>(values.size()) - 1);
    for (int32_t i = from; i <= to; ++i) out.push_back({f.getX(float(i)), f.getY(values[i])});
    return out;
}

// The first stored kind whose "Coding" equals the code wins, and its name is returned even if
// empty; the fixed table is reached only when no kind matches or none are stored.
std::string KLineUtil::resultKlineType(const std::string& code) {
    const platform::List kinds = SaveRoom::getKindNames();
    if (kinds) {
        for (size_t i = 0; i < kinds->count(); ++i) {
            const platform::Dict d = kinds->objectAtIndex(i).asDict();
            if (d && d->objectForKey("Coding").string() == code)
                return d->objectForKey("name").description();
        }
    }
    return resultKlineType11(code);
}

std::string KLineUtil::resultKlineType11(const std::string& code) {
    // Built once on the first call. Keys match exactly, including case, and an unknown code gives
    // an empty string.
    static const std::map<std::string, std::string> names = {{"XAU", "伦敦金"},
                                                             {"XAGUSD", "现货白银"},
                                                             {"XAG", "伦敦银"},
                                                             {"AG15", "现货白银9995"},
                                                             {"AU0001", "沪金指数"},
                                                             {"AG0001", "沪银指数"},
                                                             {"ZAUCNY", "纸黄金(人民币)"},
                                                             {"ZAGCNY", "纸白银(人民币)"},
                                                             {"USD", "美元指数"},
                                                             {"CONC", "美原油连续"},
                                                             {"DSL0S", "0#柴油"},
                                                             {"GSL93S", "93#汽油"},
                                                             {"JGTZJ", "交割调整价"},
                                                             {"QHO10S", "前海油10"},
                                                             {"QHO20S", "前海油20"},
                                                             {"QHO50S", "前海油50"}};
    auto it = names.find(code);
    return it == names.end() ? std::string() : it->second;
}

std::string KLineUtil::resultKlineTime(const std::string& cycle) {
    // The keys are not ordered by length: "6" is the daily line while "7" is four hours, so
    // comparing codes does not compare durations.
    static const std::map<std::string, std::string> names = {
        {"1", "1分钟"}, {"2", "5分钟"}, {"3", "15分钟"}, {"4", "30分钟"},
        {"5", "1小时"}, {"6", "日线"},  {"7", "4小时线"}};
    auto it = names.find(cycle);
    return it == names.end() ? std::string() : it->second;
}
