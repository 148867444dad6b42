/*
 * Keeps the tree of views and turns each change in it into areas for the window to repaint, layout
 * flags and hook calls. A setter stores its value and marks an area; the mark climbs superview by
 * superview, moved into each one's coordinates and cut where a view clips, until it reaches the
 * window. Changes that alter what a view covers mark before and after, because the extents are
 * computed from the current fields. Views enter a superview through attach and leave through
 * detachFromSuperview. Layout flags travel up to the root, and layoutIfNeeded follows them down.
 * Point conversion and hit-testing use model frames and ignore transforms.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

View::View() = default;

namespace {

// The bounding box of r (in the superview's bounds coordinates) after a view's transform about
// the centre of its frame f, as the window paints it.
Rect transformedBox(const Rect& r, const Rect& f, const ViewTransform& t) {
    // A quarter turn of the frame {0, 0, 100, 50} about its centre (50, 25), with r the same
    // rectangle, gives the box {25, -25, 50, 100}.
    const double cx = f.midX(), cy = f.midY();
    const double c = std::cos(t.rotation), s = std::sin(t.rotation);
    // The limits start inverted so that the first corner replaces all four. lowest() is needed
    // because min() of a double is the smallest positive value, which would be wrong for boxes at
    // negative coordinates.
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    for (const Point p : {Point{r.minX(), r.minY()}, Point{r.maxX(), r.minY()},
                          Point{r.minX(), r.maxY()}, Point{r.maxX(), r.maxY()}}) {
        // Scale comes first, then rotation, then translation. With unequal scales another order
        // would give a different box.
        const double qx = (p.x - cx) * t.scaleX, qy = (p.y - cy) * t.scaleY;
        const double x = cx + t.tx + qx * c - qy * s, y = cy + t.ty + qx * s + qy * c;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// r in v's bounds coordinates, moved into v's superview's bounds coordinates.
Rect toSuperview(const View& v, Rect r) {
    const Rect b = v.bounds(), f = v.frame();
    // The bounds origin is taken off because it is the scroll offset: with a frame at (10, 20) and
    // a bounds origin of (0, 100), a point at (5, 130) lands at (15, 50). The transform follows,
    // since it turns about the frame's centre in the superview's coordinates.
    r = r.offset(f.x() - b.x(), f.y() - b.y());
    if (!v.transform().isIdentity()) r = transformedBox(r, f, v.transform());
    return r;
}

// What v draws itself (its shadow included), in its bounds coordinates.
Rect ownExtent(const View& v) {
    Rect r = v.drawingExtent();
    const auto& sh = v.shadow();
    if (sh.opacity > 0) r = r.unionWith(v.bounds().offset(sh.offset.width, sh.offset.height));
    // Antialiased edges reach into the next pixels; not those of an opaque square view on
    // whole points (a ticker, a strip), which then hides whatever lies under its area.
    if (r.isEmpty()) return r;
    const bool square = r == v.bounds() && v.backgroundColor().a >= 1 && v.cornerRadius() == 0 &&
                        v.transform().isIdentity() && v.shadow().opacity <= 0;
    if (square) {
        // Whole points are tested in window coordinates, because a view with a whole frame can
        // still lie on a fraction through a superview's frame or scroll offset.
        const Rect w = v.frameInWindow();
        if (w.x() == std::round(w.x()) && w.y() == std::round(w.y()) &&
            w.width() == std::round(w.width()) && w.height() == std::round(w.height()))
            return r;
    }
    return r.inset(-1, -1);
}

// What v and its visible subviews draw, in v's bounds coordinates.
Rect subtreeExtent(const View& v) {
    Rect r = ownExtent(v);
    // Subviews of a clipping view cannot draw past its bounds, so the walk stops here. The view's
    // own extent stays whole, since its shadow lies outside the bounds.
    if (v.clipsToBounds()) return r;
    for (const auto& sub : v.subviews()) {
        if (sub->isHidden()) continue;
        r = r.unionWith(toSuperview(*sub, subtreeExtent(*sub)));
    }
    return r;
}

// Marks r (in v's bounds coordinates) in v's window, if it is in one: cut to what the views
// above that clip let through (v's own clipping too when clipOwn).
void markInWindow(const View* v, Rect r, bool clipOwn) {
    for (;;) {
        // With clipOwn false the starting view's own clipping is skipped, so that its shadow and
        // soft edges outside the bounds are still marked. Every view further up does cut the area.
        if (clipOwn && v->clipsToBounds()) r = r.intersection(v->bounds());
        if (r.isEmpty()) return;
        const View* up = v->superviewPtr();
        // The top of the tree is reached. If it is not a Window, nothing is on screen and the mark
        // is dropped.
        if (!up) {
            if (auto* w = dynamic_cast<Window*>(const_cast<View*>(v))) {
                const Rect b = w->bounds();
                w->setNeedsDisplayInWindow(r.offset(-b.x(), -b.y()));
            }
            return;
        }
        // r must be moved while v is still the view it belongs to; stepping up first would apply
        // the wrong frame.
        r = toSuperview(*v, r);
        v = up;
        clipOwn = true;
    }
}

}  // namespace

void View::setNeedsDisplay() {
    // Cleared before the window test, so a view changed while outside a window does not come back
    // with a stale kept picture.
    keptFresh_ = false;
    if (!window()) {
        if (!superview_ && displayOwner_) displayOwner_->setNeedsDisplay();
        return;
    }
    markInWindow(this, ownExtent(*this), false);
}

void View::setNeedsDisplayInRect(const Rect& rect) {
    keptFresh_ = false;
    if (!window()) {
        if (!superview_ && displayOwner_) displayOwner_->setNeedsDisplay();
        return;
    }
    // Only the given part is marked in the window, but the kept picture has been given up as a
    // whole above.
    markInWindow(this, rect.intersection(ownExtent(*this)), false);
}

void View::setSubtreeNeedsDisplay() {
    if (!superview_) {
        if (auto* w = dynamic_cast<Window*>(this))
            w->setNeedsDisplayInWindow(w->bounds());
        else if (displayOwner_)
            displayOwner_->setNeedsDisplay();
        return;
    }
    if (!superview_->window()) return;
    // The climb starts at the superview, in its coordinates, and with its clipping applied.
    // keptFresh_ is left alone, so a view that merely moves can reuse its kept picture.
    markInWindow(superview_, toSuperview(*this, subtreeExtent(*this)), true);
}

bool View::drawsNothing() const {
    // The exact type is compared, so a subclass counts as drawing something unless it overrides
    // this, even if its draw() is empty.
    return typeid(*this) == typeid(View);
}

Rect View::paintedExtent() const {
    return toSuperview(*this, subtreeExtent(*this));
}

Rect View::presentedExtentInWindow() const {
    // What it draws (at its in-flight size too), then up through the in-flight frames.
    const Rect f = presentationFrame();
    // Subviews are taken at their model frames; the in-flight size is added because a shrinking
    // view may still be drawn larger than its model bounds.
    Rect r = subtreeExtent(*this).unionWith(Rect{boundsOrigin_, f.size}.inset(-1, -1));
    for (const View* v = this;; v = v->superview_) {
        if (v->hidden_) return {};
        const View* up = v->superview_;
        if (!up) {
            if (!dynamic_cast<const Window*>(v)) return {};
            return r.offset(-v->boundsOrigin_.x, -v->boundsOrigin_.y);
        }
        const Rect pf = v->presentationFrame();
        // The same steps as toSuperview, but with the in-flight frame of each view on the way up.
        r = r.offset(pf.x() - v->boundsOrigin_.x, pf.y() - v->boundsOrigin_.y);
        if (!v->transform_.isIdentity()) r = transformedBox(r, pf, v->transform_);
        if (up->clipsToBounds_)
            r = r.intersection(Rect{up->boundsOrigin_, up->presentationFrame().size});
        if (r.isEmpty()) return {};
    }
}

std::shared_ptr<View> View::superview() const {
    if (!superview_) return nullptr;
    // While the superview is under construction no shared_ptr owns it yet, and lock() then gives
    // null where shared_from_this() would throw.
    return std::static_pointer_cast<View>(superview_->weak_from_this().lock());
}
View::View(const Rect& frame) : frame_(frame) {}
View::~View() {
    if (inFlight_) Animation::forgetInFlight(*this);
    // Subviews and recognizers may have other owners and outlive this view, so their plain
    // pointers back to it are cleared.
    for (auto& s : subviews_) s->superview_ = nullptr;
    for (auto& g : gestures_) g->attachTo(nullptr);
}

void View::setFrame(const Rect& f) {
    if (f == frame_) return;
    // The animation is told the old frame before it is overwritten; afterwards the starting value
    // would be gone.
    Animation::willChangeFrame(*this, frame_);
    bool resized = f.size != frame_.size;
    // A view that only moves tells its window, which may move its painted pixels instead of
    // painting it again.
    Window* w = hidden_ || resized ? nullptr : window();
    // willMoveView and didMoveView enclose both marks and the change of frame, and both go to the
    // window found before the move.
    if (w) w->willMoveView(*this);
    if (!hidden_) setSubtreeNeedsDisplay();  // what it leaves
    frame_ = f;
    // A pure move leaves the subviews' layout valid, as their frames are relative to this view.
    if (resized) setNeedsLayout();
    if (!hidden_) setSubtreeNeedsDisplay();  // where it goes
    if (w) w->didMoveView(*this);
}

void View::setBounds(const Rect& b) {
    if (b.origin != boundsOrigin_) {
        Animation::willChangeBounds(*this, boundsOrigin_);
        if (!hidden_) setSubtreeNeedsDisplay();
        boundsOrigin_ = b.origin;
        // A new origin shifts the coordinates draw() works in, so the kept picture no longer fits.
        keptFresh_ = false;
        if (!hidden_) setSubtreeNeedsDisplay();
    }
    if (b.size != frame_.size) {
        // A new size keeps the centre in place: the frame {10, 10, 100, 50} given the size 60 x 30
        // becomes {30, 20, 60, 30}. Going through setFrame brings in the marks, the layout flag
        // and any override.
        Point c = frame_.center();
        setFrame({c.x - b.width() / 2, c.y - b.height() / 2, b.width(), b.height()});
    }
}

void View::setCenter(Point c) {
    setFrame(
        {c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()});
}

void View::setAlpha(double a) {
    // Clamped before the comparison, so setting 1.5 on an opaque view changes nothing.
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_) return;
    Animation::willChangeAlpha(*this, alpha_);
    alpha_ = a;
    if (!hidden_) setSubtreeNeedsDisplay();
}

void View::setHidden(bool h) {
    if (h == hidden_) return;
    hidden_ = h;
    // One unguarded mark serves both directions: the extent is computed without looking at this
    // view's own hidden flag, so hiding marks the area it leaves and showing the area it fills.
    setSubtreeNeedsDisplay();
}

void View::setBackgroundColor(const Color& c) {
    if (c == backgroundColor_) return;
    backgroundColor_ = c;
    setNeedsDisplay();
}

void View::setCornerRadius(double r) {
    if (r == cornerRadius_) return;
    cornerRadius_ = r;
    setSubtreeNeedsDisplay();
}

void View::setBorderWidth(double w) {
    if (w == borderWidth_) return;
    borderWidth_ = w;
    setNeedsDisplay();
}

void View::setBorderColor(const Color& c) {
    if (c == borderColor_) return;
    borderColor_ = c;
    setNeedsDisplay();
}

void View::setClipsToBounds(bool c) {
    if (c == clipsToBounds_) return;
    // Turning clipping on shrinks the extent and turning it off widens it, so one of the two marks
    // covers the larger area either way.
    if (!hidden_) setSubtreeNeedsDisplay();  // what clipping takes away
    clipsToBounds_ = c;
    if (!hidden_) setSubtreeNeedsDisplay();
}

void View::setTransform(const ViewTransform& t) {
    if (t == transform_) return;
    if (!hidden_) setSubtreeNeedsDisplay();
    transform_ = t;
    if (!hidden_) setSubtreeNeedsDisplay();
}

void View::setShadow(const Shadow& sh) {
    // Shadow has no comparison, so each call marks, even with equal values. The old and the new
    // offset may reach different areas.
    if (!hidden_) setSubtreeNeedsDisplay();
    shadow_ = sh;
    if (!hidden_) setSubtreeNeedsDisplay();
}

void View::setContentMode(ContentMode m) {
    if (m == contentMode_) return;
    contentMode_ = m;
    setNeedsDisplay();
}

// Window coordinates of a point in v's bounds.
static Point toWindow(const View* v, Point p) {
    // The top view's own frame and bounds are applied too, and fromWindow takes them off again, so
    // a conversion between two views of one tree is consistent.
    while (v) {
        const Rect b = v->bounds();
        p = {p.x - b.x() + v->frame().x(), p.y - b.y() + v->frame().y()};
        if (!v->superviewPtr()) break;
        v = v->superviewPtr();
    }
    return p;
}

static Point fromWindow(const View* v, Point p) {
    if (!v) return p;
    // The path is gathered from v upwards and then walked from the top down, undoing toWindow at
    // each level.
    std::vector<const View*> chain;
    for (const View* c = v; c;) {
        chain.push_back(c);
        c = c->superviewPtr();
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const View* c = *it;
        p = {p.x - c->frame().x() + c->bounds().x(), p.y - c->frame().y() + c->bounds().y()};
    }
    return p;
}

Point View::convertPoint(Point p, const View* to) const {
    // Going through window coordinates works for views in different branches, as long as they
    // share the same top view. A null target leaves the point in window coordinates.
    return fromWindow(to, toWindow(this, p));
}
Point View::convertPointFrom(Point p, const View* from) const {
    return fromWindow(this, from ? toWindow(from, p) : p);
}
Rect View::convertRect(const Rect& r, const View* to) const {
    // Only the origin is converted; the size holds because no scale or rotation is applied.
    return {convertPoint(r.origin, to), r.size};
}

Point Touch::locationInView(const View* v) const {
    return fromWindow(v, location);
}
Point Touch::previousLocationInView(const View* v) const {
    // The previous point is converted with the view's present frames, like the current one, so the
    // difference of the two is the finger's movement even if the view moved in between.
    return fromWindow(v, previousLocation);
}

// --- Hierarchy ---

Window* View::window() const {
    const View* v = this;
    while (true) {
        if (!v->superview_) break;
        v = v->superview_;
    }
    auto* w = dynamic_cast<const Window*>(v);
    return const_cast<Window*>(w);
}

void View::notifyWindowChange(View* v, Window* oldW, Window* newW) {
    // A move within one window calls no window hooks.
    if (oldW == newW) return;
    v->willMoveToWindow(newW);
    // A copy, because the hooks may add or remove subviews. A view hears willMoveToWindow before
    // its subviews and didMoveToWindow after them.
    auto subs = v->subviews_;
    for (auto& s : subs) notifyWindowChange(s.get(), oldW, newW);
    v->didMoveToWindow();
}

void View::attach(const std::shared_ptr<View>& v, size_t index) {
    if (!v || v.get() == this) return;
    if (v->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), v);
        size_t old = size_t(it - subviews_.begin());
        subviews_.erase(it);
        // Taking the view out shifts the later ones down. In [A, B, C], moving A to index 2 leaves
        // [B, C] and index 1, giving [B, A, C]. This path only reorders, so no hooks run.
        if (index > old) --index;
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), v);
        if (!v->hidden_) v->setSubtreeNeedsDisplay();
        return;
    }
    // Looked up before detaching, since afterwards the path to the old window is gone.
    Window* oldW = v->window();
    auto keep = v;
    v->willMoveToSuperview(this);
    // The area it leaves must be marked while it still hangs in its old superview.
    if (v->superview_ && !v->hidden_) v->setSubtreeNeedsDisplay();
    v->detachFromSuperview();
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), v);
    v->superview_ = this;
    // A view prepared outside the tree may carry layout flags that the views above have never
    // seen; without this, layoutIfNeeded would not go down to it.
    layoutWentDownTo(v.get());
    if (!v->hidden_) v->setSubtreeNeedsDisplay();
    Window* newW = window();
    // The superview is already set, so window() gives the new window even inside willMoveToWindow.
    notifyWindowChange(v.get(), oldW, newW);
    v->didMoveToSuperview();
    didAddSubview(v.get());
}

void View::detachFromSuperview() {
    View* sup = superview_;
    if (!sup) return;
    // The hook runs while the view is still in the list and still knows its superview.
    sup->willRemoveSubview(this);
    auto& subs = sup->subviews_;
    auto it = std::find_if(subs.begin(), subs.end(), [&](auto& s) { return s.get() == this; });
    if (it != subs.end()) subs.erase(it);
    superview_ = nullptr;
}

void View::addSubview(const std::shared_ptr<View>& v) {
    attach(v, subviews_.size());
}
void View::insertSubview(const std::shared_ptr<View>& v, size_t index) {
    attach(v, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& v, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](auto& s) { return s.get() == sibling; });
    // A sibling that is not found gives the index one past the last, so the view goes on top.
    attach(v, size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& v, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](auto& s) { return s.get() == sibling; });
    attach(v, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void View::bringSubviewToFront(const View* v) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == v; });
    if (it == subviews_.end()) return;
    // The copy keeps the view alive across the erase, which also invalidates the iterator.
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
    if (!keep->hidden_) keep->setSubtreeNeedsDisplay();
}

void View::sendSubviewToBack(const View* v) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == v; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
    if (!keep->hidden_) keep->setSubtreeNeedsDisplay();
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // The superview's list may hold the last reference; this one keeps the view alive through the
    // erase and the hooks after it.
    auto keep = sharedView();
    Window* oldW = window();
    willMoveToSuperview(nullptr);
    if (!hidden_) setSubtreeNeedsDisplay();
    detachFromSuperview();
    notifyWindowChange(this, oldW, nullptr);
    didMoveToSuperview();
}

void View::removeAllSubviews() {
    // Each removal erases from subviews_, so the loop runs over a copy.
    auto subs = subviews_;
    for (auto& s : subs) s->removeFromSuperview();
}

bool View::isDescendantOf(const View* v) const {
    for (const View* c = this; c;) {
        if (c == v) return true;
        c = c->superviewPtr();
    }
    return false;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // The view itself is tested first. Tags start at 0, so looking for 0 returns this view unless
    // it was given another tag.
    if (tag_ == tag) return sharedView();
    for (auto& s : subviews_)
        if (auto f = s->viewWithTag(tag)) return f;
    return nullptr;
}

bool View::isVisibleOnScreen() const {
    if (!window()) return false;
    for (const View* c = this; c;) {
        // Each alpha is tested by itself, not multiplied: a view at 0.1 inside another at 0.1
        // still counts as visible.
        if (c->hidden_ || c->alpha_ <= 0.01) return false;
        c = c->superviewPtr();
    }
    return true;
}

// --- Layout ---

void View::setNeedsLayout() {
    needsLayout_ = true;
    // The climb stops at a view already flagged, because those above it were flagged along with
    // it. Repeated calls therefore cost little.
    for (View* up = superview_; up && !up->subviewNeedsLayout_; up = up->superview_)
        up->subviewNeedsLayout_ = true;
}

void View::layoutWentDownTo(View* v) {
    if (!v->needsLayout_ && !v->subviewNeedsLayout_) return;
    for (View* up = v->superview_; up && !up->subviewNeedsLayout_; up = up->superview_)
        up->subviewNeedsLayout_ = true;
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared before the layout runs, so a request made during layoutSubviews is not lost but
        // stays for the next pass.
        needsLayout_ = false;
        // A controller's root view tells its controller around its own layout.
        auto vc = controller_.lock();
        if (vc) vc->viewWillLayoutSubviews();
        layoutSubviews();
        if (vc) vc->viewDidLayoutSubviews();
    }
    // Down only where a view below needs it: a frame's pump of a settled tree stays cheap.
    if (!subviewNeedsLayout_) return;
    subviewNeedsLayout_ = false;
    // A subview's layout may change the list, hence the copy.
    auto subs = subviews_;
    for (auto& s : subs) s->layoutIfNeeded();
}

void View::sizeToFit() {
    Size s = sizeThatFits({frame_.width(), frame_.height()});
    setFrame({frame_.origin, s});
}

void View::draw(GraphicsContext&, const Rect&) {}

// --- Touches ---

bool View::pointInside(Point p) const {
    return bounds().contains(p);
}

std::shared_ptr<View> View::hitTest(Point p) {
    if (hidden_ || !userInteraction_ || alpha_ <= 0.01) return nullptr;
    // This test comes before the subviews, so a subview sticking out of its superview gets no
    // touches there, even where it is drawn.
    if (!pointInside(p)) return nullptr;
    // From last to first, as later subviews lie on top and must get the touch first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& s = *it;
        // For a subview framed at (0, 50) and scrolled to (0, 200), the point (10, 60) becomes
        // (10, 210).
        Point q{p.x - s->frame().x() + s->bounds().x(), p.y - s->frame().y() + s->bounds().y()};
        if (auto hit = s->hitTest(q)) return hit;
    }
    return sharedView();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    // A recognizer belongs to one view at a time. Adding it again to the same view moves it to the
    // end of the list.
    if (auto* old = g->viewPtr()) old->removeGestureRecognizer(g.get());
    gestures_.push_back(g);
    g->attachTo(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    auto it =
        std::find_if(gestures_.begin(), gestures_.end(), [&](auto& x) { return x.get() == g; });
    if (it == gestures_.end()) return;
    // Held so that it still exists when it is told it has no view.
    auto keep = *it;
    gestures_.erase(it);
    keep->attachTo(nullptr);
}

// --- Responder chain ---

std::shared_ptr<Responder> View::nextResponder() const {
    // A controller's root view passes events to its controller first; other views go straight to
    // the superview.
    if (auto vc = controller_.lock()) return vc;
    return superview();
}

std::shared_ptr<ViewController> View::viewController() const {
    for (auto r = nextResponder(); r; r = r->nextResponder()) {
        if (auto vc = std::dynamic_pointer_cast<ViewController>(r)) return vc;
    }
    return nullptr;
}

bool View::endEditing(bool) {
    auto fr = Responder::currentFirstResponder();
    auto v = std::dynamic_pointer_cast<View>(fr);
    // The first responder may be this view itself, as isDescendantOf counts it. With none inside,
    // there is nothing to close and the result is true.
    if (v && v->isDescendantOf(this)) return v->resignFirstResponder();
    return true;
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    Animation::animate(duration, changes, std::move(completion));
}

}  // namespace platform
