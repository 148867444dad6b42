/*
 * Draws the tab items in equal-width cells and reports which cell a touch ended in. A tap does not
 * change the selection here: it goes out through onSelect, and the owner sets the selected index
 * in return. The items are raw pointers, so their owner must keep them alive while the bar holds
 * them.
 */
#include "platform/ui/TabBar.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

namespace platform {

// Starts along the bottom edge of the main screen at full width.
TabBar::TabBar() {
    Size s = Screen::main().size();
    setFrame({0, s.height - kHeight, s.width, kHeight});
}

void TabBar::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    if (background_)
        g.drawImage(*background_, b);
    else
        g.fillRect(b, Color::rgb(248, 248, 248));
    g.fillRect({0, 0, b.width(), 0.5}, Color::white(0.7));
    if (items_.empty()) return;
    double w = b.width() / double(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        auto* it = items_[i];
        bool sel = int(i) == selected_;
        Rect cell{w * double(i), 0, w, b.height()};
        // A selected item without a selected image falls back to its normal one.
        ImagePtr img = sel && it->selectedImage ? it->selectedImage : it->image;
        if (img) {
            Size s = img->size();
            g.drawImage(*img, {cell.midX() - s.width / 2, 4, s.width, s.height});
        }
        if (!it->title.empty()) {
            g.drawText(it->title, Rect{cell.x(), b.height() - 16, cell.width(), 14},
                       Font::system(10), sel ? tint_ : Color::gray(), TextAlignment::Center,
                       LineBreakMode::Clip, 1);
        }
    }
}

void TabBar::touchesEnded(const TouchList& touches) {
    if (touches.empty() || items_.empty()) return;
    Point p = touches[0]->locationInView(this);
    if (!bounds().contains(p)) return;
    // Uses the same cell width as draw: with four items in 320 points, x = 170 gives 170 / 80, so
    // index 2.
    int i = int(p.x / (bounds().width() / double(items_.size())));
    if (onSelect) onSelect(i);
}

}  // namespace platform
