#include "platform/render/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/Surface.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class ImageNamed : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = Image::resourceDirectory();
        dir_ =
            fs::temp_directory_path() /
            ("render_images_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        Image::setResourceDirectory(dir_.string());
    }
    void TearDown() override {
        Image::setResourceDirectory(saved_);
        fs::remove_all(dir_);
    }
    void writePng(const std::string& file, int w, int h, const Color& c) {
        Surface s(w, h, 1);
        s.clear(c);
        ASSERT_TRUE(s.writePng((dir_ / file).string()));
    }
    std::string saved_;
    fs::path dir_;
};

TEST_F(ImageNamed, LoadsWithOrWithoutExtensionAndPrefers2x) {
    writePng("icon.png", 10, 8, Color::red());
    writePng("icon@2x.png", 20, 16, Color::blue());
    writePng("plain.png", 7, 5, Color::green());
    for (const char* name : {"icon", "icon.png", "icon@2x.png"}) {
        auto img = Image::named(name);
        ASSERT_TRUE(img) << name;
        EXPECT_FALSE(img->isPlaceholder()) << name;
        EXPECT_EQ(img->size(), Size(10, 8)) << name;
        EXPECT_EQ(img->scale(), 2);
        EXPECT_TRUE(img->bitmap().colorAt(3, 3).nearly(Color::blue()));
        EXPECT_EQ(img->name(), "icon");
    }
    EXPECT_EQ(Image::named("icon"), Image::named("icon.png"));  // cached
    auto plain = Image::named("plain.png");
    EXPECT_EQ(plain->size(), Size(7, 5));
    EXPECT_EQ(plain->scale(), 1);
    EXPECT_TRUE(Image::exists("plain"));
    EXPECT_FALSE(Image::exists("missing"));
}

// Small pictures stay loaded once named; a large one (a full-screen background) is kept only
// while something holds it, and loads again when named again.
TEST_F(ImageNamed, LargePicturesAreKeptOnlyWhileInUse) {
    writePng("icon.png", 20, 20, Color::red());
    writePng("page@2x.png", 640, 1136, Color::blue());
    std::weak_ptr<const Image> icon = Image::named("icon");
    EXPECT_FALSE(icon.expired());
    ImagePtr page = Image::named("page");
    EXPECT_EQ(Image::named("page.png"), page);  // one picture while it is held
    std::weak_ptr<const Image> held = page;
    page.reset();
    EXPECT_TRUE(held.expired());
    ImagePtr again = Image::named("page");
    ASSERT_TRUE(again && !again->isPlaceholder());
    EXPECT_EQ(again->size(), Size(320, 568));
}

TEST_F(ImageNamed, MissingGivesPlaceholderOfDeclaredOrDefaultSize) {
    std::ofstream(dir_ / "sizes.txt") << "# name width height\nbig_banner 320 120\n";
    auto banner = Image::named("big_banner.png");
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isPlaceholder());
    EXPECT_EQ(banner->size(), Size(320, 120));
    auto other = Image::named("no_such_picture");
    EXPECT_TRUE(other->isPlaceholder());
    EXPECT_EQ(other->size(), Image::kPlaceholderSize);
    Image::declareSize("no_such_picture", {33, 32});
    EXPECT_EQ(Image::named("no_such_picture")->size(), Size(33, 32));
    EXPECT_TRUE(Image::named("")->isPlaceholder());
    EXPECT_TRUE(Image::named("../etc/passwd")->isPlaceholder());
    writePng("inside.png", 2, 2, Color::red());
    EXPECT_TRUE(
        Image::named((dir_ / "inside.png").string())->isPlaceholder());  // no absolute paths
    // The placeholder draws as a neutral grey.
    Surface s(40, 40, 1);
    s.clear(Color::white());
    s.context()->drawImage(other, Rect(0, 0, 40, 40));
    EXPECT_TRUE(s.pixel(20, 20).nearly(Image::kPlaceholderColor, 0.02));
}

