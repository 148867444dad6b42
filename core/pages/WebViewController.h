// WebViewController: the plain modal web page: builds its web view when loaded, shows
// `loadHtml`, styles the navigation bar it is shown in and dismisses itself from its back
// button. Nothing in the app opens it. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/kits/WebView.h"
#include "platform/ui/ViewController.h"

class WebViewController : public platform::ViewController {
  public:
    void viewDidLoad() override;
    void initBackButton();
    void backAction();

    std::string loadHtml;
    std::shared_ptr<platform::WebView> webView;
};
