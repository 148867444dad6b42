/*
 * Pins down the edge rules of Rect: which borders belong to it, what touching, empty and negative
 * rects do, and how a rect prints.
 */
#include "platform/render/Geometry.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Geometry, ContainsIsHalfOpen) {
    // Spans x 10 to 40 and y 20 to 60; the cases include the top-left corner (inside) and points
    // on the right and bottom edges (outside).
    Rect r(10, 20, 30, 40);
    struct Case {
        Point p;
        bool inside;
    } cases[] = {{{10, 20}, true},  {{39.9, 59.9}, true}, {{40, 30}, false},
                 {{20, 60}, false}, {{9.99, 30}, false},  {{25, 40}, true}};
    for (const Case& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p;
}

TEST(Geometry, IntersectionUnionInsetOffset) {
    Rect a(0, 0, 100, 50), b(60, 20, 100, 100);
    EXPECT_EQ(a.intersection(b), Rect(60, 20, 40, 30));
    EXPECT_TRUE(a.intersects(b));
    EXPECT_EQ(a.intersection(Rect(200, 0, 10, 10)), rectZero);
    EXPECT_FALSE(a.intersects(Rect(100, 0, 10, 10)));  // touching edges do not intersect
    EXPECT_EQ(a.unionWith(b), Rect(0, 0, 160, 120));
    EXPECT_EQ(a.unionWith(Rect()), a);
    EXPECT_EQ(a.inset(10, 5), Rect(10, 5, 80, 40));
    EXPECT_EQ(a.inset(EdgeInsets(1, 2, 3, 4)), Rect(2, 1, 94, 46));
    EXPECT_EQ(a.offset(-5, 7), Rect(-5, 7, 100, 50));
    // The edges 0.5 and 10.5 round outward to 0 and 11.
    EXPECT_EQ(Rect(0.5, 0.5, 10, 10).integral(), Rect(0, 0, 11, 11));
    EXPECT_TRUE(Rect(1, 1, 0, 5).isEmpty());
    EXPECT_TRUE(a.contains(Rect(10, 10, 10, 10)));
    // b reaches x = 160, past a's right edge at 100.
    EXPECT_FALSE(a.contains(b));
}

TEST(Geometry, NegativeSizesNormalise) {
    // Covers 0 to 10 both ways, as the size runs back from the origin.
    Rect r(10, 10, -10, -10);
    EXPECT_EQ(r.minX(), 0);
    EXPECT_EQ(r.maxY(), 10);
    EXPECT_EQ(toString(Rect(1, 2, 3.5, 4)), "(1, 2, 3.5, 4)");
}

}  // namespace
}  // namespace platform
