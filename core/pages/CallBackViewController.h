// CallBackViewController: the titled web page. Shows one address (`loadHtml`) in the web view
// under the navigation title `titleName`, with a back button that pops it. Opened by the me
// tab (feedback, help centre, about us) with the tab bar hidden. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/kits/WebView.h"
#include "platform/ui/ViewController.h"

class CallBackViewController : public platform::ViewController {
  public:
    CallBackViewController();
    void viewDidLoad() override;
    void initBackButton();
    void backAction();

    std::string titleName;
    std::string loadHtml;
    std::shared_ptr<platform::WebView> webView;
};
