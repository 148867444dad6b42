// ShareSheet: the sharing kit's share sheet. A page hands it one content (text, default text,
// title, link, description, media type) and a result callback; the sheet lists the platforms
// over the key window, and the one a person picks receives the content through ShareKit,
// after which the callback hears the outcome. Each content shown is recorded, and a test can
// pick a platform or deliver any outcome itself. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ShareContent {
    static constexpr int kMediaTypeNews = 2;

    std::string content;
    std::string defaultContent;
    std::string image;  // empty: none
    std::string title;
    std::string url;
    std::string description;
    int mediaType = 0;

    // A news-type share of a text with a title and a link, without picture or description.
    static ShareContent news(std::string text, std::string title, std::string url) {
        ShareContent c;
        c.content = std::move(text);
        c.title = std::move(title);
        c.url = std::move(url);
        c.mediaType = kMediaTypeNews;
        return c;
    }
};

enum class ShareState { Success, Fail, Cancel };

class ShareSheet {
  public:
    // The platform picked ("" when none was) and the outcome.
    using Result = std::function<void(const std::string& platform, ShareState state)>;

    // The platforms listed by default, in order.
    static const std::vector<std::string>& defaultPlatforms();

    // Records the content and shows the sheet (when a key window exists); replaces a sheet
    // still open, whose callback hears nothing more.
    static void show(const ShareContent& content, bool statusBarNotices, Result result);
    // The content of the open sheet.
    static std::optional<ShareContent> showing();
    // Every content shown, in order.
    static const std::vector<ShareContent>& shown();

    // A person picks a platform: the content is shared there and the outcome is success.
    static void choose(const std::string& platform);
    // Closes the open sheet with an outcome (tests: a failed or cancelled share).
    static void deliverResult(ShareState state, const std::string& platform = {});

    static void resetForTesting();
};

}  // namespace platform
