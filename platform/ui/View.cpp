#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

View::View() = default;

std::shared_ptr<View> View::superview() const {
    if (!superview_) return nullptr;
    return std::static_pointer_cast<View>(superview_->weak_from_this().lock());
}
View::View(const Rect& frame) : frame_(frame) {}
View::~View() {
    for (auto& s : subviews_) s->superview_ = nullptr;
    for (auto& g : gestures_) g->attachTo(nullptr);
}

void View::setFrame(const Rect& f) {
    if (f == frame_) return;
    Animation::willChangeFrame(*this, frame_);
    bool resized = f.size != frame_.size;
    frame_ = f;
    if (resized) needsLayout_ = true;
}

void View::setBounds(const Rect& b) {
    if (b.origin != boundsOrigin_) {
        Animation::willChangeBounds(*this, boundsOrigin_);
        boundsOrigin_ = b.origin;
    }
    if (b.size != frame_.size) {
        Point c = frame_.center();
        setFrame({c.x - b.width() / 2, c.y - b.height() / 2, b.width(), b.height()});
    }
}

void View::setCenter(Point c) {
    setFrame(
        {c.x - frame_.width() / 2, c.y - frame_.height() / 2, frame_.width(), frame_.height()});
}

void View::setAlpha(double a) {
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_) return;
    Animation::willChangeAlpha(*this, alpha_);
    alpha_ = a;
}

void View::setHidden(bool h) {
    hidden_ = h;
}

// Window coordinates of a point in v's bounds.
static Point toWindow(const View* v, Point p) {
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
    return fromWindow(to, toWindow(this, p));
}
Point View::convertPointFrom(Point p, const View* from) const {
    return fromWindow(this, from ? toWindow(from, p) : p);
}
Rect View::convertRect(const Rect& r, const View* to) const {
    return {convertPoint(r.origin, to), r.size};
}

Point Touch::locationInView(const View* v) const {
    return fromWindow(v, location);
}
Point Touch::previousLocationInView(const View* v) const {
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
    if (oldW == newW) return;
    v->willMoveToWindow(newW);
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
        if (index > old) --index;
        subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), v);
        return;
    }
    Window* oldW = v->window();
    auto keep = v;
    v->willMoveToSuperview(this);
    v->detachFromSuperview();
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), v);
    v->superview_ = this;
    Window* newW = window();
    notifyWindowChange(v.get(), oldW, newW);
    v->didMoveToSuperview();
    didAddSubview(v.get());
}

void View::detachFromSuperview() {
    View* sup = superview_;
    if (!sup) return;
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
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(keep);
}

void View::sendSubviewToBack(const View* v) {
    auto it =
        std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == v; });
    if (it == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), keep);
}

void View::removeFromSuperview() {
    if (!superview_) return;
    auto keep = sharedView();
    Window* oldW = window();
    willMoveToSuperview(nullptr);
    detachFromSuperview();
    notifyWindowChange(this, oldW, nullptr);
    didMoveToSuperview();
}

void View::removeAllSubviews() {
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
    if (tag_ == tag) return sharedView();
    for (auto& s : subviews_)
        if (auto f = s->viewWithTag(tag)) return f;
    return nullptr;
}

bool View::isVisibleOnScreen() const {
    if (!window()) return false;
    for (const View* c = this; c;) {
        if (c->hidden_ || c->alpha_ <= 0.01) return false;
        c = c->superviewPtr();
    }
    return true;
}

// --- Layout ---

void View::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        // A controller's root view tells its controller around its own layout.
        auto vc = controller_.lock();
        if (vc) vc->viewWillLayoutSubviews();
        layoutSubviews();
        if (vc) vc->viewDidLayoutSubviews();
    }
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
    if (!pointInside(p)) return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        auto& s = *it;
        Point q{p.x - s->frame().x() + s->bounds().x(), p.y - s->frame().y() + s->bounds().y()};
        if (auto hit = s->hitTest(q)) return hit;
    }
    return sharedView();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
    if (!g) return;
    if (auto* old = g->viewPtr()) old->removeGestureRecognizer(g.get());
    gestures_.push_back(g);
    g->attachTo(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
    auto it =
        std::find_if(gestures_.begin(), gestures_.end(), [&](auto& x) { return x.get() == g; });
    if (it == gestures_.end()) return;
    auto keep = *it;
    gestures_.erase(it);
    keep->attachTo(nullptr);
}

// --- Responder chain ---

std::shared_ptr<Responder> View::nextResponder() const {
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
    if (v && v->isDescendantOf(this)) return v->resignFirstResponder();
    return true;
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    Animation::animate(duration, changes, std::move(completion));
}

}  // namespace platform
