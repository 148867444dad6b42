#include "platform/render/DrawnPicture.h"

#include <gtest/gtest.h>

#include <tuple>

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

// Each flag in its own colours where they belong (points of a 30 x 20 flag drawn 3:2 into a
// 34 x 34 picture, so at (2, 7) .. (32, 27)), and clear around it.
TEST(DrawnPicture, FlagsShowTheirCountriesColours) {
    const Color red = Color::hex(0xde2910), yellow = Color::hex(0xffde00);
    const Color jpRed = Color::hex(0xbc002d), white = Color::white();
    const struct {
        const char* country;
        std::vector<std::tuple<double, double, Color>> at;  // flag units, 30 x 20
    } kCases[] = {
        {"cn", {{5, 5, yellow}, {25, 15, red}, {20, 3, red}}},
        {"de",
         {{15, 3, Color::black()}, {15, 10, Color::hex(0xdd0000)}, {15, 17, Color::hex(0xffce00)}}},
        {"eu", {{15, 10, Color::hex(0x003399)}, {15, 3.35, Color::hex(0xffcc00)}}},
        {"gb", {{15, 10, Color::hex(0xc8102e)}, {2, 5, Color::hex(0x012169)}, {12.3, 3, white}}},
        {"jp", {{15, 10, jpRed}, {3, 3, white}}},
        {"us", {{3, 2, Color::hex(0x3c3b6e)}, {25, 0.7, Color::hex(0xb22234)}, {25, 2.3, white}}},
    };
    for (const auto& c : kCases) {
        const std::string line =
            std::string("flag-") + c.country + " 34x34 shape=flag country=" + c.country;
        const Bitmap b = one(line).draw(2);
        for (const auto& [fx, fy, colour] : c.at) {
            const Color got = b.colorAt(int((2 + fx) * 2), int((7 + fy) * 2));
            EXPECT_TRUE(got.nearly(colour, 0.05)) << c.country << " at " << fx << "," << fy << ": "
                                                  << got.r << " " << got.g << " " << got.b;
        }
        EXPECT_FALSE(inked(b, 17, 3)) << c.country;   // above the flag
        EXPECT_FALSE(inked(b, 17, 31)) << c.country;  // below it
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
