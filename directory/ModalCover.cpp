/*
 * Moves a panel from its owner's view onto a window-sized cover, and finds that cover again
 * through the panel's superview, so no reference to it is stored.
 */
#include "directory/ModalCover.h"

#include "platform/ui/Window.h"

using namespace platform;

ModalCover::ModalCover(const Rect& frame) : View(frame) {
    // As the platform's alerts dim what they cover.
    setBackgroundColor(Color::black().withAlpha(0.4));
}

void ModalCover::present(View& owner, const std::shared_ptr<View>& panel) {
    if (!panel) return;
    Window* window = owner.window();
    if (!window) {
        owner.addSubview(panel);
        return;
    }
    // Converted while the panel's frame still counts in the owner's coordinates.
    const Rect place = owner.convertRect(panel->frame(), nullptr);
    auto cover = std::make_shared<ModalCover>(window->bounds());
    panel->setFrame(place);
    cover->addSubview(panel);
    window->addSubview(cover);
}

void ModalCover::dismiss(View& panel) {
    // Keeps the panel alive through the removals below.
    auto keep = panel.sharedView();
    if (auto cover = std::dynamic_pointer_cast<ModalCover>(panel.superview())) {
        auto keepCover = cover;
        cover->removeFromSuperview();
    }
    panel.removeFromSuperview();
}
