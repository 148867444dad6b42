/*
 * Shows a page as two labels, its title above its plain text. Both ways of loading first cancel a
 * running request; loadHTMLString shows its text at once, while loadRequest clears the view and
 * fills it when the answer arrives. extractPage reduces the HTML to a Page, show stores it and
 * lays it out, and layoutSubviews sizes the scrolled content to fit. A non-zero request_ marks a
 * load in progress.
 */
#include "platform/kits/WebView.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Log.h"
#include "platform/kits/SystemURLOpener.h"

namespace platform {
namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Decodes the few character entities plain pages use.
std::string decodeEntities(const std::string& s) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
    std::string out;
    // One pass, so decoded output is not decoded again: "&amp;lt;" becomes "&lt;", not "<". An
    // unlisted entity is copied as it stands.
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [from, to] : kEntities) {
                const size_t n = std::char_traits<char>::length(from);
                if (s.compare(i, n, from) == 0) {
                    out += to;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(s[i++]);
    }
    return out;
}

// Collapses runs of blanks; keeps single line breaks between blocks.
std::string tidy(const std::string& s) {
    std::string out;
    // Blanks are only noted here and written before the next visible character, so none lead or
    // trail. A line break outranks spaces: "a  \n b" becomes "a\nb".
    bool space = false, newline = false;
    for (char c : s) {
        if (c == '\n') {
            newline = true;
            space = false;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            space = true;
        } else {
            if (newline && !out.empty())
                out.push_back('\n');
            else if (space && !out.empty() && out.back() != '\n')
                out.push_back(' ');
            newline = space = false;
            out.push_back(c);
        }
    }
    return out;
}

bool isBlockTag(const std::string& name) {
    static const char* kBlocks[] = {"p",     "br",      "div",     "h1",     "h2",    "h3",
                                    "h4",    "li",      "tr",      "title",  "ul",    "ol",
                                    "table", "section", "article", "header", "footer"};
    for (const char* b : kBlocks)
        if (name == b) return true;
    return false;
}

}  // namespace

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : ScrollView(frame) {
    build();
}

WebView::~WebView() {
    stopLoading();
}

void WebView::build() {
    setBackgroundColor(Color::white());
    titleLabel_ = std::make_shared<Label>();
    titleLabel_->setFont(Font::boldSystem(18));
    titleLabel_->setNumberOfLines(0);
    textLabel_ = std::make_shared<Label>();
    textLabel_->setFont(Font::system(14));
    textLabel_->setNumberOfLines(0);
    textLabel_->setTextColor(Color::rgb(60, 60, 60));
    addSubview(titleLabel_);
    addSubview(textLabel_);
}

WebView::Page WebView::extractPage(const std::string& html) {
    Page page;
    std::string text;
    // Lowering keeps the length, so positions found in one string hold in the other. Tags are
    // matched in low, while the shown text keeps its case from html.
    const std::string low = lower(html);
    size_t i = 0;
    bool inTitle = false;
    std::string title;
    while (i < html.size()) {
        if (html[i] != '<') {
            (inTitle ? title : text).push_back(html[i]);
            ++i;
            continue;
        }
        const size_t end = html.find('>', i);
        // An unclosed tag ends the scan; the text gathered before it is kept.
        if (end == std::string::npos) break;
        std::string tag = low.substr(i + 1, end - i - 1);
        const bool closing = !tag.empty() && tag[0] == '/';
        // The slash goes first because it also ends a name below: "/p" would otherwise give an
        // empty name, while "br/" rightly gives "br".
        if (closing) tag.erase(0, 1);
        const size_t nameEnd = tag.find_first_of(" \t\r\n/");
        const std::string name = tag.substr(0, nameEnd);
        i = end + 1;
        if (!closing && (name == "script" || name == "style")) {
            // Scripts and styles are never run or shown: skip to their end tag.
            const size_t close = low.find("</" + name, i);
            if (close == std::string::npos) break;
            const size_t closeEnd = html.find('>', close);
            i = closeEnd == std::string::npos ? html.size() : closeEnd + 1;
            continue;
        }
        if (name == "title") {
            inTitle = !closing;
            continue;
        }
        // Opening and closing tags both add a break, and tidy folds them: "<p>a</p><p>b</p>" ends
        // as "a\nb".
        if (isBlockTag(name)) text.push_back('\n');
    }
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" is shown as "<b>" and not taken
    // for a tag.
    page.title = tidy(decodeEntities(title));
    page.text = tidy(decodeEntities(text));
    return page;
}

void WebView::show(const Page& page) {
    title_ = page.title;
    text_ = page.text;
    titleLabel_->setText(title_);
    textLabel_->setText(text_);
    setNeedsLayout();
    // Laid out at once, so the frames and the content size match the new text when show returns.
    layoutIfNeeded();
}

void WebView::layoutSubviews() {
    const double w = bounds().size.width - 24;
    Size t = title_.empty() ? Size{0, 0} : titleLabel_->sizeThatFits({w, 10000});
    titleLabel_->setFrame({12, 12, w, t.height});
    Size s = text_.empty() ? Size{0, 0} : textLabel_->sizeThatFits({w, 100000});
    // The gap of 10 is there only with a title: a title 22 high puts the text at 12 + 22 + 10 =
    // 44, no title puts it at 12.
    textLabel_->setFrame({12, 12 + t.height + (t.height > 0 ? 10 : 0), w, s.height});
    setContentSize({bounds().size.width, textLabel_->frame().maxY() + 12});
}

void WebView::stopLoading() {
    if (request_ != 0 && client_) client_->cancel(request_);
    request_ = 0;
}

void WebView::loadHTMLString(const std::string& html) {
    stopLoading();
    url_.clear();
    html_ = html;
    status_ = 0;
    show(extractPage(html));
}

void WebView::loadRequest(const std::string& url) {
    stopLoading();
    url_ = url;
    html_.clear();
    // The old page goes before the new load starts, so a load that fails leaves nothing of it on
    // view.
    show({});
    status_ = 0;
    const auto colon = url.find(':');
    if (url.empty() || colon == std::string::npos) {
        log("web view: nothing to load");
        return;
    }
    const std::string scheme = lower(url.substr(0, colon));
    // The scheme was lowered, so "HTTPS:" loads here too. For other schemes no request starts and
    // the status stays 0.
    if (scheme != "http" && scheme != "https") {
        (void)SystemURLOpener::openURL(url);
        return;
    }
    if (!client_) client_ = std::make_unique<HttpClient>();
    HttpRequest request;
    request.url = url;
    // Held weakly, so a pending load does not keep the view alive.
    std::weak_ptr<WebView> weak = selfAs<WebView>();
    request_ = client_->send(std::move(request), [weak](Result<HttpResponse> result) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the outcome is looked at, so isLoading() turns false after a failure as
        // well.
        self->request_ = 0;
        if (!result) {
            self->status_ = -1;
            log("web view: load failed");
            return;
        }
        self->status_ = result.value().status;
        // The body of an error answer is not shown; only its status is kept.
        if (result.value().status >= 400) {
            log("web view: page answered " + std::to_string(result.value().status));
            return;
        }
        self->show(extractPage(result.value().body));
    });
}

}  // namespace platform
