/*
 * Shows one share sheet at a time and turns a pick, a cancel or a directly delivered outcome into
 * a single callback. A pick goes through choose(), which passes the content to ShareKit, and on to
 * deliverResult(); a cancel goes there directly. The shared SheetState ties these together: while
 * its open content is set, an outcome is still due.
 */
#include "platform/kits/ShareSheet.h"

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// The content can be open with no view behind it, as when there is no key window; choose() and
// deliverResult() work the same then.
struct SheetState {
    std::optional<ShareContent> open;
    ShareSheet::Result result;
    std::vector<ShareContent> shown;
    std::weak_ptr<ActionSheet> sheet;
};

SheetState& sheetState() {
    static SheetState s;
    return s;
}

struct PlatformName {
    const char* key;
    const char* title;
};
// A tapped button's index is looked up in this table, and the titles are built from it in the same
// order, so keys and titles can't drift apart.
constexpr PlatformName kPlatformNames[] = {{"wechat", "微信好友"},
                                           {"wechat-timeline", "微信朋友圈"},
                                           {"weibo", "新浪微博"},
                                           {"qq", "QQ"},
                                           {"sms", "短信"}};

void closeSheetView() {
    if (auto sheet = sheetState().sheet.lock()) {
        sheetState().sheet.reset();
        if (sheet->isVisible()) sheet->removeFromSuperview();
    }
}

}  // namespace

const std::vector<std::string>& ShareSheet::defaultPlatforms() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const auto& p : kPlatformNames) out.push_back(p.key);
        return out;
    }();
    return all;
}

void ShareSheet::show(const ShareContent& content, bool statusBarNotices, Result result) {
    closeSheetView();
    auto& s = sheetState();
    s.open = content;
    s.result = std::move(result);
    s.shown.push_back(content);
    log(std::string("share: sheet \"") + content.title + "\"" +
        (statusBarNotices ? " with notices" : ""));
    auto window = Window::keyWindow();
    if (!window) return;
    std::vector<std::string> titles;
    for (const auto& p : kPlatformNames) titles.push_back(p.title);
    auto sheet = std::make_shared<ActionSheet>("分享到", std::weak_ptr<ActionSheetDelegate>(),
                                               "取消", "", titles);
    const int cancelIndex = sheet->cancelButtonIndex();
    sheet->onClick = [cancelIndex](int index) {
        // Forgetting the view here keeps closeSheetView() from removing it in the middle of its
        // own click.
        sheetState().sheet.reset();
        // With five platforms, indexes 0 to 4 are picks; anything else counts as a cancel.
        if (index == cancelIndex || index < 0 || size_t(index) >= std::size(kPlatformNames)) {
            deliverResult(ShareState::Cancel);
        } else {
            choose(kPlatformNames[index].key);
        }
    };
    s.sheet = sheet;
    sheet->showInView(window);
}

std::optional<ShareContent> ShareSheet::showing() {
    return sheetState().open;
}

const std::vector<ShareContent>& ShareSheet::shown() {
    return sheetState().shown;
}

void ShareSheet::choose(const std::string& platform) {
    auto& s = sheetState();
    if (!s.open) return;
    const ShareContent& c = *s.open;
    ShareKit::share({platform, c.title, c.content, c.url});
    deliverResult(ShareState::Success, platform);
}

void ShareSheet::deliverResult(ShareState state, const std::string& platform) {
    auto& s = sheetState();
    if (!s.open) return;
    closeSheetView();
    s.open.reset();
    // The state is cleared and the callback moved out before it runs, so a callback that shows a
    // new sheet does not have that sheet's state wiped afterwards.
    Result result = std::move(s.result);
    s.result = nullptr;
    if (result) result(platform, state);
}

void ShareSheet::resetForTesting() {
    closeSheetView();
    sheetState() = SheetState();
}

}  // namespace platform
