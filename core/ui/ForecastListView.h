// ForecastListView: how a page of one subsystem embeds the forecast list that the directory
// builds (the analysts' market forecasts, status 0 for all analysts). The composition root
// registers the maker at launch; without one, an empty list of the same frame stands in and
// a log line says so. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "core/ui/BaseTableView.h"

class ForecastListView {
  public:
    using Maker = std::function<std::shared_ptr<BaseTableView>(const platform::Rect&, int status)>;

    // Registers (or, with an empty maker, removes) the maker.
    static void registerMaker(Maker maker);
    // A new forecast list; never null.
    static std::shared_ptr<BaseTableView> make(const platform::Rect& frame, int status);
};
