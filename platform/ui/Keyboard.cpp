/*
 * Keeps one process-wide keyboard state (shown or not, kind, height) and tells observers of its
 * changes; nothing is drawn here. show() and hide() update the state first, then post the change
 * of frame, the "will" and the "did" notification back to back, without waiting for the
 * animation's duration. Frames are worked out afresh from the key window and the current height.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
bool gShown = false;
KeyboardType gType = KeyboardType::Default;
double gHeight = Keyboard::kHeight;

// Along the bottom of the key window, or of the screen when there is none: 320 by 568 with height
// 216 gives y 352.
Rect shownFrame() {
    Rect b = Screen::main().bounds();
    if (auto w = Window::keyWindow()) b = w->bounds();
    return {0, b.height() - gHeight, b.width(), gHeight};
}
Rect hiddenFrame() {
    Rect f = shownFrame();
    return f.offset(0, gHeight);
}

void post(const char* name, const Rect& begin, const Rect& end) {
    auto info = Dictionary::make();
    info->setObject(Keyboard::frameValue(end), kKeyboardFrameEndKey);
    info->setObject(Keyboard::frameValue(begin), kKeyboardFrameBeginKey);
    info->setObject(Keyboard::kAnimationDuration, kKeyboardAnimationDurationKey);
    NotificationCenter::defaultCenter().postNotificationName(name, Value(), info);
}
}  // namespace

double Keyboard::height() {
    return gHeight;
}

void Keyboard::setHeight(double h) {
    gHeight = h < 0 ? 0 : h;
}

bool Keyboard::isShown() {
    return gShown;
}
Rect Keyboard::frame() {
    return gShown ? shownFrame() : hiddenFrame();
}

void Keyboard::show(KeyboardType type) {
    if (gShown) {
        if (type != gType) {
            gType = type;
            // The height does not depend on the kind, so begin and end frames are equal.
            post(kKeyboardWillChangeFrameNotification, shownFrame(), shownFrame());
        }
        return;
    }
    // Set before posting, so an observer that asks isShown() gets the new state and a nested
    // show() of the same kind posts nothing.
    gShown = true;
    gType = type;
    post(kKeyboardWillChangeFrameNotification, hiddenFrame(), shownFrame());
    post(kKeyboardWillShowNotification, hiddenFrame(), shownFrame());
    post(kKeyboardDidShowNotification, hiddenFrame(), shownFrame());
}

void Keyboard::hide() {
    if (!gShown) return;
    gShown = false;
    post(kKeyboardWillChangeFrameNotification, shownFrame(), hiddenFrame());
    post(kKeyboardWillHideNotification, shownFrame(), hiddenFrame());
    post(kKeyboardDidHideNotification, shownFrame(), hiddenFrame());
}

Dict Keyboard::frameValue(const Rect& r) {
    return Dictionary::make(
        {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}});
}

Rect Keyboard::rectFromValue(const Value& v) {
    return {v["x"].doubleValue(), v["y"].doubleValue(), v["width"].doubleValue(),
            v["height"].doubleValue()};
}

Rect Keyboard::endFrame(const Dict& userInfo) {
    if (!userInfo) return {};
    return rectFromValue(userInfo->objectForKey(kKeyboardFrameEndKey));
}

// Posts nothing, even when the keyboard was shown.
void Keyboard::reset() {
    gShown = false;
    gType = KeyboardType::Default;
    gHeight = kHeight;
}

}  // namespace platform
