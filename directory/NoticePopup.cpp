#include "directory/NoticePopup.h"

#include <algorithm>

#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

using namespace platform;

void NoticePopup::show(View& hostView, const std::string& text) {
    auto host = hostView.selfAs<View>();
    const Size screen = Screen::main().size();
    const double s = std::min(screen.width, screen.height);
    const double l = std::max(screen.width, screen.height);

    Rect r = host->bounds();
    auto overlay = std::make_shared<Control>(Rect{0, l, r.width(), r.height()});
    overlay->setBackgroundColor(Color::clear());
    overlay->setTag(kOverlayTag);
    host->addSubview(overlay);

    auto box = std::make_shared<View>(Rect{(s - 260) / 2, (l - 200) / 2 - 64, 260, 200});
    box->setBackgroundColor(Color::white());
    box->setBorderColor(Color::lightGray());
    box->setBorderWidth(1);
    box->setCornerRadius(5);
    box->setClipsToBounds(true);
    overlay->addSubview(box);

    auto title = std::make_shared<Label>(Rect{0, 0, 260, 33});
    title->setBackgroundColor(Color::rgb(255, 7, 0));
    title->setText("公告");
    title->setTextColor(Color::white());
    title->setFont(Font::system(18));
    title->setTextAlignment(TextAlignment::Center);
    box->addSubview(title);

    auto body = std::make_shared<TextView>(Rect{10, 43, 240, 114});
    body->editable = false;
    body->setBackgroundColor(Color::clear());
    body->textColor = Color::rgb(51, 51, 51);
    body->font = Font::system(14);
    body->setText(text);
    box->addSubview(body);

    auto line = std::make_shared<View>(Rect{0, 167, 260, 1});
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    box->addSubview(line);

    auto closeImage = Image::named("notic_close_nomal");
    Size cs = closeImage->size();
    auto close = std::make_shared<Button>(Rect{(260 - cs.width) / 2, 170, cs.width, cs.height});
    close->setImage(closeImage);
    close->setImage("notic_close_press", ControlStateHighlighted);
    close->setAccessibilityLabel("公告关闭");
    std::weak_ptr<View> weakHost = host;
    close->addAction(ControlEventTouchUpInside, [weakHost](Control&) {
        // The popup outlives the cell that opened it: it is closed through the page's view.
        if (auto h = weakHost.lock()) hide(*h);
    });
    box->addSubview(close);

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
