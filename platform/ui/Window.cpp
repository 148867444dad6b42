#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/ui/Animation.h"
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
Window::~Window() {
    changedAll_ = true;  // views torn down from here on mark nothing
}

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
    changedAll_ = true;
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

namespace {

// The index of the first of a view's subviews to paint for an area: the last subview that
// hides everything under it there (opaque, square, unturned, still, covering the whole area;
// origin: where the view's bounds lie in the window), else 0. With `covering` whether one does.
size_t firstShown(const std::vector<std::shared_ptr<View>>& subs, const Rect& area, Point origin,
                  bool& covering) {
    covering = false;
    for (size_t i = subs.size(); i-- > 0;) {
        const View& s = *subs[i];
        if (s.isHidden() || s.inFlight() || s.alpha() < 1 || s.backgroundColor().a < 1 ||
            s.cornerRadius() > 0 || !s.transform().isIdentity())
            continue;
        if (s.frame().offset(origin.x, origin.y).contains(area)) {
            covering = true;
            return i;
        }
    }
    return 0;
}

// Among v's subtree (origin: where v's bounds lie in the window; clip: what the views around
// it let show), the largest part of an area that one opaque view hides (by firstShown's rules)
// without hiding all of it: a view that hides all of it leaves out what lies under it anyway.
void largestPartialCover(const View& v, Point origin, const Rect& clip, const Rect& area,
                         Rect& best) {
    for (const auto& sub : v.subviews()) {
        const View& s = *sub;
        if (s.isHidden() || s.inFlight() || s.alpha() < 1 || !s.transform().isIdentity()) continue;
        const Rect frame = s.frame().offset(origin.x, origin.y);
        const Rect shown = frame.intersection(clip);
        if (shown.isEmpty() || !shown.intersects(area)) continue;
        if (s.backgroundColor().a >= 1 && s.cornerRadius() <= 0 && !shown.contains(area)) {
            const Rect part = shown.intersection(area);
            if (part.width() * part.height() > best.width() * best.height()) best = part;
        }
        const Rect b = s.bounds();
        largestPartialCover(s, {frame.x() - b.x(), frame.y() - b.y()},
                            s.clipsToBounds() ? shown : clip, area, best);
    }
}

// Adds r to a few areas: merged with one it touches, one box around all when too many.
void addArea(std::vector<Rect>& areas, Rect r) {
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].inset(-8, -8).intersects(r)) {
            r = r.unionWith(areas[i]);
            areas.erase(areas.begin() + long(i));
            i = size_t(-1);  // look again with the grown area
        }
    }
    areas.push_back(r);
    if (areas.size() > 12) {
        Rect all;
        for (const Rect& c : areas) all = all.unionWith(c);
        areas.assign(1, all);
    }
}

// The parts of a outside b (up to four).
std::vector<Rect> outside(const Rect& a, const Rect& b) {
    const Rect i = a.intersection(b);
    if (i.isEmpty()) return {a};
    const Rect parts[] = {{a.minX(), a.minY(), a.width(), i.minY() - a.minY()},
                          {a.minX(), i.maxY(), a.width(), a.maxY() - i.maxY()},
                          {a.minX(), i.minY(), i.minX() - a.minX(), i.height()},
                          {i.maxX(), i.minY(), a.maxX() - i.maxX(), i.height()}};
    std::vector<Rect> out;
    for (const Rect& p : parts)
        if (p.width() > 1e-9 && p.height() > 1e-9) out.push_back(p);
    return out;
}

