// WebView: the stand-in of the platform's web view. It loads one address over HTTP (GET
// through platform::HttpClient), and shows the page's title and its text (tags removed,
// scripts and styles dropped; no script ever runs). Addresses of other schemes ("tel:",
// "mailto:", app links) are handed to the system opener stand-in, which only logs. A failed
// load leaves the view empty. Main thread; the exchange runs on the HTTP client's thread.
#pragma once

#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class WebView : public ScrollView {
  public:
    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    // Starts loading the address (a running load is cancelled). An empty or unparsable
    // address leaves the view empty.
    void loadRequest(const std::string& url);
    // Shows an HTML text (a running load is cancelled). Nothing is fetched: no base address,
    // no script, no picture or style sheet from anywhere.
    void loadHTMLString(const std::string& html);
    void stopLoading();
    bool isLoading() const { return request_ != 0; }

    const std::string& url() const { return url_; }
    const std::string& pageTitle() const { return title_; }
    const std::string& pageText() const { return text_; }
    // The HTML text of the last loadHTMLString ("" after loadRequest).
    const std::string& html() const { return html_; }
    // The last load's outcome: 0 none yet, else the HTTP status (or -1 for a transport error).
    long lastStatus() const { return status_; }

    // The title and text of an HTML document (exposed for tests).
    struct Page {
        std::string title;
        std::string text;
    };
    static Page extractPage(const std::string& html);

    void layoutSubviews() override;
    const char* className() const override { return "WebView"; }

  private:
    void build();
    void show(const Page& page);

    std::unique_ptr<HttpClient> client_;
    uint64_t request_ = 0;
    std::string url_;
    std::string title_;
    std::string text_;
    std::string html_;
    long status_ = 0;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> textLabel_;
};

}  // namespace platform
