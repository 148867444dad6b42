/*
 * Lays a clear overlay of the host's size over the host, slides it up with the notice card on it,
 * and slides it down again on closing. The two functions share no stored state: hide finds the
 * overlay by its tag, so it needs the view that show was given.
 */
#include "directory/NoticePopup.h"

#include <algorithm>

#include "core/ui/NoticeCard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Screen.h"

using namespace platform;

void NoticePopup::show(View& hostView, const std::string& text) {
    auto host = hostView.selfAs<View>();
    const Size screen = Screen::main().size();
    // Short and long side, whichever way the screen is turned. At 320 x 568 the card's origin is
    // (30, 120).
    const double s = std::min(screen.width, screen.height);
    const double l = std::max(screen.width, screen.height);

    Rect r = host->bounds();
    auto overlay = std::make_shared<Control>(Rect{0, l, r.width(), r.height()});
    overlay->setBackgroundColor(Color::clear());
    overlay->setTag(kOverlayTag);
    host->addSubview(overlay);

    NoticeCard notice = NoticeCard::make({(s - 260) / 2, (l - 200) / 2 - 64}, text, "公告关闭");
    auto box = notice.card;
    box->setBorderColor(Color::lightGray());
    box->setBorderWidth(1);
    box->setCornerRadius(5);
    box->setClipsToBounds(true);
    overlay->addSubview(box);
    auto close = notice.close;
    // Weak, because the button sits inside the host's own view tree and a strong reference would
    // close a cycle.
    std::weak_ptr<View> weakHost = host;
    close->addAction(ControlEventTouchUpInside, [weakHost](Control&) {
        // The popup outlives the cell that opened it: it is closed through the page's view.
        if (auto h = weakHost.lock()) hide(*h);
    });

    Animation::animate(0.5, [&] { overlay->setFrame({0, 0, r.width(), r.height()}); });
}

void NoticePopup::hide(View& host) {
    auto o = host.viewWithTag(kOverlayTag);
    if (!o) return;
    const double l = std::max(Screen::main().size().width, Screen::main().size().height);
    std::weak_ptr<View> weakOverlay = o;
    Animation::animate(
        0.5,
        [&] {
            o->setFrame({0, l, o->frame().width(), o->frame().height()});
        },
        [weakOverlay](bool) {
            if (auto ov = weakOverlay.lock()) ov->removeFromSuperview();
        });
}
