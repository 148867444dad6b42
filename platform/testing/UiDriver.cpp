/*
 * Finds views in a window by text, tag or accessibility label and plays taps, drags and typing on
 * them. Searches go through findAll, which lays the window out, gathers what is shown in paint
 * order and returns it front to back, so a single find gets the topmost match. Gestures turn a
 * view into a point in its visible part and send touches to the window. Between touches advance
 * and runUntilIdle run the main loop, and both end with the damage check.
 */
#include "platform/testing/UiDriver.h"

#include <sstream>

#include "platform/foundation/RunLoop.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/testing/DamageCheck.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kStepSeconds = 0.05;

// The part of v inside the window and every clipping ancestor, in window points.
Rect visibleRect(const View& v) {
    Rect r = v.frameInWindow();
    Window* w = v.window();
    // An empty frame skips the clipping and comes back as it is, so its position is kept.
    if (w) r = r.size.isEmpty() ? r : r.intersection(w->bounds());
    // A row from y 80 to 120 in a clipping list that ends at 100 comes out as 80 to 100, and a tap
    // on it lands at y 90.
    for (View* a = v.superviewPtr(); a && !r.isEmpty(); a = a->superviewPtr()) {
        if (a->clipsToBounds()) r = r.intersection(a->frameInWindow());
    }
    return r;
}

bool onScreen(const View& v, const Window& w) {
    if (!v.isVisibleOnScreen()) return false;
    Rect f = v.frameInWindow();
    // A view of no size may still show text (a label sized by its content).
    if (f.size.width <= 0 && f.size.height <= 0) return w.bounds().contains(f.origin);
    return !visibleRect(v).isEmpty();
}

// Views in paint order (back to front), visible ones only.
void collect(const std::shared_ptr<View>& v, const Window& w,
             std::vector<std::shared_ptr<View>>& out) {
    // A hidden or nearly transparent view drops its whole subtree, since its children do not show
    // either.
    if (v->isHidden() || v->alpha() <= 0.01) return;
    out.push_back(v);
    for (auto& s : v->subviews()) collect(s, w, out);
}
}  // namespace

UiDriver::UiDriver(std::shared_ptr<Window> window) : explicitWindow_(std::move(window)) {}

UiDriver::~UiDriver() = default;

// The damage check and the fingers held down are not copied. A copy makes its own check when first
// needed, and a finger pressed through one driver must be moved and released through that same
// driver.
UiDriver::UiDriver(const UiDriver& other)
    : explicitWindow_(other.explicitWindow_), scope_(other.scope_) {}

// The new root replaces an earlier scope instead of narrowing it, and a null root searches the
// whole window. Only searches are scoped: touches still go to the window.
UiDriver UiDriver::within(std::shared_ptr<View> root) const {
    UiDriver scoped(*this);
    scoped.scope_ = std::move(root);
    return scoped;
}

void UiDriver::checkDamage() {
    if (!DamageCheck::enabledByEnvironment()) return;
    // Kept from one call to the next, because each check compares against the picture left by the
    // last one.
    if (!damageCheck_) damageCheck_ = std::make_unique<DamageCheck>();
    (void)damageCheck_->check(window());
}

Window& UiDriver::window() const {
    // Without an explicit window the key window is looked up on each call, so the driver follows
    // it when it changes. With no key window, a shared empty one lets searches find nothing.
    if (explicitWindow_) return *explicitWindow_;
    auto w = Window::keyWindow();
    if (!w) {
        static std::shared_ptr<Window> empty = std::make_shared<Window>();
        return *empty;
    }
    return *w;
}

