/*
 * Finds the panel on top by reading the order of the host's subviews afresh each time, so there is
 * no second record of the stacking to keep in step. Raising a view moves it among its siblings and
 * then tells the observer, while a departure is told through a task posted to the main loop. Host
 * and panels are held weakly, so each use locks them first.
 */
#include "room/RoomSidePanels.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

using namespace platform;

void RoomSidePanels::add(const std::shared_ptr<View>& panel, IsOpen isOpen) {
    if (!panel) return;
    std::erase_if(panels_, [](const Panel& p) { return p.view.expired(); });
    panels_.push_back({panel, std::move(isOpen)});
}

// The pointers lead into panels_, so the result must not be kept across a call to add().
std::vector<std::pair<size_t, const RoomSidePanels::Panel*>> RoomSidePanels::placed() const {
    std::vector<std::pair<size_t, const Panel*>> out;
    auto host = host_.lock();
    if (!host) return out;
    const auto& subviews = host->subviews();
    for (const auto& p : panels_) {
        auto view = p.view.lock();
        if (!view) continue;
        auto at = std::find(subviews.begin(), subviews.end(), view);
        if (at != subviews.end()) out.emplace_back(size_t(at - subviews.begin()), &p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void RoomSidePanels::raise(const std::shared_ptr<View>& view) {
    auto host = host_.lock();
    if (!host || !view || view->superview() != host) return;
    std::shared_ptr<View> highest;
    // The view itself is left out, so it is not placed relative to itself. With no other panel in
    // the host it stays where it is, but the observer is still told.
    for (const auto& [at, panel] : placed()) {
        auto v = panel->view.lock();
        if (v != view) highest = v;
    }
    if (highest) host->insertSubviewAbove(view, highest.get());
    changed();
}

std::shared_ptr<View> RoomSidePanels::top() const {
    const auto panels = placed();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        auto view = it->second->view.lock();
        // A panel added without an isOpen function counts as open whenever it is not hidden.
        if (view && !view->isHidden() && (!it->second->isOpen || it->second->isOpen())) return view;
    }
    return nullptr;
}

bool RoomSidePanels::isOnTop(const View& panel) const {
    return top().get() == &panel;
}

void RoomSidePanels::changed() const {
    if (topChanged) topChanged();
}

void RoomSidePanels::viewLeaving(const View& view) {
    const bool ours = std::any_of(panels_.begin(), panels_.end(),
                                  [&](const Panel& p) { return p.view.lock().get() == &view; });
    if (!ours) return;
    // The view is still among the subviews now, so telling at once would report the old top. The
    // weak pointer keeps the task from touching this object if it is destroyed first.
    std::weak_ptr<int> alive = alive_;
    RoomSidePanels* self = this;
    RunLoop::main().post([alive, self] {
        if (!alive.expired()) self->changed();
    });
}