// The whole pixels (at scale) that lie wholly inside r (points).
Rect innerPixels(const Rect& r, double scale) {
    const double x0 = std::ceil(r.minX() * scale - 1e-6), y0 = std::ceil(r.minY() * scale - 1e-6);
    const double x1 = std::floor(r.maxX() * scale + 1e-6);
    const double y1 = std::floor(r.maxY() * scale + 1e-6);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The whole pixels (at scale) that r (points) touches.
Rect outerPixels(const Rect& r, double scale) {
    const double x0 = std::floor(r.minX() * scale + 1e-6), y0 = std::floor(r.minY() * scale + 1e-6);
    const double x1 = std::ceil(r.maxX() * scale - 1e-6);
    const double y1 = std::ceil(r.maxY() * scale - 1e-6);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// A rect of whole pixels in points.
Rect inPoints(const Rect& px, double scale) {
    return {px.x() / scale, px.y() / scale, px.width() / scale, px.height() / scale};
}

// r less what `cover` takes of it, when that leaves one rect (the cover lies along a whole
// edge of r, or away from it); false when it does not, or nothing is left.
bool cutAlongEdge(Rect& r, const Rect& cover) {
    if (!cover.intersects(r)) return true;
    const bool allDown = cover.minY() <= r.minY() && cover.maxY() >= r.maxY();
    const bool allAcross = cover.minX() <= r.minX() && cover.maxX() >= r.maxX();
    if (allDown && cover.minX() <= r.minX())
        r = {cover.maxX(), r.y(), r.maxX() - cover.maxX(), r.height()};
    else if (allDown && cover.maxX() >= r.maxX())
        r = {r.x(), r.y(), cover.minX() - r.x(), r.height()};
    else if (allAcross && cover.minY() <= r.minY())
        r = {r.x(), cover.maxY(), r.width(), r.maxY() - cover.maxY()};
    else if (allAcross && cover.maxY() >= r.maxY())
        r = {r.x(), r.y(), r.width(), cover.minY() - r.y()};
    else
        return false;
    return r.width() > 0 && r.height() > 0;
}

// Whether a view is drawn elsewhere than its model frame or alpha say (an animation's).
bool inMotion(const View& v) {
    return v.presentationFrame() != v.frame() || v.presentationAlpha() != v.alpha();
}

// Whether v, at rest, hides every pixel wholly inside its frame with its own drawing and
// draws nothing outside it: an opaque square with nothing sticking out.
bool hidesItsSquare(const View& v) {
    if (v.isHidden() || inMotion(v) || v.alpha() < 1 || !v.transform().isIdentity() ||
        v.backgroundColor().a < 1 || v.cornerRadius() > 0 || v.shadow().opacity > 0)
        return false;
    if (v.clipsToBounds()) return true;
    const Rect b = v.bounds();
    const auto within = [&b](const Rect& r) { return r.isEmpty() || b.contains(r); };
    if (!within(v.drawingExtent())) return false;
    for (const auto& sub : v.subviews())
        if (!sub->isHidden() && !within(sub->paintedExtent())) return false;
    return true;
}

// Whether v (its superview's bounds' origin at `at` in the window) or its subviews may paint
// in box (window coordinates).
bool paintsIn(const View& v, Point at, const Rect& box) {
    if (v.isHidden() || v.presentationAlpha() <= 0.005) return false;
    if (!v.paintedExtent().offset(at.x, at.y).intersects(box)) return false;
    if (!v.transform().isIdentity() || inMotion(v)) return true;
    const Rect frame = v.frame().offset(at.x, at.y);
    const Point inner{frame.x() - v.bounds().x(), frame.y() - v.bounds().y()};
    const bool own = !v.drawsNothing() || !v.backgroundColor().isClear() ||
                     (v.borderWidth() > 0 && !v.borderColor().isClear()) || v.shadow().opacity > 0;
    if (own) {
        Rect reach = v.drawingExtent().offset(inner.x, inner.y).unionWith(frame);
        if (v.shadow().opacity > 0)
            reach = reach.unionWith(frame.offset(v.shadow().offset.width, v.shadow().offset.height)
                                        .inset(-v.shadow().radius, -v.shadow().radius));
        if (reach.inset(-1, -1).intersects(box)) return true;
    }
    const Rect within = v.clipsToBounds() ? box.intersection(frame.inset(-1, -1)) : box;
    if (within.isEmpty()) return false;
    for (const auto& sub : v.subviews())
        if (paintsIn(*sub, inner, within)) return true;
    return false;
}

// More moved views than this between two paints (a layout) are painted as marked.
constexpr size_t kMaxMovedViews = 8;
// An area of fewer pixels than this is painted in one piece.
constexpr double kSmallArea = 64 * 64;
// Areas whose box is at most this many times what they cover are painted in one pass.
constexpr double kCloseAreas = 1.5;

}  // namespace

std::vector<Rect> SurfaceChanges::all() const {
    std::vector<Rect> out;
    out.reserve(moves.size() + painted.size());
    for (const Move& m : moves) out.push_back(m.to());
    out.insert(out.end(), painted.begin(), painted.end());
    return out;
}

std::vector<Rect> Window::paintPieces(const Rect& area, double scale) const {
    // An opaque view over most of the area (the stage of a room under its chat): its part is
    // painted apart, so that what lies under the view is left out there, and the rest around
    // it. The pieces lie on whole pixels, so that their edges meet.
    // A thin or small area (a line's edge) is painted as it is: looking for a cover there
    // costs more than leaving out what lies under one would save.
    if (area.width() * area.height() * scale * scale < kSmallArea) return {area};
    Rect cover;
    largestPartialCover(*this, {}, bounds(), area, cover);
    if (cover.width() * cover.height() < area.width() * area.height() / 2) return {area};
    const double x0 = std::ceil(cover.minX() * scale - 1e-6) / scale;
    const double y0 = std::ceil(cover.minY() * scale - 1e-6) / scale;
    const double x1 = std::floor(cover.maxX() * scale + 1e-6) / scale;
    const double y1 = std::floor(cover.maxY() * scale + 1e-6) / scale;
    if (x1 <= x0 || y1 <= y0) return {area};
    std::vector<Rect> pieces{Rect{x0, y0, x1 - x0, y1 - y0}};
    const Rect around[] = {{area.x(), area.y(), area.width(), y0 - area.y()},
                           {area.x(), y1, area.width(), area.maxY() - y1},
                           {area.x(), y0, x0 - area.x(), y1 - y0},
                           {x1, y0, area.maxX() - x1, y1 - y0}};
    for (const Rect& r : around)
        if (r.width() * scale >= 0.5 && r.height() * scale >= 0.5) pieces.push_back(r);
    return pieces;
}

void Window::paintView(View& v, GraphicsContext& g, const Rect* area, Point origin, bool faded) {
    if (v.isHidden()) return;
    double alpha = v.presentationAlpha();
    if (alpha <= 0.005) return;
    Rect f = v.presentationFrame();
    Rect local{0, 0, f.width(), f.height()};
    const auto& t = v.transform();
    const auto& sh = v.shadow();
    if (area && !t.isIdentity()) area = nullptr;  // no cutting inside a turned view
    // Where this view's frame, shadow and bounds' origin lie in the window.
    const Rect frameInWindow = f.offset(origin.x, origin.y);
    const Rect shadowInWindow =
        sh.opacity > 0 ? frameInWindow.offset(sh.offset.width, sh.offset.height) : Rect{};
    const Point at{frameInWindow.x() - v.bounds().x(), frameInWindow.y() - v.bounds().y()};
    // A clipping view wholly outside the area is skipped with its subviews; any other view's
    // own drawing is skipped when wholly outside.
    if (area && v.clipsToBounds() &&
        !frameInWindow.unionWith(shadowInWindow).inset(-2, -2).intersects(*area))
        return;
    faded = faded || alpha < 1;
    // A subview that hides the whole area hides this view's own drawing and the subviews
    // under it there (unless something above fades it: then all of them show through).
    bool covered = false;
    auto subs = v.subviews();
    const size_t first =
        area && !faded && t.isIdentity() ? firstShown(subs, *area, at, covered) : 0;
    const bool drawsHere =
        !covered &&
        (!area || v.drawingExtent().offset(at.x, at.y).inset(-2, -2).intersects(*area) ||
         (!shadowInWindow.isEmpty() && shadowInWindow.inset(-2, -2).intersects(*area)));
    g.setDrawingOwner(&v);
    g.save();
    g.translate(f.x(), f.y());
    if (!t.isIdentity()) {
        g.translate(f.width() / 2 + t.tx, f.height() / 2 + t.ty);
        if (t.rotation != 0) g.rotate(t.rotation);
        if (t.scaleX != 1 || t.scaleY != 1) g.scale(t.scaleX, t.scaleY);
        g.translate(-f.width() / 2, -f.height() / 2);
    }
    if (alpha < 1) g.setAlpha(alpha);
    if (drawsHere && sh.opacity > 0 && !sh.color.isClear()) {
        Color c = sh.color.withAlpha(sh.color.a * sh.opacity * 0.6);
        g.setFillColor(c);
        g.beginPath();
        g.addRoundedRect(local.offset(sh.offset.width, sh.offset.height), v.cornerRadius());
        g.fillPath();
    }
    if (drawsHere && !v.backgroundColor().isClear()) {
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
    if (drawsHere) {
        if (v.keepsDrawing()) {
            g.drawKept(v.keptDrawing(), v.keptDrawingFresh(), v.drawingExtent(),
                       [&v, &b](GraphicsContext& kept) { v.draw(kept, b); });
        } else {
            if (v.keptDrawing()) v.keptDrawing().reset();  // kept no longer (a fade ended)
            v.draw(g, b);
        }
    }
    for (size_t i = first; i < subs.size(); ++i) {
        auto& s = subs[i];
        if (v.clipsToBounds() && !s->presentationFrame().intersects(b) && !s->frame().intersects(b))
            continue;
        paintView(*s, g, area, at, faded);
    }
    g.restore();
    g.setDrawingOwner(&v);
    if (drawsHere && v.borderWidth() > 0 && !v.borderColor().isClear()) {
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

void Window::paintArea(GraphicsContext& g, const Rect& area) {
    g.save();
    auto subs = subviews();
    bool covered = false;
    const size_t first = firstShown(subs, area, {}, covered);
    if (!covered)
        g.fillRect(area, backgroundColor().isClear() ? Color::black() : backgroundColor());
    for (size_t i = first; i < subs.size(); ++i) paintView(*subs[i], g, &area, {});
    g.setDrawingOwner(nullptr);
    g.restore();
}

void Window::setNeedsDisplayInWindow(const Rect& rect) {
    // Anything but the moves of the view known to have nothing over it may change that.
    if (clearOver_ && (moving_ < 0 || moved_[size_t(moving_)].ptr != clearOver_))
        clearOver_ = nullptr;
    if (changedAll_) return;
    Rect r = rect.intersection(bounds());
    if (r.isEmpty()) return;
    addArea(moving_ >= 0 ? moved_[size_t(moving_)].marks : changed_, r);
}

const std::vector<Rect>& Window::changedAreas() const {
    if (moved_.empty()) return changed_;
    changedWithMoves_ = changed_;
    for (const MovedView& m : moved_)
        for (const Rect& r : m.marks) addArea(changedWithMoves_, r);
    return changedWithMoves_;
}

void Window::willMoveView(View& v) {
    if (changedAll_ || movesDropped_ || moving_ >= 0 || &v == this) return;
    for (size_t i = 0; i < moved_.size(); ++i) {
        if (moved_[i].ptr == &v && !moved_[i].view.expired()) {
            moving_ = int(i);
            return;
        }
    }
    if (moved_.size() >= kMaxMovedViews) {
        // Many views moved at once: their marks are painted as they are.
        for (const MovedView& m : moved_)
            for (const Rect& r : m.marks) addArea(changed_, r);
        moved_.clear();
        movesDropped_ = true;
        return;
    }
    std::weak_ptr<Responder> weak = v.weak_from_this();
    moved_.push_back(MovedView{std::move(weak), &v, v.frameInWindow(), {}});
    moving_ = int(moved_.size() - 1);
}

void Window::didMoveView(View&) {
    moving_ = -1;
}

void Window::markViewsInFlight() {
    std::vector<Rect> shown;
    std::vector<View*> atRest;
    for (View* v : Animation::viewsInFlight()) {
        const View::InFlight* f = v->inFlight();
        const bool finished = !f || f->finished();
        Window* w = v->window();
        if (w != this) {
            // At rest outside any window: nothing of it is left to paint.
            if (!w && finished) atRest.push_back(v);
            continue;
        }
        // An in-flight scroll offset is not drawn (the model offset is): nothing moves.
        const Rect now = f && (f->frame || f->alpha) ? v->presentedExtentInWindow() : Rect{};
        if (!now.isEmpty()) {
            setNeedsDisplayInWindow(now);
            if (!finished) shown.push_back(now);
        }
        if (finished) atRest.push_back(v);  // painted at rest now
    }
    for (const Rect& r : inFlightShown_) setNeedsDisplayInWindow(r);
    inFlightShown_ = std::move(shown);
    for (View* v : atRest) v->clearInFlight();
}

void Window::forgetMoves() {
    moved_.clear();
    moving_ = -1;
    movesDropped_ = false;
}

Rect Window::movedArea(const MovedView& m) const {
    Rect box;
    for (const Rect& r : m.marks) box = box.unionWith(r);
    return box;
}

bool Window::moveInSurface(const MovedView& m, Surface& surface,
                           std::vector<SurfaceChanges::Move>& moves, std::vector<OwnPaint>& own,
                           std::vector<Rect>& areas) const {
    const auto alive = m.view.lock();
    if (!alive || m.marks.empty()) return false;
    const View& v = *m.ptr;
    if (v.window() != this) return false;
    // Its own square, opaque or clear, all it draws inside it, at rest (a view in flight is
    // painted where it is drawn anyway).
    const Color& bg = v.backgroundColor();
    if (v.isHidden() || inMotion(v) || v.alpha() < 1 || !v.transform().isIdentity() ||
        (bg.a < 1 && !bg.isClear()) || v.cornerRadius() > 0 || v.shadow().opacity > 0 ||
        v.drawingExtent() != v.bounds())
        return false;
    if (!v.clipsToBounds())
        for (const auto& sub : v.subviews())
            if (!sub->isHidden()) return false;
    // The views it lies in neither fade, turn nor draw over it (a border); what they cut it to.
    // A clear view shows over the first of them that is opaque, a plain square of one colour,
    // the views on the way drawing nothing.
    Rect clip = bounds();
    const View* backing = bg.a >= 1 ? &v : nullptr;
    for (const View* a = v.superviewPtr(); a != this; a = a->superviewPtr()) {
        if (!a || a->isHidden() || inMotion(*a) || a->alpha() < 1 || !a->transform().isIdentity() ||
            (a->borderWidth() > 0 && !a->borderColor().isClear()))
            return false;
        if (a->clipsToBounds()) {
            if (a->cornerRadius() > 0) return false;
            clip = clip.intersection(a->frameInWindow());
        }
        if (backing) continue;
        const Color& c = a->backgroundColor();
        if (!a->drawsNothing() || a->shadow().opacity > 0 || (c.a < 1 && !c.isClear()))
            return false;
        if (c.a >= 1) {
            if (a->cornerRadius() > 0) return false;
            backing = a;
            clip = clip.intersection(a->frameInWindow());
        }
    }
    if (!backing) return false;
    const Rect box = movedArea(m);
    // Nothing drawn over it but opaque squares that hide what they cover (an icon at the end
    // of the strip): no other view after it or after the views it lies in reaches the area.
    // Nothing drawn under it over the square it shows over: no view before it there. Looked
    // at again only after something else changed, or for a larger area.
    if (clearOver_ != &v || !clearOverArea_.contains(box)) {
        clearOver_ = nullptr;
        clearOverCovers_.clear();
        clearOverUnder_.clear();
        const Rect shows = box.intersection(clip);
        bool underToLook = backing != &v;
        for (const View* n = &v; n != this; n = n->superviewPtr()) {
            const View* up = n->superviewPtr();
            const auto& subs = up->subviews();
            auto it = std::find_if(subs.begin(), subs.end(), [n](auto& s) { return s.get() == n; });
            if (it == subs.end()) return false;
            const Point at = up->convertPoint({}, nullptr);
            for (auto b = subs.begin(); underToLook && b != it; ++b)
                if (paintsIn(**b, at, shows)) return false;
            if (up == backing) underToLook = false;
            for (++it; it != subs.end(); ++it) {
                if (!paintsIn(**it, at, box)) continue;
                if (!hidesItsSquare(**it)) return false;
                clearOverCovers_.push_back(
                    {(*it)->frame().offset(at.x, at.y), (*it)->isDescendantOf(backing)});
            }
        }
        clearOver_ = &v;
        clearOverArea_ = box;
    }
    // By whole pixels, its size kept.
    const double scale = surface.scale();
    const Rect now = v.frameInWindow();
    if (!nearlyEqual(now.width(), m.from.width()) || !nearlyEqual(now.height(), m.from.height()))
        return false;
    const double mx = (now.x() - m.from.x()) * scale, my = (now.y() - m.from.y()) * scale;
    if (!nearlyEqual(mx, std::round(mx)) || !nearlyEqual(my, std::round(my))) return false;
    const int dx = int(std::lround(mx)), dy = int(std::lround(my));
    // The whole pixels that show only the view over its square, in what it lies in (the edges
    // of a view off the pixel grid show what lies under it too). A clear view moving along
    // the edges of its square that lie off the pixel grid (a bar at y 89.1) has the pixels
    // those edges partly cover as well, when one plain colour lies under them all along:
    // they show the view over the square over that colour alone.
    const Rect pixels{0, 0, double(surface.pixelWidth()), double(surface.pixelHeight())};
    Rect region = innerPixels(clip, scale).intersection(pixels);
    if (region.isEmpty()) return false;
    const bool clear = backing != &v;
    const bool alongX = clear && dy == 0 && dx != 0, alongY = clear && dx == 0 && dy != 0;
    Color under = Color::clear();
    const auto offGrid = [scale](double e) {
        return !nearlyEqual(e * scale, std::round(e * scale));
    };
    // One partly covered row or column of pixels along an edge of the clip that is the
    // square's own edge, under which lies the colour found for the others.
    const auto takeEdge = [&](double edge, double squareEdge, const Rect& px) {
        if (!offGrid(edge) || !nearlyEqual(edge, squareEdge)) return;
        const Rect in = px.intersection(pixels);
        if (in.isEmpty()) return;
        // What lies under is looked at once while nothing else changes.
        auto known = std::find_if(clearOverUnder_.begin(), clearOverUnder_.end(),
                                  [&in](const auto& k) { return k.first == in; });
        if (known == clearOverUnder_.end()) {
            Color c;
            const bool plain = plainUnder(*backing, in, scale, c);
            clearOverUnder_.push_back({in, plain ? std::optional<Color>(c) : std::nullopt});
            known = clearOverUnder_.end() - 1;
        }
        const std::optional<Color> c = known->second;
        if (!c || (!under.isClear() && *c != under)) return;
        under = *c;
        region = region.unionWith(in);
    };
    const Rect square = backing->frameInWindow();
    if (alongX) {
        const Rect r = region;
        takeEdge(clip.minY(), square.minY(),
                 {r.x(), std::floor(clip.minY() * scale), r.width(), 1});
        takeEdge(clip.maxY(), square.maxY(),
                 {r.x(), std::floor(clip.maxY() * scale), r.width(), 1});
    } else if (alongY) {
        const Rect r = region;
        takeEdge(clip.minX(), square.minX(),
                 {std::floor(clip.minX() * scale), r.y(), 1, r.height()});
        takeEdge(clip.maxX(), square.maxX(),
                 {std::floor(clip.maxX() * scale), r.y(), 1, r.height()});
    }
    // Off the squares over it, which must leave one rect. What they hide wholly needs no
    // paint; where the squares in the one it shows over lie, that one paints them.
    Rect ownArea = region;
    std::vector<Rect> hidden;  // in points: the whole pixels the squares over it hide
    for (const CoverOver& c : clearOverCovers_) {
        const Rect touched = outerPixels(c.frame, scale);
        if (!cutAlongEdge(region, touched)) return false;
        if (!c.inSquare && !cutAlongEdge(ownArea, touched)) ownArea = {};
        const Rect h = innerPixels(c.frame, scale);
        if (!h.isEmpty()) hidden.push_back(inPoints(h, scale));
    }
    // Its pixels: the whole ones inside it, and across the way it moves those its edges
    // partly cover (a clear view's show what lies under it in the region then).
    const auto span = [&](const Rect& r) {
        const Rect in = innerPixels(r, scale), out = outerPixels(r, scale);
        if (in.isEmpty()) return Rect{};
        if (alongX) return Rect{in.x(), out.y(), in.width(), out.height()};
        if (alongY) return Rect{out.x(), in.y(), out.width(), in.height()};
        return in;
    };
    // The pixels that showed only the view before and show only it now.
    const Rect from = span(m.from).intersection(region);
    const Rect to = span(now).intersection(region).intersection(from.offset(dx, dy));
    if (to.isEmpty()) return false;
    if (dx != 0 || dy != 0) {
        surface.movePixels(to.offset(-dx, -dy), dx, dy);
        moves.push_back({to.offset(-dx, -dy), dx, dy});
    }
    const Rect moved = inPoints(to, scale);
    // What the move uncovered is painted without the views around: an opaque view's in the
    // whole pixels that show only it now (a crawling line's new column), a clear one's by
    // its square wherever that alone shows, over the colour under the square's edges. The
    // rest of its marks, but what the squares over it hide, is painted as marked.
    const Rect alone = clear ? ownArea : innerPixels(now, scale).intersection(ownArea);
    const std::shared_ptr<Responder> painter =
        clear ? const_cast<View*>(backing)->weak_from_this().lock() : alive;
    for (const Rect& r : m.marks) {
        for (const Rect& part : outside(r, moved)) {
            std::vector<Rect> pieces{part};
            for (const Rect& h : hidden) {
                std::vector<Rect> left;
                for (const Rect& p : pieces)
                    for (const Rect& q : outside(p, h)) left.push_back(q);
                pieces = std::move(left);
            }
            for (const Rect& piece : pieces) {
                const Rect mine = painter ? outerPixels(piece, scale).intersection(alone) : Rect{};
                if (mine.isEmpty()) {
                    addArea(areas, piece);
                    continue;
                }
                const Rect minePoints = inPoints(mine, scale);
                own.push_back({painter, minePoints, under});
                for (const Rect& q : outside(piece, minePoints)) addArea(areas, q);
            }
        }
    }
    return true;
}

bool Window::plainUnder(const View& square, const Rect& px, double scale, Color& colour) const {
    const Rect r = inPoints(px, scale);
    for (const View* n = &square; n != this; n = n->superviewPtr()) {
        const View* up = n->superviewPtr();
        if (!up) return false;
        const auto& subs = up->subviews();
        auto it = std::find_if(subs.begin(), subs.end(), [n](auto& s) { return s.get() == n; });
        if (it == subs.end()) return false;
        const Point at = up->convertPoint({}, nullptr);
        // The nearest view under it that paints there decides: a plain opaque square over all
        // of it, drawing nothing else there.
        for (auto b = std::make_reverse_iterator(it); b != subs.rend(); ++b) {
            const View& s = **b;
            if (!paintsIn(s, at, r)) continue;
            if (!hidesItsSquare(s) || !s.drawsNothing() ||
                !innerPixels(s.frame().offset(at.x, at.y), scale).contains(px))
                return false;
            const Rect b2 = s.bounds(), f = s.frame().offset(at.x, at.y);
            const Point inner{f.x() - b2.x(), f.y() - b2.y()};
            for (const auto& sub : s.subviews())
                if (paintsIn(*sub, inner, r)) return false;
            colour = s.backgroundColor();
            return true;
        }
        // Else what it lies in: its background, drawing nothing else there.
        if (up == this) break;
        if (!up->drawsNothing() || up->shadow().opacity > 0 ||
            (up->borderWidth() > 0 && !up->borderColor().isClear()))
            return false;
        const Color& c = up->backgroundColor();
        if (c.a >= 1) {
            if (up->cornerRadius() > 0 || !innerPixels(up->frameInWindow(), scale).contains(px))
                return false;
            colour = c;
            return true;
        }
        if (!c.isClear()) return false;
        if (up->clipsToBounds() && !innerPixels(up->frameInWindow(), scale).contains(px))
            return false;
    }
    // The window's own background.
    colour = backgroundColor().isClear() ? Color::black() : backgroundColor();
    return true;
}

void Window::paintAlone(View& v, GraphicsContext& g, const Rect& area) {
    const View* up = v.superviewPtr();
    const Point at = up->convertPoint({}, nullptr);
    g.save();
    g.translate(at.x, at.y);
    paintView(v, g, &area, at);
    g.setDrawingOwner(nullptr);
    g.restore();
}

std::vector<Rect> Window::paintChanges(Surface& surface, bool everything) {
    return paintChangesWithMoves(surface, everything).all();
}

SurfaceChanges Window::paintChangesWithMoves(Surface& surface, bool everything) {
    layoutIfNeeded();  // layout moves views, which marks what they cover
    const Size size = bounds().size;
    const double scale = surface.scale();
    if (paintedSurface_ != &surface) everything = true;
    // A view that draws from the clock (a turning wheel) has everything painted while it
    // turns, and once more after it stops; a view in flight has where it goes painted.
    const bool turning = Animation::clockDrawingCount() > 0;
    if (turning || wasTurning_) everything = true;
    wasTurning_ = turning;
    markViewsInFlight();
    SurfaceChanges out;
    std::vector<Rect> areas;
    std::vector<OwnPaint> own;
    if (everything || changedAll_) {
        clearOver_ = nullptr;
        areas.push_back(bounds());
    } else {
        // Moved views whose pixels can move, each alone in its area; the others as marked.
        std::vector<Rect> marked = changed_;
        std::vector<Rect> boxes;
        for (const MovedView& m : moved_) boxes.push_back(movedArea(m));
        for (size_t i = 0; i < moved_.size(); ++i) {
            bool alone = std::none_of(changed_.begin(), changed_.end(),
                                      [&](const Rect& r) { return r.intersects(boxes[i]); });
            for (size_t j = 0; j < boxes.size() && alone; ++j)
                alone = j == i || !boxes[j].intersects(boxes[i]);
            if (alone && moveInSurface(moved_[i], surface, out.moves, own, marked)) continue;
            for (const Rect& r : moved_[i].marks) addArea(marked, r);
        }
        // Whole pixels, so that the edges of two paints meet.
        for (const Rect& r : marked) {
            const double x0 = std::floor(r.minX() * scale) / scale;
            const double y0 = std::floor(r.minY() * scale) / scale;
            const double x1 = std::ceil(r.maxX() * scale) / scale;
            const double y1 = std::ceil(r.maxY() * scale) / scale;
            areas.push_back(Rect{x0, y0, x1 - x0, y1 - y0}.intersection({{}, size}));
        }
    }
    changed_.clear();
    forgetMoves();
    changedAll_ = false;
    paintedSurface_ = &surface;
    const bool nothing = own.empty() && std::all_of(areas.begin(), areas.end(),
                                                    [](const Rect& r) { return r.isEmpty(); });
    if (nothing) return out;  // a turn that changed nothing on screen costs no context
    auto ctx = surface.context();
    // The parts one view paints alone, painted together (a column and the rows beside an icon).
    for (size_t i = 0; i < own.size();) {
        std::vector<Rect> parts;
        Rect box;
        size_t j = i;
        for (; j < own.size() && own[j].view == own[i].view && own[j].under == own[i].under; ++j) {
            if (own[j].area.isEmpty()) continue;
            parts.push_back(own[j].area);
            box = box.unionWith(own[j].area);
            out.painted.push_back(Rect{own[j].area.x() * scale, own[j].area.y() * scale,
                                       own[j].area.width() * scale, own[j].area.height() * scale}
                                      .integral());
        }
        if (!parts.empty()) {
            ctx->save();
            ctx->clipToRects(parts);
            if (!own[i].under.isClear()) {
                ctx->setFillColor(own[i].under);
                ctx->beginPath();
                for (const Rect& r : parts) ctx->addRect(r);
                ctx->fillPath();
            }
            paintAlone(static_cast<View&>(*own[i].view), *ctx, box);
            ctx->restore();
        }
        i = j;
    }
    const auto inPixels = [scale](const Rect& r) {
        return Rect{r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale}.integral();
    };
    // Areas that lie close together (the tiles of a strip flashing at once) are painted in one
    // pass through a clip of their rects: what lies between them is little.
    std::vector<Rect> parts;
    Rect box;
    double sum = 0;
    for (const Rect& area : areas) {
        if (area.isEmpty()) continue;
        parts.push_back(area);
        box = box.unionWith(area);
        sum += area.width() * area.height();
    }
    if (parts.size() > 1 && box.width() * box.height() <= kCloseAreas * sum) {
        ctx->save();
        ctx->clipToRects(parts);
        paintArea(*ctx, box);
        ctx->restore();
        for (const Rect& area : parts) out.painted.push_back(inPixels(area));
        return out;
    }
    for (const Rect& area : parts) {
        for (const Rect& piece : paintPieces(area, scale)) {
            ctx->save();
            ctx->clipToRect(piece);
            paintArea(*ctx, piece);
            ctx->restore();
            out.painted.push_back(inPixels(piece));
        }
    }
    return out;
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