std::vector<std::shared_ptr<View>> UiDriver::findAll(const std::function<bool(View&)>& pred) const {
    Window& w = window();
    // Pending layout is done first, so that the frames tested below are current.
    w.layoutIfNeeded();
    std::vector<std::shared_ptr<View>> all;
    if (scope_) {
        // Only a scope inside this window and shown: a panel taken off screen finds nothing.
        bool shown = scope_->window() == &w;
        // collect looks only at the scope and what is under it, so hidden or transparent ancestors
        // must be ruled out here.
        for (View* a = scope_.get(); shown && a; a = a->superviewPtr())
            shown = !a->isHidden() && a->alpha() > 0.01;
        if (shown) collect(scope_, w, all);
    } else {
        for (auto& s : w.subviews()) collect(s, w, all);
    }
    std::vector<std::shared_ptr<View>> out;
    // Reversed paint order puts the front view first and a child ahead of its parent.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (onScreen(**it, w) && pred(**it)) out.push_back(*it);
    }
    return out;
}

std::shared_ptr<View> UiDriver::find(std::string_view text) const {
    // Without the empty test, an empty text would match each view that displays none.
    auto r = findAll([&](View& v) { return !text.empty() && v.displayText() == text; });
    return r.empty() ? nullptr : r.front();
}

std::shared_ptr<View> UiDriver::findContaining(std::string_view text) const {
    auto r = findAll([&](View& v) { return v.displayText().find(text) != std::string::npos; });
    return r.empty() ? nullptr : r.front();
}

std::shared_ptr<View> UiDriver::findTag(int tag) const {
    auto r = findAll([&](View& v) { return v.tag() == tag; });
    return r.empty() ? nullptr : r.front();
}

std::shared_ptr<View> UiDriver::findAccessibility(std::string_view label) const {
    auto r = findAll([&](View& v) { return v.accessibilityLabel() == label; });
    return r.empty() ? nullptr : r.front();
}

std::shared_ptr<View> UiDriver::findTarget(std::string_view target) const {
    // "#12" looks for tag 12 and "@Close" for that accessibility label; a lone "#" or "@" is plain
    // text. "#abc" gives null and does not fall back to a text search, so use find for texts that
    // start with these signs.
    if (target.size() > 1 && target[0] == '#') {
        try {
            return findTag(std::stoi(std::string(target.substr(1))));
        } catch (...) {
            return nullptr;
        }
    }
    if (target.size() > 1 && target[0] == '@') return findAccessibility(target.substr(1));
    return find(target);
}

std::vector<std::string> UiDriver::visibleTexts() const {
    std::vector<std::string> out;
    for (auto& v : findAll([](View& v) { return !v.displayText().empty(); }))
        out.push_back(v->displayText());
    return out;
}

Point UiDriver::centerOf(const View& v) {
    Rect vis = visibleRect(v);
    // A view clipped away entirely still gets a point, the centre of its whole frame.
    return vis.isEmpty() ? v.frameInWindow().center() : vis.center();
}

bool UiDriver::tap(std::string_view target) {
    return tap(findTarget(target));
}

// True means that a view was found and touched, not that it reacted.
bool UiDriver::tap(const std::shared_ptr<View>& v) {
    if (!v) return false;
    tapAt(centerOf(*v));
    return true;
}

void UiDriver::tapAt(Point p) {
    Window& w = window();
    w.touchBegan(1, p);
    advance(0.05);
    w.touchEnded(1, p);
    runUntilIdle();
}

void UiDriver::doubleTapAt(Point p) {
    tapAt(p);
    advance(0.1);
    tapAt(p);
}

bool UiDriver::longPress(std::string_view target, double seconds) {
    return longPress(findTarget(target), seconds);
}

bool UiDriver::longPress(const std::shared_ptr<View>& v, double seconds) {
    if (!v) return false;
    longPressAt(centerOf(*v), seconds);
    return true;
}

void UiDriver::longPressAt(Point p, double seconds) {
    Window& w = window();
    w.touchBegan(1, p);
    // The loop runs while the finger is down, so timers that wait on a held touch can fire.
    advance(seconds);
    w.touchEnded(1, p);
    runUntilIdle();
}

void UiDriver::press(Point p, int finger) {
    // The last point is remembered per finger, because release is given no position.
    fingers_[finger] = p;
    window().touchBegan(finger, p);
    runUntilIdle();
}

