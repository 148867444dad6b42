// View: a rectangle of the screen with its own drawing, subviews and touch
// handling, as on the phone platform: frame in the superview's points, bounds
// whose origin is the scroll offset, tags, hidden/alpha, background, corner
// radius, border, clipping and shadow. A view owns its subviews
// (std::shared_ptr) and knows its superview without owning it. Subviews may
// be added in a view's constructor (target-action there: use addAction with
// `this`, since no shared_ptr to the view exists yet). Screens build
// trees of views; the window paints them (View::draw) and hit-tests touches.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Color.h"
#include "platform/render/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform {

class GraphicsContext;
class GestureRecognizer;
struct KeptDrawing;
class ViewController;
class Window;

// A view's drawing transform about its centre: translation, rotation
// (radians, clockwise on screen), then scale. Layout and hit-testing use the
// untransformed frame.
struct ViewTransform {
    double tx = 0;
    double ty = 0;
    double rotation = 0;
    double scaleX = 1;
    double scaleY = 1;

    static ViewTransform identity() { return {}; }
    static ViewTransform makeRotation(double radians) { return {0, 0, radians, 1, 1}; }
    static ViewTransform makeScale(double sx, double sy) { return {0, 0, 0, sx, sy}; }
    static ViewTransform makeTranslation(double x, double y) { return {x, y, 0, 1, 1}; }
    bool isIdentity() const {
        return tx == 0 && ty == 0 && rotation == 0 && scaleX == 1 && scaleY == 1;
    }
    friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Left };

class View : public Responder {
  public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    // --- Geometry (points) ---
    const Rect& frame() const { return frame_; }
    virtual void setFrame(const Rect& frame);
    // Origin = the scroll offset (zero except in scroll views); size = the frame's size.
    Rect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(const Rect& b);
    Point center() const { return frame_.center(); }
    void setCenter(Point c);
    // Convert between this view's bounds and another view's (or the window's: null).
    Point convertPoint(Point p, const View* to) const;
    Point convertPointFrom(Point p, const View* from) const;
    Rect convertRect(const Rect& r, const View* to) const;
    // This view's frame in window coordinates.
    Rect frameInWindow() const { return convertRect(bounds(), nullptr); }

