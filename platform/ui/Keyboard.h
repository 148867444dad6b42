// Keyboard: the on-screen keyboard that follows the first responder. When a
// text input becomes first responder the keyboard shows (notification
// "UIKeyboardWillShowNotification", then "UIKeyboardDidShowNotification");
// a change of keyboard kind posts "UIKeyboardWillChangeFrameNotification";
// resigning posts "UIKeyboardWillHideNotification" and
// "UIKeyboardDidHideNotification". Each carries in its userInfo the end frame
// (kKeyboardFrameEndKey: a Dict with "x", "y", "width", "height" in window
// points) and the animation duration (kKeyboardAnimationDurationKey).
// Main thread only.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/render/Geometry.h"

namespace platform {

inline constexpr const char* kKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kKeyboardWillChangeFrameNotification =
    "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kKeyboardFrameEndKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kKeyboardFrameBeginKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kKeyboardAnimationDurationKey =
    "UIKeyboardAnimationDurationUserInfoKey";

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumberPad,
    DecimalPad,
    PhonePad,
    EmailAddress,
    URL
};
enum class ReturnKeyType { Default, Go, Search, Send, Done, Next };

class Keyboard {
  public:
    // The phone's keyboard height, which tests keep.
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    // The height the keyboard takes in the window. The desktop window draws no keyboard (keys
    // come from the computer's), so the shell reports one of height 0: focusing an input
    // lifts nothing. reset() brings back kHeight.
    static double height();
    static void setHeight(double h);

    static bool isShown();
    // The keyboard's frame in window points while shown.
    static Rect frame();
    // Called by text inputs when they become or stop being first responder.
    static void show(KeyboardType type);
    static void hide();

    // Reads the end frame of a keyboard notification's userInfo.
    static Rect endFrame(const Dict& userInfo);
    static Dict frameValue(const Rect& r);
    static Rect rectFromValue(const Value& v);
    // Forgets the state (tests).
    static void reset();
};

}  // namespace platform
