// Window: the root of the view tree on the screen. Holds the root
// controller and the modally presented ones, turns input (from the shell or
// the test driver) into touches for the hit view, its gesture recognizers and
// scroll views, and paints the tree through a GraphicsContext (into a desktop
// window or a PNG Surface): the whole of it, or only the areas that views
// marked as changed since the last paint. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

class GraphicsContext;
class GestureRecognizer;
class Surface;
class ViewController;

// What a paint of a window's changes did to the surface, in pixels: areas whose pixels were
// moved by whole pixels (in this order, before anything was painted), then areas painted.
// A screen that shows the surface repeats the moves on its copy and takes the painted areas.
struct SurfaceChanges {
    struct Move {
        Rect from;  // pixels
        int dx = 0;
        int dy = 0;
        Rect to() const { return from.offset(dx, dy); }
    };
    std::vector<Move> moves;
    std::vector<Rect> painted;
    bool empty() const { return moves.empty() && painted.empty(); }
    // Every changed area: where the moves went, then what was painted.
    std::vector<Rect> all() const;
};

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
    // Marks an area (window coordinates) to be painted again (View::setNeedsDisplay).
    void setNeedsDisplayInWindow(const Rect& rect);
    // The areas marked since the last paintChanges, in window coordinates (merged).
    const std::vector<Rect>& changedAreas() const;
    // Lays out what needs it, then paints what changed into a surface of the window's size
    // that holds the last picture and forgets the marks: all of it when `everything`, when
    // the surface is new to the window, and while a view draws from the clock (a turning
    // wheel) and once after. A view in flight (an animation of its frame or alpha) has where
    // it was drawn at the last paint and where it is drawn now painted, until it is painted
    // at rest. A view that has only moved since, by whole pixels, inside views that neither
    // fade nor turn it, with no other mark where it was or goes, on its own opaque square or
    // clear over a plain opaque one with nothing else under it, and with nothing drawn over
    // it but opaque squares along one of its edges (a crawling ticker line beside its icon),
    // has its pixels moved in the surface: only what the move uncovers is painted. Returns
    // the pixel rects changed (empty: none).
    std::vector<Rect> paintChanges(Surface& surface, bool everything = false);
    // The same, telling the moves apart from what was painted.
    SurfaceChanges paintChangesWithMoves(Surface& surface, bool everything = false);
    // View::setFrame around a move of a view in this window (same size): the marks made in
    // between are the move's.
    void willMoveView(View& v);
    void didMoveView(View& v);
    // Paints the tree into g, only within `area` (window coordinates): views wholly outside
    // are skipped. The caller clips.
    void paintArea(GraphicsContext& g, const Rect& area);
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
    static void paintView(View& v, GraphicsContext& g, const Rect* area = nullptr,
                          Point origin = {}, bool faded = false);
    // Paints v and its subviews within area (window coordinates) where it lies in the window,
    // without the views around it. The caller clips.
    static void paintAlone(View& v, GraphicsContext& g, const Rect& area);
    // An area to paint (whole pixels at `scale`) cut into the pieces painted one by one.
    std::vector<Rect> paintPieces(const Rect& area, double scale) const;

    // A view that moved since the last paint: where its frame lay in the window before, and
    // what its moves marked (window coordinates).
    struct MovedView {
        std::weak_ptr<Responder> view;
        const View* ptr = nullptr;
        Rect from;
        std::vector<Rect> marks;
    };
    // A part of a moved view that only it shows, or only the square it shows over (a clear
    // view's): painted by that view alone, over the plain colour under the square's edges
    // when there is one.
    struct OwnPaint {
        std::shared_ptr<Responder> view;
        Rect area;  // window coordinates
        Color under = Color::clear();
    };
    // The moved view's pixels moved in the surface, if that shows what a paint would; adds
    // the move to `moves`, what is left to paint where only the view shows (what the move
    // uncovers of it) to `own`, and the rest to `areas`. False: paint its marks.
    bool moveInSurface(const MovedView& m, Surface& surface,
                       std::vector<SurfaceChanges::Move>& moves, std::vector<OwnPaint>& own,
                       std::vector<Rect>& areas) const;
    // Whether one plain colour lies under a square over a rect of whole pixels (at scale):
    // the nearest view under it that paints there, or the view it lies in, is a plain opaque
    // square over all of it; the colour then.
    bool plainUnder(const View& square, const Rect& px, double scale, Color& colour) const;
    // The pixel box a moved view's marks and frames (before and after) lie in.
    Rect movedArea(const MovedView& m) const;
    void forgetMoves();
    // Marks where the views in flight in this window were drawn at the last paint and are
    // drawn now; forgets the records of those now at rest.
    void markViewsInFlight();

    // Declared first, so that they outlive the views torn down with the window.
    std::vector<Rect> changed_;
    bool changedAll_ = true;
    std::vector<MovedView> moved_;
    // The moved view last found with nothing drawn over it in an area, kept while nothing else
    // in the window marks a change (what lies over it then stays as it was).
    mutable const View* clearOver_ = nullptr;
    mutable Rect clearOverArea_;
    // The opaque squares over it there (window coordinates), and whether each lies in the
    // square it shows over.
    struct CoverOver {
        Rect frame;
        bool inSquare = false;
    };
    mutable std::vector<CoverOver> clearOverCovers_;
    // Rows or columns of pixels along its square's edges, and the plain colour under each.
    mutable std::vector<std::pair<Rect, std::optional<Color>>> clearOverUnder_;
    // Where the views in flight were drawn at the last paint (window coordinates).
    std::vector<Rect> inFlightShown_;
    int moving_ = -1;            // the index in moved_ of the view moving now, else -1
    bool movesDropped_ = false;  // too many moved views: their marks went to changed_
    mutable std::vector<Rect> changedWithMoves_;
    std::shared_ptr<ViewController> root_;
    std::map<int, TouchRecord> touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> involved_;
    bool landscape_ = false;
    const void* paintedSurface_ = nullptr;  // the surface paintChanges painted last
    bool wasTurning_ = false;               // a view drew from the clock at the last paintChanges
    int lastTapCount_ = 0;
    double lastTapTime_ = -10;
    Point lastTapPoint_;
};

}  // namespace platform
