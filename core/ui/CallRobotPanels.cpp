/*
 * Holds the two makers in function-local statics, made empty on first use, and calls them on
 * demand. While a maker is empty the panel comes back null, so callers must test it; a
 * registration replaces both makers together.
 */
#include "core/ui/CallRobotPanels.h"

namespace {

CallRobotPanels::HistoryMaker& historyMaker() {
    static CallRobotPanels::HistoryMaker maker;
    return maker;
}

CallRobotPanels::CardMaker& cardMaker() {
    static CallRobotPanels::CardMaker maker;
    return maker;
}

}  // namespace

void CallRobotPanels::registerMakers(HistoryMaker history, CardMaker card) {
    historyMaker() = std::move(history);
    cardMaker() = std::move(card);
}

std::shared_ptr<CallHistoryPanel> CallRobotPanels::makeHistory(const platform::Rect& frame) {
    return historyMaker() ? historyMaker()(frame) : nullptr;
}

std::shared_ptr<CallCardPanel> CallRobotPanels::makeCard(const platform::Rect& frame) {
    return cardMaker() ? cardMaker()(frame) : nullptr;
}

void CallRobotPanels::resetForTesting() {
    registerMakers(nullptr, nullptr);
}
