// UiDriver: drives the app's screens the way a user would, for screen tests
// and the shell's --script verbs. Find views (by the text they show, tag,
// class or accessibility label; visible ones, front-most first), act on them
// (tap, long-press, drag, type), move the run loop's virtual clock, and
// write a snapshot of the window to PNG. Main thread only.
//
//   UiDriver ui(window);
//   ui.tap("登录");                 // the visible view showing that text
//   ui.type("13800000000");         // into the first responder
//   ui.advance(0.5);                // virtual time: timers, animations
//   ASSERT_TRUE(ui.find("登录成功"));
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class Window;
class DamageCheck;

class UiDriver {
  public:
    // Drives the given window, or the key window when none.
    explicit UiDriver(std::shared_ptr<Window> window = nullptr);
    ~UiDriver();
    UiDriver(const UiDriver& other);

    // A driver whose finding is limited to the visible views under root (root included), as a
    // test engine scopes to one window: a panel's test finds its own views, not another
    // panel's that shows the same text. Acting and time are the window's, as before.
    [[nodiscard]] UiDriver within(std::shared_ptr<View> root) const;
    const std::shared_ptr<View>& scope() const { return scope_; }

    Window& window() const;

    // --- Finding (visible views only: in the window, not hidden, on screen) ---
    // The front-most view whose displayText() is exactly text.
    std::shared_ptr<View> find(std::string_view text) const;
    // The front-most view whose displayText() contains text.
    std::shared_ptr<View> findContaining(std::string_view text) const;
    std::shared_ptr<View> findTag(int tag) const;
    std::shared_ptr<View> findAccessibility(std::string_view label) const;
    // The front-most (index 0) visible view of class T.
    template <class T>
    std::shared_ptr<T> findClass(size_t index = 0) const {
        auto all = findAll([](View& v) { return dynamic_cast<T*>(&v) != nullptr; });
        return index < all.size() ? std::dynamic_pointer_cast<T>(all[index]) : nullptr;
    }
    // Every visible view matching pred, front-most first.
    std::vector<std::shared_ptr<View>> findAll(const std::function<bool(View&)>& pred) const;
    // A view found by a script target: "#123" is a tag, "@label" an
    // accessibility label, anything else the text shown.
    std::shared_ptr<View> findTarget(std::string_view target) const;
    bool exists(std::string_view text) const { return find(text) != nullptr; }
    // All texts shown now, front-most first (for failure messages).
    std::vector<std::string> visibleTexts() const;

    // --- Acting (false when there is nothing to act on) ---
    bool tap(std::string_view target);
    bool tap(const std::shared_ptr<View>& v);
    void tapAt(Point p);
    void doubleTapAt(Point p);
    bool longPress(std::string_view target, double seconds = 1.0);
    bool longPress(const std::shared_ptr<View>& v, double seconds = 1.0);
    void longPressAt(Point p, double seconds = 1.0);
    // A finger from `from` to `to` (window points) in `steps` moves over
    // `seconds`, then lifted (the clock advances meanwhile).
    void drag(Point from, Point to, int steps = 10, double seconds = 0.3);
    // Drags starting at the centre of a view by (dx, dy).
    bool dragView(const std::shared_ptr<View>& v, double dx, double dy, int steps = 10,
                  double seconds = 0.3);
    // Presses and moves without lifting; finish with release().
    void press(Point p, int finger = 1);
    void moveTo(Point p, int finger = 1);
    void release(int finger = 1);
    // Types into the first responder ("\n" is the return key); false when no
    // text input has the focus.
    bool type(std::string_view text);
    bool backspace(int count = 1);
    // Ends editing in the window (closes the keyboard).
    void dismissKeyboard();

    // --- Time (virtual clock of the main run loop) ---
    void advance(double seconds);
    void runUntilIdle();
    // Lets transitions and animations finish (advances 0.5 s).
    void settle() { advance(0.5); }

    // --- Looking ---
    // The centre of the visible part of a view, in window points.
    static Point centerOf(const View& v);
    [[nodiscard]] bool snapshot(const std::string& path, double scale = 2.0);
    // The names of the pictures the window draws as the neutral placeholder (a picture was
    // asked for and none was found), one entry per drawing, in painting order.
    std::vector<std::string> placeholderPictures() const;
    // An indented dump of the visible tree (class, frame, tag, text).
    std::string dump() const;

  private:
    void checkDamage();
    std::shared_ptr<Window> explicitWindow_;
    std::shared_ptr<View> scope_;  // null: the whole window
    std::unique_ptr<DamageCheck> damageCheck_;
    std::map<int, Point> fingers_;
};

}  // namespace platform
