/*
 * Checks the table at two levels. Small texts written in the tests exercise the parser: what each
 * key sets, which lines are refused and with which message, and which of two equal names wins. The
 * list in the source tree is then loaded once and shared by the remaining tests, which draw its
 * pictures through Image and examine the pixels. Those tests make sure that pictures show
 * something and that pairs standing for different states can be told apart.
 */
#include "platform/render/PictureTable.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/render/IconFont.h"
#include "platform/render/Image.h"

namespace platform {
namespace {

TEST(PictureTable, ReadsPicturesWithTheirKeys) {
    // One line per feature, with a leading comment, a blank line and a trailing comment mixed in;
    // none of these may count as a picture or a problem, hence the six below.
    auto table = PictureTable::parse(
        "# comment line\n"
        "\n"
        "tick   20x22  icon=check_box color=#fc0d1b pt=18   # trailing comment\n"
        "box    135x44 shape=rect fill=#000000/0.5 border=#cccccc radius=8\n"
        "wave   24x24  icon=volume_up flip\n"
        "rule   40x10  shape=line at=bottom weight=1.5 side=right fill=#ff0000\n"
        "talk   40x32  shape=bubble side=left fill=#ffffff\n"
        "头像_03 40x40 shape=rect fill=#d5d8dc icon=person color=#ffffff\n");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(table.problems().empty()) << table.problems().front();
    ASSERT_EQ(table.pictures().size(), 6u);

    const DrawnPicture* tick = table.find("tick");
    // Asserted rather than expected, because the lines after it dereference the pointer.
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->size, Size(20, 22));
    EXPECT_EQ(tick->shape, DrawnPicture::Shape::None);
    EXPECT_EQ(tick->icon, "check_box");
    EXPECT_EQ(tick->glyph, IconFont::codepoint("check_box"));
    // The bytes of #fc0d1b in decimal: fc is 252, 0d is 13, 1b is 27.
    EXPECT_EQ(tick->color, Color::rgb(252, 13, 27));
    EXPECT_EQ(tick->pointSize, 18);

