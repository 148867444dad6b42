/*
 * Fetches one article by its id and turns the reply into an HTML string for a web view. Loading
 * the view sends the request, so detailId must be set before then; the reply goes through
 * showArticle to pageHtml, which escapes the text and formats the paragraphs. Appearing and
 * disappearing post a matching pair of tab bar notifications.
 */
#include "quotes/DetailNewsViewController.h"

#include <cctype>

#include "core/net/RequestManage.h"
#include "core/ui/BackButton.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {

// Written as entities because HTML collapses ordinary leading spaces.
constexpr const char* kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

// Works in one pass over the input, so the ampersands it writes are not escaped again: "<p>"
// becomes "&lt;p&gt;".
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// A word running past the end is no match. The casts matter because tolower is undefined for
// negative values, which the bytes of Chinese text can be where char is signed.
bool startsWithNoCase(const std::string& text, size_t at, const std::string& word) {
    if (at + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::tolower((unsigned char)text[at + i]) != std::tolower((unsigned char)word[i]))
            return false;
    return true;
}

// Every escaped paragraph tag (any letter case) back to markup; every other tag stays text.
std::string restoreParagraphs(const std::string& escaped) {
    std::string out;
    size_t i = 0;
    while (i < escaped.size()) {
        // Only the bare tag matches, so one with attributes stays text. Writing it back in lower
        // case lets the later search for "<p>" find "<P>" too.
        if (startsWithNoCase(escaped, i, "&lt;p&gt;")) {
            out += "<p>";
            i += 9;
        } else if (startsWithNoCase(escaped, i, "&lt;/p&gt;")) {
            out += "</p>";
            i += 10;
        } else {
            out.push_back(escaped[i++]);
        }
    }
    return out;
}

// The search resumes after the inserted text; otherwise a replacement that contains the searched
// text, as the indent's does, would loop forever. The searched text must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Any value other than a string or a number gives an empty text.
std::string articleText(const Value& article, const char* key) {
    const Value& v = article[key];
    return v.isString() || v.isNumber() ? v.description() : std::string();
}

}  // namespace

// Escaping must come first, or the restored tags would be escaped as well. Each paragraph gets the
// indent, then the last step takes it off where "来源于" follows directly.
std::string DetailNewsViewController::indentParagraphs(const std::string& content) {
    const std::string marked = restoreParagraphs(escapeHtml(content));
    const std::string indented = replaceAll(marked, "<p>", std::string("<p>") + kIndent);
    return replaceAll(indented, std::string("<p>") + kIndent + "来源于", "<p>来源于");
}

std::string DetailNewsViewController::pageHtml(const Value& article) {
    return "<h3><center>" + escapeHtml(articleText(article, "Title")) + "</center></h3>" +
           "<p align=\"right\">" + escapeHtml(Utils::calcCreateTime(articleText(article, "Time"))) +
           "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</p>" + indentParagraphs(articleText(article, "Content"));
}

void DetailNewsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Held weakly so that the button's closure does not keep the controller alive.
    std::weak_ptr<DetailNewsViewController> weak = selfAs<DetailNewsViewController>();
    (void)addBackButton(*this, [weak] {
        auto self = weak.lock();
        if (auto nav = self ? self->navigationController() : nullptr) nav->popViewController(true);
    });
    setTitle("新闻猛料");
    requestDetail();
    webView = std::make_shared<WebView>(view()->bounds());
    view()->addSubview(webView);
}

void DetailNewsViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                             Value(true));
}

void DetailNewsViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    NotificationCenter::defaultCenter().postNotificationName(Notifications::HidenTabbar,
                                                             Value(false));
}

void DetailNewsViewController::requestDetail() {
    auto params = Dictionary::make({{"MengLiaoid", detailId}});
    // A reply that arrives after the page is gone finds no controller and is dropped.
    std::weak_ptr<DetailNewsViewController> weak = selfAs<DetailNewsViewController>();
    RequestManage::requestWithParams(
        params, RequestManage::endpointURL(), "160605",
        [weak](const Value& reply) {
            if (auto self = weak.lock()) self->showArticle(reply);
        },
        nullptr);
}

// Only the first entry of "Data" is shown; a missing or empty list leaves the web view as it was.
void DetailNewsViewController::showArticle(const Value& reply) {
    const Value& data = reply["Data"];
    if (!data.isList() || data.count() == 0 || !webView) return;
    webView->loadHTMLString(pageHtml(data.objectAtIndex(0)));
}
