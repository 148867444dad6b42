// Window: the root of the view tree on the screen. Holds the root
// controller and the modally presented ones, turns input (from the shell or
// the test driver) into touches for the hit view, its gesture recognizers and
// scroll views, and paints the whole tree through a GraphicsContext (into a
// desktop window or a PNG Surface). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

class GraphicsContext;
class GestureRecognizer;
class Surface;
class ViewController;

class Window : public View {
  public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    // The window that receives input and is shown (the last made key).
    static std::shared_ptr<Window> keyWindow();
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    void setRootViewController(const std::shared_ptr<ViewController>& vc);
    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    // The controller on top: the last presented one, else the root.
    std::shared_ptr<ViewController> topPresentedController() const;
    // The page the user sees: into navigation tops and selected tabs of the
    // top presented controller.
    std::shared_ptr<ViewController> visibleViewController() const;

    // Turns the window's bounds to landscape or back for the controller's
    // supported orientations (called when a controller is presented/dismissed).
    void orientForController(ViewController* vc);
    bool isLandscape() const { return landscape_; }

    // --- Input (window coordinates, points) ---
    void touchBegan(int id, Point p);
    void touchMoved(int id, Point p);
    void touchEnded(int id, Point p);
    void touchCancelled(int id);
    size_t activeTouchCount() const { return touches_.size(); }

    // --- Painting ---
    // Lays out what needs it and paints the tree (points) into g.
    void paint(GraphicsContext& g);
    // A surface of the window's size at a scale, painted.
    Surface snapshot(double scale = 2.0);
    [[nodiscard]] bool writePng(const std::string& path, double scale = 2.0);
    // Paints a view and its subviews into g as the window paints them (at the view's
    // frame origin in g's coordinates), whether or not the view is in a window.
    static void paintTree(View& v, GraphicsContext& g) { paintView(v, g); }

    Window* window() const override { return const_cast<Window*>(this); }
    const char* className() const override { return "Window"; }

  private:
    struct TouchRecord {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool cancelledInView = false;
    };
    void collectRecognizers(TouchRecord& rec);
    void onRecognized(GestureRecognizer& g);
    static void paintView(View& v, GraphicsContext& g);

    std::shared_ptr<ViewController> root_;
    std::map<int, TouchRecord> touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> involved_;
    bool landscape_ = false;
    int lastTapCount_ = 0;
    double lastTapTime_ = -10;
    Point lastTapPoint_;
};

}  // namespace platform
