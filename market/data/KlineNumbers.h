// KlineNumbers: the numbers of a K-line model's bar dictionaries, read once. A bar is read from
// its dictionary ("high", "low", "open", "last", "time") when it first shows up in the list
// (a new reply, a live bar), not on every redraw; the indicator series of the bars are computed
// once per change of them (IndicatorPass). A place of the list that holds another dictionary
// than before is read again, so a bar replaced in the list is seen; a bar dictionary changed in
// place is not (the model replaces bars, it does not edit them). Owned by DrawLineData; main
// thread.
#pragma once

#include <cstddef>
#include <vector>

#include "market/data/CKLine.h"
#include "market/data/IndicatorPass.h"
#include "platform/foundation/Value.h"

class KlineNumbers {
  public:
    // Brings the numbers up to the list (nullptr: no bars).
    void sync(const platform::List& list);

    // Places of the list, as of the last sync.
    size_t count() const { return places_.size(); }
    // Whether the place holds a bar dictionary.
    bool isBar(size_t i) const { return places_[i].bar; }
    // The place's numbers; all 0 when it holds no bar dictionary.
    const CKLine& at(size_t i) const { return places_[i].numbers; }
    // The bars alone, in list order (what CKLineIndex::appendKlines gives for the list).
    const std::vector<CKLine>& bars() const { return bars_; }
    // The indicator series of bars().
    const IndicatorSeries& series();

  private:
    struct Place {
        platform::Dict dict;  // held, so that its address names it while it is here
        CKLine numbers;
        bool bar = false;
    };
    platform::List list_;
    std::vector<Place> places_;
    std::vector<CKLine> bars_;
    IndicatorSeries series_;
    bool seriesReady_ = false;
};
