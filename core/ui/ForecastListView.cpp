/*
 * Keeps one replaceable maker in a function-local static and falls back to a plain table when it
 * is unset or returns null, so callers can use the result without a null check.
 */
#include "core/ui/ForecastListView.h"

#include "platform/foundation/Log.h"

namespace {

ForecastListView::Maker& forecastListMaker() {
    static ForecastListView::Maker maker;
    return maker;
}

}  // namespace

void ForecastListView::registerMaker(Maker maker) {
    forecastListMaker() = std::move(maker);
}

std::shared_ptr<BaseTableView> ForecastListView::make(const platform::Rect& frame, int status) {
    if (const auto& maker = forecastListMaker())
        if (auto list = maker(frame, status)) return list;
    platform::warn("no forecast list registered");
    return std::make_shared<BaseTableView>(frame);
}
