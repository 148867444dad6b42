#include "platform/render/DrawnPicture.h"

#include <gtest/gtest.h>

#include "platform/render/PictureTable.h"

namespace platform {
namespace {

DrawnPicture one(const std::string& line) {
    auto table = PictureTable::parse(line);
    EXPECT_TRUE(table.problems().empty()) << line << ": " << table.problems().front();
    EXPECT_EQ(table.pictures().size(), 1u) << line;
    return table.pictures().empty() ? DrawnPicture{} : table.pictures().front();
}

// Whether the pixel at a point (in points) of a picture drawn at 2x is covered.
bool inked(const Bitmap& b, double x, double y) {
    return b.colorAt(int(x * 2), int(y * 2)).a > 0.5;
}

TEST(DrawnPicture, ShapesCoverWhereTheyShould) {
    const struct {
        const char* line;
        std::vector<std::pair<double, double>> on, off;  // points inside and outside the ink
    } kCases[] = {
        {"p 20x10 shape=rect fill=#ff0000", {{0.2, 0.2}, {19.8, 9.8}, {10, 5}}, {}},
        {"p 20x20 shape=rect fill=#ff0000 radius=8",
         {{10, 10}, {10, 0.3}},
         {{0.5, 0.5}, {19.5, 19.5}}},
        {"p 30x20 shape=circle fill=#ff0000", {{15, 10}, {15, 0.5}}, {{2, 2}, {4, 10}}},
        {"p 36x36 shape=corner fill=#ff0000", {{2, 2}, {30, 2}, {2, 30}}, {{20, 20}, {34, 34}}},
        {"p 40x10 shape=line fill=#ff0000", {{1, 5}, {39, 5}}, {{20, 1}, {20, 9}}},
        {"p 40x10 shape=line at=bottom weight=2 side=right fill=#ff0000",
         {{1, 9}, {39.5, 6}},
         {{1, 6}, {20, 5}}},
        {"p 40x10 shape=line at=bottom weight=2 side=left fill=#ff0000",
         {{39, 9}, {0.5, 6}},
         {{39, 6}}},
        // Tails point out at 10 points down; the other side's edge stays clear.
        {"p 40x32 shape=bubble side=right fill=#ff0000",
         {{38.5, 10}, {20, 16}, {1, 16}},
         {{39.5, 24}, {39.5, 2}}},
        {"p 40x32 shape=bubble side=left fill=#ff0000",
         {{1.5, 10}, {20, 16}, {39, 16}},
         {{0.5, 24}, {0.5, 2}}},
        // Bars 8 high, 3 apart, from the bottom: two fit in 19 points.
        {"p 24x19 shape=bars fill=#ff0000", {{12, 15}, {12, 4}}, {{12, 9.5}}},
        {"p 24x8 shape=bars fill=#ff0000", {{12, 4}}, {}},
    };
    for (const auto& c : kCases) {
        const Bitmap b = one(c.line).draw(2);
        for (auto [x, y] : c.on) EXPECT_TRUE(inked(b, x, y)) << c.line << " at " << x << "," << y;
        for (auto [x, y] : c.off) EXPECT_FALSE(inked(b, x, y)) << c.line << " at " << x << "," << y;
    }
}

TEST(DrawnPicture, GlyphGoesOverTheShapeInItsColour) {
    const Bitmap b = one("p 30x30 shape=circle fill=#0000ff icon=add color=#ffffff pt=30").draw(2);
    EXPECT_EQ(b.width, 60);
    EXPECT_EQ(b.height, 60);
    EXPECT_TRUE(b.colorAt(30, 30).nearly(Color::white(), 0.05));  // the cross's middle
    EXPECT_TRUE(b.colorAt(12, 12).nearly(Color::blue(), 0.05));   // circle outside the cross
    EXPECT_TRUE(b.colorAt(1, 1).isClear());                       // corner outside the circle
}

TEST(DrawnPicture, BorderIsDrawnAroundTheFill) {
    const Bitmap b = one("p 20x20 shape=rect fill=#ffffff border=#ff0000").draw(2);
    EXPECT_TRUE(b.colorAt(0, 10).nearly(Color::red(), 0.05));
    EXPECT_TRUE(b.colorAt(20, 20).nearly(Color::white(), 0.05));
    const Bitmap outline = one("p 20x20 shape=rect border=#ff0000").draw(2);
    EXPECT_TRUE(outline.colorAt(20, 20).isClear());
}

}  // namespace
}  // namespace platform
