/*
 * Keeps parsed copies of a list's bar dictionaries, so redraws need no lookups by key. sync
 * compares dictionaries by address and reads only those that differ. series computes from the bars
 * sync gathered, so sync comes first.
 */
#include "market/data/KlineNumbers.h"

void KlineNumbers::sync(const platform::List& list) {
    if (list != list_) {
        list_ = list;
        places_.clear();
    }
    const size_t n = list ? list->count() : 0;
    bool changed = places_.size() != n;
    places_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const platform::Value& entry = list->items()[i];
        Place& p = places_[i];
        const platform::Dictionary* now = entry.dictPtr();
        if (now == p.dict.get()) continue;
        changed = true;
        p.dict = entry.asDict();
        p.bar = p.dict != nullptr;
        // Cleared before the bar check, so a place that stops being a bar keeps no old prices.
        p.numbers = CKLine();
        if (!p.bar) continue;
        p.numbers.m_nClosePrice = p.dict->objectForKey("last").floatValue();
        p.numbers.m_nOpenPrice = p.dict->objectForKey("open").floatValue();
        p.numbers.m_nMaxPrice = p.dict->objectForKey("high").floatValue();
        p.numbers.m_nMinPrice = p.dict->objectForKey("low").floatValue();
        p.numbers.m_nTime = p.dict->objectForKey("time").integerValue();
    }
    if (!changed) return;
    bars_.clear();
    bars_.reserve(n);
    for (const Place& p : places_)
        if (p.bar) bars_.push_back(p.numbers);
    seriesReady_ = false;
}

const IndicatorSeries& KlineNumbers::series() {
    // The returned reference is to a member, which a later recomputation overwrites.
    if (!seriesReady_) {
        IndicatorPass::compute(bars_.data(), bars_.size(), series_);
        seriesReady_ = true;
    }
    return series_;
}