void UiDriver::moveTo(Point p, int finger) {
    fingers_[finger] = p;
    window().touchMoved(finger, p);
    runUntilIdle();
}

void UiDriver::release(int finger) {
    Window& w = window();
    // Lift where the finger is now.
    w.touchEnded(finger, fingers_[finger]);
    fingers_.erase(finger);
    runUntilIdle();
}

void UiDriver::drag(Point from, Point to, int steps, double seconds) {
    Window& w = window();
    // At least one step, which also keeps the division below from dividing by zero.
    steps = std::max(1, steps);
    w.touchBegan(1, from);
    double dt = seconds / steps;
    for (int i = 1; i <= steps; ++i) {
        advance(dt);
        // From x 0 to 100 in 4 steps over 0.2 seconds, the moves come 0.05 apart at 25, 50, 75 and
        // 100. The lift follows the last move with no time between them.
        double t = double(i) / steps;
        w.touchMoved(1, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    w.touchEnded(1, to);
    runUntilIdle();
}

bool UiDriver::dragView(const std::shared_ptr<View>& v, double dx, double dy, int steps,
                        double seconds) {
    if (!v) return false;
    // Taken once before the drag, so a view that follows the finger does not bend the path.
    Point c = centerOf(*v);
    drag(c, {c.x + dx, c.y + dy}, steps, seconds);
    return true;
}

bool UiDriver::type(std::string_view text) {
    auto input = TextInput::current();
    if (!input) return false;
    input->insertText(std::string(text));
    runUntilIdle();
    return true;
}

bool UiDriver::backspace(int count) {
    auto input = TextInput::current();
    if (!input) return false;
    for (int i = 0; i < count; ++i) input->deleteBackward();
    runUntilIdle();
    return true;
}

void UiDriver::dismissKeyboard() {
    // Unlike typing, this does not run the loop; work it queues there waits for the next advance
    // or runUntilIdle.
    window().endEditing(true);
}

void UiDriver::advance(double seconds) {
    auto& loop = RunLoop::main();
    // A virtual clock is moved forward by hand, so the wait costs no real time.
    if (loop.clock().isVirtual()) {
        loop.advance(secondsF(seconds));
    } else {
        // Real time (the shell's scripts): keep the loop running while we wait.
        auto until = loop.clock().now() + secondsF(seconds);
        (void)loop.runUntil([&] { return loop.clock().now() >= until; }, secondsF(seconds + 1));
    }
    checkDamage();
}

void UiDriver::runUntilIdle() {
    RunLoop::main().runUntilIdle();
    checkDamage();
}

bool UiDriver::snapshot(const std::string& path, double scale) {
    return window().writePng(path, scale);
}

std::vector<std::string> UiDriver::placeholderPictures() const {
    // Records a paint of the whole window, whatever the scope. A name is listed once per drawing,
    // so it can repeat.
    RecordingGraphicsContext g;
    window().paint(g);
    std::vector<std::string> names;
    for (const auto& op : g.ops())
        if (op.kind == DrawOp::Kind::Image && op.imagePlaceholder)
            names.push_back(op.imageName.empty() ? "(unnamed)" : op.imageName);
    return names;
}

static void dumpView(const View& v, int depth, std::ostringstream& os) {
    // Only hidden subtrees are left out: transparent and off-screen views are listed, though
    // findAll would skip them.
    if (v.isHidden()) return;
    os << std::string(size_t(depth) * 2, ' ') << v.className() << " " << v.frame();
    if (v.tag()) os << " #" << v.tag();
    if (!v.displayText().empty()) os << " \"" << v.displayText() << "\"";
    os << "\n";
    for (auto& s : v.subviews()) dumpView(*s, depth + 1, os);
}

std::string UiDriver::dump() const {
    std::ostringstream os;
    dumpView(window(), 0, os);
    return os.str();
}

}  // namespace platform
