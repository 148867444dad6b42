#include "platform/shell/ViewFinder.h"

#include <functional>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Visits visible views in drawing order (later = more on top).
void visit(const std::shared_ptr<View>& v,
           const std::function<void(const std::shared_ptr<View>&)>& fn) {
    if (!v || v->isHidden() || v->alpha() <= 0.01) return;
    fn(v);
    for (const auto& s : v->subviews()) visit(s, fn);
}

bool onScreen(Window& w, const View& v) {
    Rect r = v.frameInWindow();
    return !r.intersection(w.bounds()).isEmpty();
}

}  // namespace

std::shared_ptr<View> ViewFinder::findByText(Window& window, const std::string& text) {
    std::shared_ptr<View> exact, partial;
    auto root = window.sharedView();
    visit(root, [&](const std::shared_ptr<View>& v) {
        if (!onScreen(window, *v)) return;
        std::string shown = v->displayText();
        if (shown == text || v->accessibilityLabel() == text) {
            exact = v;
        } else if (!text.empty() && shown.find(text) != std::string::npos) {
            partial = v;
        }
    });
    return exact ? exact : partial;
}

std::shared_ptr<View> ViewFinder::findByTag(Window& window, int tag) {
    std::shared_ptr<View> found;
    visit(window.sharedView(), [&](const std::shared_ptr<View>& v) {
        if (v->tag() == tag && onScreen(window, *v)) found = v;
    });
    return found;
}

std::optional<Point> ViewFinder::touchPoint(Window& window, const View& view) {
    Rect r = view.frameInWindow().intersection(window.bounds());
    if (r.isEmpty()) return std::nullopt;
    return r.center();
}

}  // namespace platform
