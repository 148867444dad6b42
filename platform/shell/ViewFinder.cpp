#include "platform/shell/ViewFinder.h"

#include "platform/testing/UiDriver.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// Whether a tap on the view reaches something that acts: a control, a row or a view with a
// gesture, the view itself or one it lies in.
bool takesTaps(const View& view) {
    for (const View* v = &view; v; v = v->superview().get()) {
        if (dynamic_cast<const Control*>(v) || dynamic_cast<const TableViewCell*>(v) ||
            !v->gestureRecognizers().empty())
            return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<View> ViewFinder::findByText(Window& window, const std::string& text) {
    UiDriver driver(window.selfAs<Window>());
    // Of the views that show the text (a page's title and its button may say the same), the
    // topmost that acts on a tap, else the topmost.
    const auto showing =
        driver.findAll([&](View& v) { return !text.empty() && v.displayText() == text; });
    for (const auto& v : showing)
        if (takesTaps(*v)) return v;
    if (!showing.empty()) return showing.front();
    if (auto v = driver.findAccessibility(text)) return v;
    return driver.findContaining(text);
}

std::shared_ptr<View> ViewFinder::findByTag(Window& window, int tag) {
    return UiDriver(window.selfAs<Window>()).findTag(tag);
}

std::optional<Point> ViewFinder::touchPoint(Window& window, const View& view) {
    Rect r = view.frameInWindow().intersection(window.bounds());
    if (r.isEmpty()) return std::nullopt;
    return UiDriver::centerOf(view);
}

}  // namespace platform
