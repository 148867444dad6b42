#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {
std::weak_ptr<Window>& keySlot() {
    static std::weak_ptr<Window> w;
    return w;
}
}  // namespace

Window::Window() : Window(Screen::main().bounds()) {}
Window::Window(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::black());
}
Window::~Window() = default;

std::shared_ptr<Window> Window::keyWindow() {
    return keySlot().lock();
}

void Window::makeKeyAndVisible() {
    auto self = selfAs<Window>();
    keySlot() = self;
    GestureRecognizer::setRecognitionObserver([](GestureRecognizer& g) {
        if (auto w = keyWindow()) w->onRecognized(g);
    });
    if (root_ && root_->appearance() == ViewController::Appearance::Disappeared) {
        root_->beginAppearanceTransition(true, false);
        root_->endAppearanceTransition();
    }
}

bool Window::isKeyWindow() const {
    return keySlot().lock().get() == this;
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& vc) {
    if (root_ == vc) return;
    auto old = root_;
    bool shown = isKeyWindow();
    if (old) {
        if (shown) old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        if (shown) old->endAppearanceTransition();
    }
    root_ = vc;
    if (!vc) return;
    auto v = vc->view();
    orientForController(vc.get());
    v->setFrame(bounds());
    insertSubview(v, 0);
    if (shown) {
        vc->beginAppearanceTransition(true, false);
        vc->endAppearanceTransition();
    }
}

std::shared_ptr<ViewController> Window::topPresentedController() const {
    auto c = root_;
    while (c && c->presentedViewController()) c = c->presentedViewController();
    return c;
}

std::shared_ptr<ViewController> Window::visibleViewController() const {
    auto c = topPresentedController();
    while (c) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(c)) {
            auto top = nav->topViewController();
            if (!top) break;
            c = top;
        } else if (auto tab = std::dynamic_pointer_cast<TabBarController>(c)) {
            auto s = tab->selectedViewController();
            if (!s) break;
            c = s;
        } else {
            break;
        }
    }
    return c;
}

void Window::orientForController(ViewController* vc) {
    if (!vc) return;
    unsigned mask = vc->supportedInterfaceOrientations();
    bool wantLandscape = !(mask & OrientationMaskPortrait) && (mask & OrientationMaskLandscape);
    if (wantLandscape == landscape_) return;
    landscape_ = wantLandscape;
    Size s = Screen::main().size();
    Rect nb = landscape_ ? Rect{0, 0, s.height, s.width} : Rect{0, 0, s.width, s.height};
    setFrame(nb);
    for (auto& sub : subviews()) sub->setFrame(nb);
}

// --- Input ---

void Window::collectRecognizers(TouchRecord& rec) {
    auto hit = rec.view;
    auto* control = dynamic_cast<Control*>(hit.get());
    for (auto v = hit; v; v = v->superview()) {
        for (auto& g : v->gestureRecognizers()) {
            if (!g->isEnabled()) continue;
            // Taps on an enabled control go to the control, not to taps of its ancestors.
            if (control && control->isEnabled() && v != hit && dynamic_cast<TapGesture*>(g.get()))
                continue;
            if (auto d = g->delegate())
                if (!d->gestureRecognizerShouldReceiveTouch(*g, *rec.touch)) continue;
            rec.recognizers.push_back(g);
        }
    }
}

void Window::touchBegan(int id, Point p) {
    if (touches_.count(id)) touchCancelled(id);
    layoutIfNeeded();
    double now = GestureRecognizer::now();
    if (touches_.empty()) {
        // A new sequence: recognizers that finished start over.
        for (auto& w : involved_)
            if (auto g = w.lock())
                if (g->isFinished() && !g->isWaiting()) g->reset();
        involved_.erase(std::remove_if(involved_.begin(), involved_.end(),
                                       [](auto& w) {
                                           auto g = w.lock();
                                           return !g || g->state() == GestureState::Possible;
                                       }),
                        involved_.end());
    }
    auto t = std::make_shared<Touch>();
    t->id = id;
    t->location = t->previousLocation = t->startLocation = p;
    t->timestamp = t->startTimestamp = now;
    bool again =
        now - lastTapTime_ < 0.35 && std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) < 30;
    t->tapCount = again ? lastTapCount_ + 1 : 1;
    TouchRecord rec;
    rec.touch = t;
    rec.view = hitTest(p);
    if (!rec.view) return;
    t->view = rec.view;
    collectRecognizers(rec);
    for (auto& g : rec.recognizers) {
        if (std::none_of(involved_.begin(), involved_.end(),
                         [&](auto& w) { return w.lock() == g; }))
            involved_.push_back(g);
    }
    touches_[id] = rec;
    TouchList list{t};
    auto recs = rec.recognizers;
    for (auto& g : recs)
        if (!g->isFinished() || g->isWaiting()) g->touchesBegan(list);
    auto it = touches_.find(id);
    if (it != touches_.end() && !it->second.cancelledInView) it->second.view->touchesBegan(list);
}

void Window::touchMoved(int id, Point p) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    auto t = it->second.touch;
    t->previousLocation = t->location;
    t->location = p;
    t->phase = TouchPhase::Moved;
    t->timestamp = GestureRecognizer::now();
    TouchList list{t};
    auto recs = it->second.recognizers;
    for (auto& g : recs)
        if (!g->isFinished()) g->touchesMoved(list);
    it = touches_.find(id);
    if (it != touches_.end() && !it->second.cancelledInView) it->second.view->touchesMoved(list);
}

