// DetailNewsViewController: one news scoop's article (request 160605), shown in a web view as
// an HTML page made of its title, its time and its content. The title and the content are
// escaped; only the page's own markup and the content's paragraphs stay markup, each
// paragraph's first line indented unless it names the source ("来源于"). Pushed by the scoops
// list; hides the tab bar while it is shown. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/kits/WebView.h"
#include "platform/ui/ViewController.h"

class DetailNewsViewController : public platform::ViewController {
  public:
    std::string detailId;
    std::shared_ptr<platform::WebView> webView;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void requestDetail();

    // The page of an article ("Title", "Time", "Content").
    static std::string pageHtml(const platform::Value& article);
    // The content with its paragraphs indented, the source paragraph excepted.
    static std::string indentParagraphs(const std::string& content);

  private:
    void showArticle(const platform::Value& reply);
};
