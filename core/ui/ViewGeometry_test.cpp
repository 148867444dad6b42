/*
 * Checks the geometry helpers on views with known frames, comparing exact values. The setters and
 * the fitting run from tables, with a new view for each row so that no row sees the result of
 * another. The other cases cover the width taken from the screen and the search for a view's
 * controller.
 */
#include "core/ui/ViewGeometry.h"

#include <gtest/gtest.h>

#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace view_geometry_test {

using namespace platform;

namespace {

TEST(ViewGeometry, EdgesAndCorners) {
    // The four numbers differ, so a mixed-up coordinate or side shows; right and bottom still both
    // come to 50 (10 + 40 and 20 + 30).
    View v(Rect(10, 20, 40, 30));
    EXPECT_EQ(ViewGeometry::origin(v), Point(10, 20));
    EXPECT_EQ(ViewGeometry::size(v), Size(40, 30));
    EXPECT_EQ(ViewGeometry::bottomRight(v), Point(50, 50));
    EXPECT_EQ(ViewGeometry::bottomLeft(v), Point(10, 50));
    EXPECT_EQ(ViewGeometry::topRight(v), Point(50, 20));
    EXPECT_EQ(ViewGeometry::top(v), 20);
    EXPECT_EQ(ViewGeometry::left(v), 10);
    EXPECT_EQ(ViewGeometry::bottom(v), 50);
    EXPECT_EQ(ViewGeometry::right(v), 50);
    EXPECT_EQ(ViewGeometry::height(v), 30);
}

TEST(ViewGeometry, SettersKeepTheRest) {
    struct Case {
        // Printed when a row fails, to name the setter at fault.
        const char* what;
        void (*apply)(View&);
        Rect want;
    } cases[] = {
        {"setOrigin",
         [](View& v) {
             ViewGeometry::setOrigin(v, {1, 2});
         },
         {1, 2, 40, 30}},
        {"setSize",
         [](View& v) {
             ViewGeometry::setSize(v, {5, 6});
         },
         {10, 20, 5, 6}},
        {"setHeight", [](View& v) { ViewGeometry::setHeight(v, 7); }, {10, 20, 40, 7}},
        {"setWidth", [](View& v) { ViewGeometry::setWidth(v, 8); }, {10, 20, 8, 30}},
        {"setTop", [](View& v) { ViewGeometry::setTop(v, 3); }, {10, 3, 40, 30}},
        {"setLeft", [](View& v) { ViewGeometry::setLeft(v, 4); }, {4, 20, 40, 30}},
        {"setBottom", [](View& v) { ViewGeometry::setBottom(v, 100); }, {10, 70, 40, 30}},
        {"setRight", [](View& v) { ViewGeometry::setRight(v, 100); }, {60, 20, 40, 30}},
        {"moveBy",
         [](View& v) {
             // The centre goes from (30, 35) to (35, 30), which puts the origin at (15, 15) with
             // the size kept.
             ViewGeometry::moveBy(v, {5, -5});
         },
         {15, 15, 40, 30}},
        {"scaleBy", [](View& v) { ViewGeometry::scaleBy(v, 2); }, {10, 20, 80, 60}},
    };
    for (const Case& c : cases) {
        View v(Rect(10, 20, 40, 30));
        c.apply(v);
        // Compares the whole frame, so a setter that disturbs a value it should keep fails too.
        EXPECT_EQ(v.frame(), c.want) << c.what;
    }
}

TEST(ViewGeometry, WidthIsTheScreens) {
    Screen::main().setSize({320, 568});
    // The view is 100 wide, so 320 can only come from the screen.
    View v(Rect(0, 0, 100, 10));
    EXPECT_EQ(ViewGeometry::width(v), 320);
}

TEST(ViewGeometry, FitInSize) {
    // The first row is cut by the width alone (200 to 100, factor 0.5), the second by the height
    // alone; the last shows that an empty frame passes without a division by zero.
    struct Case {
        Rect from;
        Size box;
        Size want;
    } cases[] = {
        {{0, 0, 200, 100}, {100, 100}, {100, 50}}, {{0, 0, 50, 200}, {100, 100}, {25, 100}},
        {{5, 5, 40, 30}, {100, 100}, {40, 30}},    // fits: unchanged
        {{5, 5, 100, 30}, {100, 100}, {100, 30}},  // width equal: factor 1
        {{0, 0, 0, 0}, {100, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        View v(c.from);
        ViewGeometry::fitInSize(v, c.box);
        EXPECT_EQ(v.frame().size, c.want) << c.from;
        // Fitting changes the size only; the rows at (5, 5) would show an origin reset to zero.
        EXPECT_EQ(v.frame().origin, c.from.origin);
    }
}

TEST(ViewAdditions, ControllerOfAView) {
    auto loose = std::make_shared<View>(Rect(0, 0, 10, 10));
    // A view outside any controller's tree gives null.
    EXPECT_EQ(ViewAdditions::viewController(*loose), nullptr);
    auto vc = std::make_shared<ViewController>();
    auto inner = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto deeper = std::make_shared<View>(Rect(0, 0, 5, 5));
    vc->view()->addSubview(inner);
    inner->addSubview(deeper);
    // The view asked is two levels below the controller's own view, so the search has to climb
    // past its direct parent.
    EXPECT_EQ(ViewAdditions::viewController(*deeper), vc);
}

}  // namespace

}  // namespace view_geometry_test
