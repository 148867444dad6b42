/*
 * Paints a view tree into an image through an off-screen surface, and sorts the main screen into
 * one of two point sizes by its pixel count.
 */
#include "core/ui/UtilsSpareViews.h"

#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace Utils {

platform::ImagePtr getImageFromView(platform::View& view) {
    const platform::Rect frame = view.frame();
    if (frame.width() < 1 || frame.height() < 1) return nullptr;
    platform::Surface surface = platform::Surface::forPoints(frame.size, 1.0);
    {
        auto g = surface.context();
        // Cancels the frame's offset: a view at (10, 20) lands at the surface's (0, 0).
        g->translate(-frame.x(), -frame.y());
        platform::Window::paintTree(view, *g);
    }
    return platform::Image::fromSurface(surface);
}

platform::Size getScreenCGRectSize() {
    const auto& screen = platform::Screen::main();
    const platform::Size points = screen.size();
    // 320 x 568 points at scale 2 make 640 x 1136; the match is exact, so the same points at scale
    // 1 count as short.
    const bool tall =
        points.width * screen.scale() == 640 && points.height * screen.scale() == 1136;
    return tall ? platform::Size{320, 568} : platform::Size{320, 480};
}

}  // namespace Utils