    // --- Hierarchy ---
    // Null also while the superview is still being constructed (use superviewPtr()).
    std::shared_ptr<View> superview() const;
    View* superviewPtr() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& v);  // on top of the others
    void insertSubview(const std::shared_ptr<View>& v, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View>& v, const View* sibling);
    void insertSubviewAbove(const std::shared_ptr<View>& v, const View* sibling);
    void bringSubviewToFront(const View* v);
    void sendSubviewToBack(const View* v);
    void removeFromSuperview();
    void removeAllSubviews();
    bool isDescendantOf(const View* v) const;  // true for v itself
    // This view or the first descendant (depth first, in z-order) with the tag.
    std::shared_ptr<View> viewWithTag(int tag);
    // The window the view is in, or null.
    virtual Window* window() const;
    std::shared_ptr<View> sharedView() { return selfAs<View>(); }

    // --- Appearance ---
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool h);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    const Color& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(const Color& c);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    const Color& borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c);
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool c);
    // Shadow (drawn under the background): colour, offset, opacity, blur radius.
    struct Shadow {
        Color color = Color::black();
        Size offset{0, -3};
        double opacity = 0;  // 0: no shadow
        double radius = 3;
    };
    const ViewTransform& transform() const { return transform_; }
    void setTransform(const ViewTransform& t);
    const Shadow& shadow() const { return shadow_; }
    void setShadow(const Shadow& s);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode m);
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool e) { exclusiveTouch_ = e; }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string s) { accessibilityLabel_ = std::move(s); }
    // Visible on screen: in a window, and neither it nor an ancestor is hidden or clear.
    bool isVisibleOnScreen() const;

    // --- Layout ---
    void setNeedsLayout();
    void layoutIfNeeded();  // lays out this view and its subtree where needed
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const {
        return frame_.size.isEmpty() ? size : frame_.size;
    }
    void sizeToFit();

    // --- Drawing ---
    // Draws the view's own content in its bounds' coordinates (after the
    // background, before the subviews). The default draws nothing.
    virtual void draw(GraphicsContext& g, const Rect& rect);
    // Marks the view's drawing as changed: its window repaints that area at the next frame
    // (only what changed is painted again). Every setter of what a view shows calls it; a
    // view that draws from state of its own calls it when that state changes. Frame, bounds,
    // visibility and hierarchy changes mark what they uncover and cover by themselves.
    void setNeedsDisplay();
    // The same for a part of the view (in its bounds' coordinates).
    void setNeedsDisplayInRect(const Rect& rect);
    // Where the view's own drawing may reach, in its bounds' coordinates: the bounds, or
    // more for content that sticks out (a picture filling beyond the view).
    virtual Rect drawingExtent() const { return bounds(); }
    // True when draw() draws nothing as the view stands: the window then has only its
    // background, border, shadow and subviews to look at. A plain View's draws nothing.
    virtual bool drawsNothing() const;
    // Where the view and its visible subviews may draw, in its superview's bounds' coordinates
    // (what a change of its geometry marks before clipping).
    Rect paintedExtent() const;
    // A view kept outside the tree to hold another's style (a button's title label) marks
    // that view instead. Not owned.
    void setDisplayOwner(View* owner) { displayOwner_ = owner; }
    // A view whose own drawing is costly (a chart of hundreds of strokes) keeps it as a
    // picture between paints: drawn again only after setNeedsDisplay or a change of size.
    virtual bool keepsDrawing() const { return false; }
    // The kept picture and whether it still shows the view (Window's painting).
    std::unique_ptr<KeptDrawing>& keptDrawing() { return kept_; }
    bool& keptDrawingFresh() { return keptFresh_; }
    // The frame and alpha to draw with: the model values, or the in-flight
    // values of a running animation.
    Rect presentationFrame() const;
    double presentationAlpha() const;
    // Where the view and its visible subviews are drawn now, with the in-flight frames of it
    // and the views it lies in, in window coordinates and cut by the views above that clip;
    // empty when it or a view it lies in is hidden, or it is in no window. A window marks it
    // at each paint while the view is in flight.
    Rect presentedExtentInWindow() const;

    // --- Touches ---
    // The deepest visible, interactive view under p (p in this view's bounds).
    virtual std::shared_ptr<View> hitTest(Point p);
    virtual bool pointInside(Point p) const;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
    void removeGestureRecognizer(const GestureRecognizer* g);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return gestures_;
    }

    // --- Responder chain ---
    std::shared_ptr<Responder> nextResponder() const override;
    // The first view controller on the responder chain, starting with the next responder.
    std::shared_ptr<ViewController> viewController() const;
    // Makes the first responder inside this view resign (closes the keyboard).
    bool endEditing(bool force = true);

    // --- Test driver and script support ---
    // The text the view shows (label text, button title, field text); empty otherwise.
    virtual std::string displayText() const { return {}; }
    // A short class name for finding views by class ("Label", "Button", ...).
    virtual const char* className() const { return "View"; }

    // --- Animation (see Animation.h for the full form) ---
    // Runs changes at once (the model takes the new values); frame, bounds and
    // alpha changes made inside are drawn moving over `duration` seconds of the
    // run loop's clock; completion(true) runs when they end.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {});

    // Hooks.
    virtual void willMoveToSuperview(View*) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window*) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View*) {}
    virtual void willRemoveSubview(View*) {}

  protected:
    friend class ViewController;
    friend class Window;
    // Internal: a controller's root view points back at it.
    void setOwningController(const std::weak_ptr<ViewController>& vc) { controller_ = vc; }
    bool hasOwningController() const { return !controller_.expired(); }
    static void notifyWindowChange(View* v, Window* oldW, Window* newW);

  public:
    // In-flight animation of this view's frame, bounds origin and alpha (Animation.cpp).
    struct InFlight;
    InFlight* inFlight() const { return inFlight_.get(); }
    InFlight& makeInFlight();
    void clearInFlight();

  private:
    void attach(const std::shared_ptr<View>& v, size_t index);
    void detachFromSuperview();
    // Marks everything this view and its visible subviews draw (before and after a change
    // of geometry, visibility or order).
    void setSubtreeNeedsDisplay();
    // A view just put under this one that needs layout (or has views that do): the views
    // above it learn that layoutIfNeeded must go down to it.
    static void layoutWentDownTo(View* v);

    Rect frame_;
    Point boundsOrigin_;
    View* superview_ = nullptr;  // not owned; cleared when the superview goes
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
    std::weak_ptr<ViewController> controller_;
    int tag_ = 0;
    bool hidden_ = false;
    double alpha_ = 1;
    Color backgroundColor_ = Color::clear();
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool clipsToBounds_ = false;
    Shadow shadow_;
    ViewTransform transform_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    bool userInteraction_ = true;
    bool multipleTouch_ = false;
    bool exclusiveTouch_ = false;
    bool needsLayout_ = true;
    bool subviewNeedsLayout_ = true;  // some view below needs layout (layoutIfNeeded goes down)
    View* displayOwner_ = nullptr;
    std::unique_ptr<KeptDrawing> kept_;
    bool keptFresh_ = false;
    std::string accessibilityLabel_;
    std::unique_ptr<InFlight> inFlight_;
};

}  // namespace platform