TEST_F(ImageNamed, DrawsPicturesOfTheTableWhenNoFileHasTheName) {
    std::ofstream(dir_ / "pictures.txt") << "dot 12x10 shape=circle fill=#0000ff\n"
                                            "mark 20x20 shape=rect fill=#00ff00\n"
                                            "flash_normal 16x16 shape=rect fill=#ff0000\n";
    writePng("mark.png", 4, 4, Color::red());
    for (const char* name : {"dot", "dot.png", "dot@2x.png"}) {
        auto dot = Image::named(name);
        EXPECT_FALSE(dot->isPlaceholder()) << name;
        EXPECT_EQ(dot->name(), "dot");
        EXPECT_EQ(dot->size(), Size(12, 10));
        EXPECT_EQ(dot->scale(), 2);
        EXPECT_EQ(dot->pixelWidth(), 24);
        EXPECT_TRUE(dot->bitmap().colorAt(12, 10).nearly(Color::blue(), 0.02));
        EXPECT_TRUE(dot->bitmap().colorAt(0, 0).isClear());
    }
    EXPECT_EQ(Image::named("dot"), Image::named("dot.png"));  // cached
    EXPECT_FALSE(Image::exists("dot"));                       // no file
    // A picture file wins over the table.
    auto mark = Image::named("mark");
    EXPECT_EQ(mark->size(), Size(4, 4));
    EXPECT_TRUE(mark->bitmap().colorAt(1, 1).nearly(Color::red()));
    // Animated pictures are asked for by their file name.
    EXPECT_FALSE(Image::named("flash_normal@2x.gif")->isPlaceholder());
    EXPECT_TRUE(Image::named("not_listed")->isPlaceholder());
    // Another folder brings its own table.
    const fs::path other = dir_ / "other";
    fs::create_directories(other);
    Image::setResourceDirectory(other.string());
    EXPECT_TRUE(Image::named("dot")->isPlaceholder());
}

TEST(Image, DecodesPngAndJpegAndRejectsJunk) {
    auto red = Image::withColor(Color::red(), {4, 3});
    EXPECT_EQ(red->size(), Size(4, 3));
    auto png = red->encodePng();
    ASSERT_FALSE(png.empty());
    auto back = Image::fromData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 4);
    EXPECT_TRUE(back->bitmap().colorAt(2, 2).nearly(Color::red()));

    auto jpeg = Image::withColor(Color::blue(), {16, 16})->encodeJpeg(95);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
    auto fromJpeg = Image::fromData(jpeg, 2);
    ASSERT_TRUE(fromJpeg);
    EXPECT_EQ(fromJpeg->size(), Size(8, 8));
    EXPECT_TRUE(fromJpeg->bitmap().colorAt(8, 8).nearly(Color::blue(), 0.05));

    std::vector<uint8_t> junk{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_FALSE(Image::fromData(junk));
    EXPECT_FALSE(Image::fromData(nullptr, 0));
    std::vector<uint8_t> truncated(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_FALSE(Image::fromData(truncated));
    EXPECT_FALSE(Image::fromFile("/nonexistent/file.png"));
}

// Only the formats the service sends are decoded, and only up to kMaxPixels: a bigger
// declared size is refused before its pixels are decoded.
TEST(Image, DecodesOnlyServiceFormatsOfBoundedSize) {
    const std::vector<uint8_t> gif1x1{'G', 'I',  'F',  '8',  '9', 'a', 1, 0, 1,    0, 0x80, 0,
                                      0,   0xff, 0xff, 0xff, 0,   0,   0, 0, 0x2c, 0, 0,    0,
                                      0,   1,    0,    1,    0,   0,   2, 2, 0x44, 1, 0,    0x3b};
    const std::vector<uint8_t> bmp1x1{'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0,    0, 0,  40,
                                      0,   0,   0,  1, 0, 0, 0, 1, 0, 0, 0,  1,    0, 24, 0,
                                      0,   0,   0,  0, 4, 0, 0, 0, 0, 0, 0,  0,    0, 0,  0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0xff, 0};
    const std::vector<uint8_t> tga1x1{0, 0, 2, 0, 0, 0,  0, 0, 0, 0,   0,
                                      0, 1, 0, 1, 0, 24, 0, 0, 0, 0xff};
    const auto oversize = Image::withColor(Color::red(), {4097, 4097})->encodePng();
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
        bool decoded;
    } cases[] = {
        {"GIF 1 x 1", gif1x1, true},
        {"BMP 1 x 1", bmp1x1, false},
        {"TGA 1 x 1", tga1x1, false},
        {"PNG 4097 x 4097", oversize, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bool(Image::fromData(c.bytes)), c.decoded) << c.what;
    }
}

TEST(Image, StretchableAndScaled) {
    auto img = Image::withColor(Color::green(), {20, 10});
    EXPECT_FALSE(img->isStretchable());
    auto st = img->stretchable(EdgeInsets(2, 3, 4, 5));
    EXPECT_EQ(st->capInsets(), EdgeInsets(2, 3, 4, 5));
    EXPECT_FALSE(img->isStretchable());  // the original is unchanged
    auto old = img->stretchable(9, 4);
    EXPECT_EQ(old->capInsets(), EdgeInsets(4, 9, 5, 10));
    auto small = img->scaledTo({5, 5});
    EXPECT_EQ(small->size(), Size(5, 5));
    EXPECT_TRUE(small->bitmap().colorAt(2, 2).nearly(Color::green(), 0.02));
}

}  // namespace
}  // namespace platform
