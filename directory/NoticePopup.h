// NoticePopup: a room's notice as a popup laid over a page's view: a clear overlay (tag 11520)
// that slides up from below the screen in 0.5 s with a white box titled "公告", the text and a
// close button; closing slides it down again and removes it. Main thread.
#pragma once

#include <string>

#include "platform/ui/View.h"

struct NoticePopup {
    static constexpr int kOverlayTag = 11520;
    static void show(platform::View& host, const std::string& text);
    static void hide(platform::View& host);
};
