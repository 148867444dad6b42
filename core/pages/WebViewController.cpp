/*
 * Fills the view with a web page and starts loading loadHtml as soon as the view loads, so
 * loadHtml must be set before that; a later change to it loads nothing.
 */
#include "core/pages/WebViewController.h"

#include "core/ui/BackButton.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void WebViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    const platform::Size s = platform::Screen::main().size();
    view()->setBackgroundColor(platform::Color::white());
    webView = std::make_shared<platform::WebView>(platform::Rect(0, 0, s.width, s.height - 64));
    view()->addSubview(webView);
    webView->loadRequest(loadHtml);
    initBackButton();
}

void WebViewController::initBackButton() {
    // Without a navigation controller only the styling of the bar is skipped; the back button is
    // added either way.
    if (auto nav = navigationController()) {
        nav->navigationBar().setTitleTextColor(platform::Color::white());
        nav->navigationBar().setBackgroundImage("top_bg");
    }
    std::weak_ptr<WebViewController> weak = selfAs<WebViewController>();
    addBackButton(*this, [weak] {
        if (auto self = weak.lock()) self->backAction();
    });
}

void WebViewController::backAction() {
    dismissViewController(true);
}
