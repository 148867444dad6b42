/*
 * Lays out a spinner and two pictures once, in initView(), and from then on setLoadFail() switches
 * which of them show and whether the button takes taps.
 */
#include "core/ui/LoadingView.h"

#include "platform/ui/Screen.h"

using platform::Rect;

LoadingView::LoadingView(const Rect& frame) : platform::Button(frame) {
    initView();
}

void LoadingView::initView() {
    const auto screen = platform::Screen::main().size();
    const double w = screen.width, h = frame().size.height;
    // Centred across the screen and 40 above the middle of the view: a screen 320 wide and a view
    // 400 high give (145, 145).
    activeView = std::make_shared<platform::ActivityIndicator>(
        Rect((w - 30) / 2, (h - 30) / 2 - 40, 30, 30), platform::ActivityIndicatorStyle::Gray);
    activeView->startAnimating();
    addSubview(activeView);
    loadingView = std::make_shared<platform::ImageView>(Rect((w - 164) / 2, (h - 54) / 2, 164, 54));
    loadingView->setImage("loading");
    addSubview(loadingView);
    // Its height is centred on the screen less 64, not on the view's own frame: a screen 568 high
    // gives y = 202.
    click_loadView = std::make_shared<platform::ImageView>(
        Rect((w - 177) / 2, (screen.height - 64 - 100) / 2, 177, 100));
    click_loadView->setImage("click_load");
    click_loadView->setHidden(true);
    addSubview(click_loadView);
    setBackgroundColor(platform::Color::white());
}

void LoadingView::setLoadFail(bool failed) {
    loadFail_ = failed;
    if (failed) {
        activeView->stopAnimating();
        activeView->setHidden(true);
        loadingView->setHidden(true);
        click_loadView->setHidden(false);
        setEnabled(true);
    } else {
        activeView->setHidden(false);
        loadingView->setHidden(false);
        click_loadView->setHidden(true);
        // Taps count only after a failure, so a load in progress cannot be started again from
        // here.
        setEnabled(false);
    }
}