void Window::touchEnded(int id, Point p) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    auto rec = it->second;
    auto t = rec.touch;
    t->previousLocation = t->location;
    t->location = p;
    t->phase = TouchPhase::Ended;
    t->timestamp = GestureRecognizer::now();
    TouchList list{t};
    for (auto& g : rec.recognizers)
        if (!g->isFinished() || g->isWaiting()) g->touchesEnded(list);
    it = touches_.find(id);
    bool cancelled = it == touches_.end() || it->second.cancelledInView;
    touches_.erase(id);
    if (!cancelled) rec.view->touchesEnded(list);
    lastTapCount_ = t->tapCount;
    lastTapTime_ = t->timestamp;
    lastTapPoint_ = p;
}

void Window::touchCancelled(int id) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return;
    auto rec = it->second;
    touches_.erase(it);
    rec.touch->phase = TouchPhase::Cancelled;
    TouchList list{rec.touch};
    for (auto& g : rec.recognizers)
        if (!g->isFinished()) g->touchesCancelled(list);
    if (!rec.cancelledInView) rec.view->touchesCancelled(list);
}

void Window::onRecognized(GestureRecognizer& g) {
    for (auto& [id, rec] : touches_) {
        bool mine = std::any_of(rec.recognizers.begin(), rec.recognizers.end(),
                                [&](auto& x) { return x.get() == &g; });
        if (!mine) continue;
        for (auto& other : rec.recognizers) {
            if (other.get() == &g || other->isFinished()) continue;
            bool simultaneous = false;
            if (auto d = g.delegate())
                simultaneous |= d->gestureRecognizerShouldRecognizeSimultaneously(g, *other);
            if (auto d = other->delegate())
                simultaneous |= d->gestureRecognizerShouldRecognizeSimultaneously(*other, g);
            if (!simultaneous && other->state() == GestureState::Possible)
                other->failBecauseOther();
        }
        if (g.cancelsTouchesInView() && !rec.cancelledInView) {
            rec.cancelledInView = true;
            rec.touch->phase = TouchPhase::Cancelled;
            rec.view->touchesCancelled({rec.touch});
        }
    }
}

// --- Painting ---

void Window::paintView(View& v, GraphicsContext& g) {
    if (v.isHidden()) return;
    double alpha = v.presentationAlpha();
    if (alpha <= 0.005) return;
    Rect f = v.presentationFrame();
    Rect local{0, 0, f.width(), f.height()};
    g.setDrawingOwner(&v);
    g.save();
    g.translate(f.x(), f.y());
    if (const auto& t = v.transform(); !t.isIdentity()) {
        g.translate(f.width() / 2 + t.tx, f.height() / 2 + t.ty);
        if (t.rotation != 0) g.rotate(t.rotation);
        if (t.scaleX != 1 || t.scaleY != 1) g.scale(t.scaleX, t.scaleY);
        g.translate(-f.width() / 2, -f.height() / 2);
    }
    if (alpha < 1) g.setAlpha(alpha);
    const auto& sh = v.shadow();
    if (sh.opacity > 0 && !sh.color.isClear()) {
        Color c = sh.color.withAlpha(sh.color.a * sh.opacity * 0.6);
        g.setFillColor(c);
        g.beginPath();
        g.addRoundedRect(local.offset(sh.offset.width, sh.offset.height), v.cornerRadius());
        g.fillPath();
    }
    if (!v.backgroundColor().isClear()) {
        g.setFillColor(v.backgroundColor());
        g.beginPath();
        if (v.cornerRadius() > 0)
            g.addRoundedRect(local, v.cornerRadius());
        else
            g.addRect(local);
        g.fillPath();
    }
    g.save();
    if (v.clipsToBounds()) {
        if (v.cornerRadius() > 0)
            g.clipToRoundedRect(local, v.cornerRadius());
        else
            g.clipToRect(local);
    }
    Rect b = v.bounds();
    // In-flight scroll offsets are not animated; the model offset is drawn.
    g.translate(-b.x(), -b.y());
    v.draw(g, b);
    auto subs = v.subviews();
    for (auto& s : subs) {
        if (v.clipsToBounds() && !s->presentationFrame().intersects(b) && !s->frame().intersects(b))
            continue;
        paintView(*s, g);
    }
    g.restore();
    g.setDrawingOwner(&v);
    if (v.borderWidth() > 0 && !v.borderColor().isClear()) {
        double w = v.borderWidth();
        g.setStrokeColor(v.borderColor());
        g.setLineWidth(w);
        g.beginPath();
        Rect r = local.inset(w / 2, w / 2);
        if (v.cornerRadius() > 0)
            g.addRoundedRect(r, std::max(0.0, v.cornerRadius() - w / 2));
        else
            g.addRect(r);
        g.strokePath();
    }
    g.restore();
}

void Window::paint(GraphicsContext& g) {
    layoutIfNeeded();
    g.save();
    auto subs = subviews();
    // A first view that fills the whole window with an opaque colour paints over every pixel
    // of the window's own background, which is then left out.
    const bool covered = !subs.empty() && [&] {
        const View& v = *subs.front();
        return !v.isHidden() && v.presentationAlpha() >= 1 && v.transform().isIdentity() &&
               v.backgroundColor().a >= 1 && v.cornerRadius() <= 0 &&
               v.presentationFrame().contains(bounds());
    }();
    if (!covered)
        g.fillRect(bounds(), backgroundColor().isClear() ? Color::black() : backgroundColor());
    for (auto& s : subs) paintView(*s, g);
    g.setDrawingOwner(nullptr);
    g.restore();
}

Surface Window::snapshot(double scale) {
    Surface s = Surface::forPoints(bounds().size, scale);
    auto g = s.context();
    paint(*g);
    return s;
}

bool Window::writePng(const std::string& path, double scale) {
    return snapshot(scale).writePng(path);
}

}  // namespace platform
