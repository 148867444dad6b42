/*
 * Fills the page with one web view and starts its load in viewDidLoad, so `titleName` and
 * `loadHtml` must be set before the view first loads; a later change to either reaches neither the
 * title nor the web view.
 */
#include "core/pages/CallBackViewController.h"

#include "core/ui/BackButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

CallBackViewController::CallBackViewController() : webView(std::make_shared<platform::WebView>()) {}

void CallBackViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const platform::Size s = platform::Screen::main().size();
    view()->setBackgroundColor(platform::Color::white());
    setTitle(titleName);
    webView->setFrame({0, 0, s.width, s.height - 64});
    view()->addSubview(webView);
    webView->loadRequest(loadHtml);
    initBackButton();
}

void CallBackViewController::initBackButton() {
    // Held weakly, so the button's closure does not keep the page alive after it is popped.
    std::weak_ptr<CallBackViewController> weak = selfAs<CallBackViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
}

void CallBackViewController::backAction() {
    if (auto nav = navigationController()) nav->popViewController(true);
}