    const DrawnPicture* box = table.find("box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->shape, DrawnPicture::Shape::Rect);
    EXPECT_EQ(box->fill, Color(0, 0, 0, 0.5));
    EXPECT_EQ(box->border, Color::rgb(204, 204, 204));
    EXPECT_EQ(box->radius, 8);
    // No icon was given, so the glyph keeps the 0 that the parser reads as "none".
    EXPECT_EQ(box->glyph, 0u);

    EXPECT_TRUE(table.find("wave")->flipped);
    const DrawnPicture* rule = table.find("rule");
    EXPECT_TRUE(rule->atBottom);
    EXPECT_EQ(rule->weight, 1.5);
    EXPECT_EQ(rule->side, DrawnPicture::Side::Right);
    EXPECT_EQ(table.find("talk")->side, DrawnPicture::Side::Left);
    // Names are compared byte by byte, so one outside ASCII sorts and is found like the others.
    EXPECT_TRUE(table.find("头像_03"));
    // A shorter and a longer neighbour of "tick": the search stops at "tick" for the first and at
    // "wave" for the second, and the equality check must turn both down.
    EXPECT_FALSE(table.find("tic"));
    EXPECT_FALSE(table.find("ticks"));
}

TEST(PictureTable, LinesThatCannotBeReadAreLeftOutAndReported) {
    // Each line holds a single mistake, and the expected text is only a part of the message,
    // enough to show which check refused it.
    const struct {
        const char* line;
        const char* problem;
    } kCases[] = {
        {"a", "needs a size"},
        {"a 10", "needs a size"},
        {"a 0x10 shape=rect", "needs a size"},
        {"a 10x10 shape=hexagon", "bad shape"},
        {"a 10x10 icon=no_such_glyph", "unknown glyph \"no_such_glyph\""},
        {"a 10x10 shape=rect fill=red", "bad fill"},
        {"a 10x10 shape=rect fill=#ff0000/2", "bad fill"},
        {"a 10x10 shape=rect fill=#f00", "bad fill"},
        {"a 10x10 icon=add pt=-3", "bad pt"},
        {"a 10x10 shape=line at=top", "bad at"},
        {"a 10x10 shape=bubble side=up", "bad side"},
        {"a 10x10 icon=add colour=#ffffff", "unknown key \"colour\""},
        {"a 10x10 icon=add mirrored", "expected key=value"},
        {"a 10x10 fill=#ffffff", "draws nothing"},
        {"a 30x20 shape=flag country=xx", "bad country"},
        {"a 30x20 shape=flag", "a flag names its country"},
        {"a 30x20 shape=rect country=cn", "a flag names its country"},
        {"a.png 10x10 shape=rect", "base name"},
        {"a@2x 10x10 shape=rect", "base name"},
    };
    for (const auto& c : kCases) {
        auto table = PictureTable::parse(std::string("ok 5x5 shape=rect\n") + c.line);
        ASSERT_EQ(table.problems().size(), 1u) << c.line;
        EXPECT_NE(table.problems()[0].find("line 2: "), std::string::npos) << table.problems()[0];
        EXPECT_NE(table.problems()[0].find(c.problem), std::string::npos) << table.problems()[0];
        EXPECT_EQ(table.pictures().size(), 1u) << c.line;
        EXPECT_TRUE(table.find("ok")) << c.line;
    }
    // The repeats are set apart by another name, so they become neighbours only through the sort;
    // the differing sizes tell which "a" was kept.
    auto twice = PictureTable::parse("a 5x5 shape=rect\nb 6x6 shape=circle\na 7x7 shape=circle\n");
    ASSERT_EQ(twice.problems().size(), 1u);
    EXPECT_NE(twice.problems()[0].find("more than once"), std::string::npos);
    EXPECT_EQ(twice.find("a")->size, Size(5, 5));  // the first line counts
}

// Loaded at the first call and kept for the whole run, so references and pointers into it stay
// good across tests.
const PictureTable& shipped() {
    static const PictureTable table =
        PictureTable::load(std::string(FL_SOURCE_DIR) + "/resources/images/pictures.txt");
    return table;
}

bool blank(const Bitmap& b) {
    // The top byte is the pixel's alpha. Above 25 of 255, roughly a tenth, it counts as visible,
    // so a faint trace alone still leaves the picture blank.
    for (uint32_t p : b.pixels)
        if ((p >> 24) > 25) return false;
    return true;
}

// Pixels whose colours differ visibly.
int differingPixels(const Bitmap& a, const Bitmap& b) {
    // Pictures of different sizes cannot be matched pixel by pixel; they count as different all
    // over.
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Color p = a.colorAt(x, y), q = b.colorAt(x, y);
            // Both conditions are needed: the colours must be more than 0.1 apart, and at least
            // one of the pixels must be more than a tenth opaque. Otherwise colours hidden under
            // transparent pixels would count as a visible difference.
            n += !p.nearly(q, 0.1) && (p.a > 0.1 || q.a > 0.1);
        }
    return n;
}

TEST(ShippedPictures, EveryPictureDrawsAtItsSizeAndShowsSomething) {
    const PictureTable& table = shipped();
    EXPECT_TRUE(table.problems().empty()) << table.problems().front();
    // A missing file loads as an empty table without problems, and the loop would then check
    // nothing and pass; this lower bound prevents that.
    ASSERT_GT(table.pictures().size(), 100u);
    for (const DrawnPicture& p : table.pictures()) {
        // A picture file of the same name would hide the drawing.
        EXPECT_FALSE(Image::exists(p.name)) << p.name << " is a picture file too";
        ImagePtr img = Image::named(p.name);
        EXPECT_FALSE(img->isPlaceholder()) << p.name;
        EXPECT_EQ(img->size(), p.size) << p.name;
        EXPECT_EQ(img->scale(), 2) << p.name;
        EXPECT_FALSE(blank(img->bitmap())) << p.name << " draws nothing";
    }
}

TEST(ShippedPictures, StatesThatMustBeToldApartLookDifferent) {
    const PictureTable& table = shipped();
    // Pairs picked by hand, needed where the names do not lead from one to the other:
    // "alet_left_normal1" has no whole word "normal" for the search below to replace.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"live_check", "live_no_check"},
        {"live_check1", "live_check"},
        {"live_check1", "live_no_check"},
        {"state_pause", "state_living"},
        {"state_living", "state_live"},
        {"state_pause", "state_live"},
        {"alerts_play_nor", "alertssuspended_nor"},
        {"audiosuspend", "flash_voice"},
        {"collect_btn_nor", "collect_btn_press"},
        {"shoucang", "collect_btn"},
        {"live_collect_normal", "live_collect_press"},
        {"guanzhu", "yiguanzhu"},
        {"btn_k_voice_open", "btn_k_voice_close"},
        {"bg_1855_details_start_off", "bg_1855_details_start_on"},
        {"acc_check_normal", "acc_check_selected"},
        {"uncheck", "check_box_selected"},
        {"unfold", "conceal_btn_nor"},
        {"finish_return_top", "finish_return_top@"},
        {"bg_rise", "bg_fall"},
        {"alet_left_normal1", "alert_left_press"},
        {"pull_nor", "drop-down_nor"},
        {"iv_wave_left_1", "iv_wave_left_2"},
        {"iv_wave_left_2", "iv_wave_left_3"},
        {"iv_wave_right_1", "iv_wave_right_2"},
        {"iv_wave_right_2", "iv_wave_right_3"},
        {"iv_wave_left_normal", "iv_wave_right_normal"},
    };
    // Every normal picture ("_normal", "_nor", "_nomal") whose pressed twin ("_press",
    // "_pressed") is listed too.
    const std::set<std::string> normal = {"normal", "nor", "nomal"};
    size_t twins = 0;
    for (const DrawnPicture& p : table.pictures()) {
        // Underscores at both ends let a state word match as a whole word anywhere, including at
        // the end of the name: "bg_nor" becomes "_bg_nor_". "nor" does not match inside "normal",
        // since an underscore must follow it.
        std::string name = "_" + p.name + "_";
        for (const std::string& word : normal) {
            const size_t at = name.find("_" + word + "_");
            if (at == std::string::npos) continue;
            for (const char* pressed : {"press", "pressed"}) {
                std::string twin = name;
                // Starts one past the underscore found: in "_bg_nor_" the match is at 3, so the
                // three letters from 4 are replaced, giving "_bg_press_". Cutting off the outer
                // underscores then leaves "bg_press".
                twin.replace(at + 1, word.size(), pressed);
                twin = twin.substr(1, twin.size() - 2);
                // A normal picture with no pressed twin in the table is passed over, not reported.
                if (table.find(twin)) {
                    pairs.emplace_back(p.name, twin);
                    ++twins;
                }
            }
        }
    }
    // Guards the search itself: if it stopped finding twins, the loop below would quietly compare
    // only the pairs written by hand.
    EXPECT_GE(twins, 25u);
    for (const auto& [a, b] : pairs) {
        // Both names must be in the table, so a misspelt or removed one stops the test here
        // instead of being compared.
        ASSERT_TRUE(table.find(a)) << a;
        ASSERT_TRUE(table.find(b)) << b;
        const Bitmap& x = Image::named(a)->bitmap();
        const Bitmap& y = Image::named(b)->bitmap();
        const int changed = differingPixels(x, y);
        // The bar is one pixel in a hundred but at least 10: a 40x44 bitmap has 1760 pixels and
        // needs 17, while a 20x20 one would need only 4 and is held to 10.
        EXPECT_GE(changed, std::max(10, x.width * x.height / 100)) << a << " and " << b;
    }
}

}  // namespace
}  // namespace platform
