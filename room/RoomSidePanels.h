// RoomSidePanels: the panels that share the live room's area beside the left bar: the left
// bar's pop container (analyst card, chat, calls), the wallet panel and the red-packet form
// opened from it, and the call-robot panel. The one opened last lies over the others; the
// room's views above them all (the status strip, the link banner, toasts, and the pushed call
// card while it is out) keep their places. The panels register here when they are made; the
// room's root view (RoomView) says when a view leaves it, and the one observer (the left bar,
// which marks the icon of the panel on top) hears whenever the top may have changed. Main
// thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

class RoomSidePanels {
  public:
    // Whether a panel is open now (slid in, not hidden): only open panels can be on top.
    using IsOpen = std::function<bool()>;

    RoomSidePanels() = default;
    RoomSidePanels(const RoomSidePanels&) = delete;
    RoomSidePanels& operator=(const RoomSidePanels&) = delete;

    // The room's view, which holds the panels.
    void setHost(const std::shared_ptr<platform::View>& host) { host_ = host; }
    // A panel of the area (held weakly; one that has died drops out).
    void add(const std::shared_ptr<platform::View>& panel, IsOpen isOpen);
    // Lays the view (a panel, or a notice over them) right over the highest panel in the room's
    // view; it stays under what lies over all panels. The observer hears of it.
    void raise(const std::shared_ptr<platform::View>& view);
    // The open panel over the other open ones; null when none is open.
    [[nodiscard]] std::shared_ptr<platform::View> top() const;
    [[nodiscard]] bool isOnTop(const platform::View& panel) const;

    // Told whenever the top may have changed.
    std::function<void()> topChanged;
    // A panel opened or closed.
    void changed() const;
    // A view is about to leave the room's view: when it is a panel, the observer hears of it
    // once it is gone.
    void viewLeaving(const platform::View& view);

  private:
    struct Panel {
        std::weak_ptr<platform::View> view;
        IsOpen isOpen;
    };
    // The panels in the room's view, lowest first, with their places there.
    std::vector<std::pair<size_t, const Panel*>> placed() const;

    std::weak_ptr<platform::View> host_;
    std::vector<Panel> panels_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
