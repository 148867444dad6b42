#include "platform/shell/ViewFinder.h"

#include "platform/testing/UiDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

std::shared_ptr<View> ViewFinder::findByText(Window& window, const std::string& text) {
    UiDriver driver(window.selfAs<Window>());
    if (auto v = driver.find(text)) return v;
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
