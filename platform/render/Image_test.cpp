#include "platform/render/Image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/render/GraphicsContext.h"
#include "platform/render/RedExtent_test.h"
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

// A red circle on blue filling a picture of that size, the circle's diameter 0.8 of the short
// side.
ImagePtr filledTestCircle(int w, int h) {
    Surface s(w, h, 1.0);
    auto g = s.context();
    g->setFillColor(Color::blue());
    g->beginPath();
    g->addRect({0, 0, double(w), double(h)});
    g->fillPath();
    const double r = 0.4 * std::min(w, h);
    g->setFillColor(Color::red());
    g->beginPath();
    g->addEllipse({w / 2.0 - r, h / 2.0 - r, 2 * r, 2 * r});
    g->fillPath();
    return Image::fromBitmap(s.toBitmap());
}

// A picture filling a box keeps its shape: scaled by the larger ratio, centred, cut; decoded
// from a file, the same, whatever the format.
TEST(Image, FilledToABoxKeepsTheShapeAndCutsWhatPasses) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("render_filled_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    const struct {
        const char* what;
        int w, h;         // the picture
        const char* ext;  // "" in memory, else the file's format
        int boxW, boxH;
        int diameter;  // of the circle in the box
    } cases[] = {
        {"wide in memory, square box", 300, 200, "", 150, 150, 120},
        {"tall in memory, square box", 200, 300, "", 150, 150, 120},
        {"wide in memory, wide box", 300, 200, "", 120, 40, 64},
        {"camera-shaped JPEG, square box", 800, 600, ".jpg", 150, 150, 120},
        {"tall JPEG, square box at 3x", 450, 800, ".jpg", 225, 225, 180},
        {"PNG smaller than the box", 60, 40, ".png", 150, 150, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImagePtr picture = filledTestCircle(c.w, c.h);
        ImagePtr filled;
        if (*c.ext == 0) {
            filled = picture->filledTo(c.boxW, c.boxH, 2);
        } else {
            const auto bytes =
                std::string(c.ext) == ".jpg" ? picture->encodeJpeg(92) : picture->encodePng();
            const std::string path = (dir / (std::string("p") + c.ext)).string();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            filled = Image::fromFileFilling(path, c.boxW, c.boxH, 2);
        }
        ASSERT_TRUE(filled);
        EXPECT_EQ(filled->pixelWidth(), c.boxW);
        EXPECT_EQ(filled->pixelHeight(), c.boxH);
        EXPECT_EQ(filled->size(), Size(c.boxW / 2.0, c.boxH / 2.0));
        const auto [w, h] = platform::testing::redExtent(filled->bitmap());
        EXPECT_NEAR(w, c.diameter, 3);
        EXPECT_NEAR(h, std::min(c.diameter, c.boxH), 3);
        // Blue reaches the corners: the box is covered.
        EXPECT_GT(filled->bitmap().colorAt(0, 0).b, 0.7);
        EXPECT_GT(filled->bitmap().colorAt(c.boxW - 1, c.boxH - 1).b, 0.7);
    }
    EXPECT_FALSE(filledTestCircle(10, 10)->filledTo(0, 10));
    EXPECT_FALSE(Image::fromFileFilling((dir / "none.jpg").string(), 10, 10));
    fs::remove_all(dir);
}

// The size a file declares comes from its header alone: a file cut short still tells it;
// a file that is no picture, or declares too many pixels, has none.
TEST(Image, PixelSizeOfAFileFromItsHeader) {
    const fs::path dir =
        fs::temp_directory_path() /
        ("render_header_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir);
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    };
    const auto png = Image::withColor(Color::red(), {12, 8})->encodePng();
    const auto jpeg = filledTestCircle(64, 48)->encodeJpeg(90);
    // GIF headers of a logical screen and one frame of w x h (16-bit little-endian).
    auto gifHeader = [](int w, int h) {
        const auto lo = [](int v) { return uint8_t(v & 0xff); };
        const auto hi = [](int v) { return uint8_t(v >> 8); };
        return std::vector<uint8_t>{'G',   'I',   'F',  '8', '9',  'a',  lo(w), hi(w), lo(h),
                                    hi(h), 0x80,  0,    0,   0xff, 0xff, 0xff,  0,     0,
                                    0,     0,     0x2c, 0,   0,    0,    0,     lo(w), hi(w),
                                    lo(h), hi(h), 0,    2,   2,    0x44, 1,     0,     0x3b};
    };
    // Where the pixel data starts.
    const std::string_view pngText(reinterpret_cast<const char*>(png.data()), png.size());
    const size_t idat = pngText.find("IDAT");
    ASSERT_NE(idat, std::string_view::npos);
    const long pixelsAt = long(idat) + 4;
    const struct {
        const char* what;
        std::string path;
        int w, h;  // 0: none
    } cases[] = {
        {"PNG", write("a.png", png), 12, 8},
        {"JPEG", write("b.jpg", jpeg), 64, 48},
        {"PNG cut in its pixel data", write("c.png", {png.begin(), png.begin() + pixelsAt + 2}), 12,
         8},
        {"text", write("d.txt", {'h', 'e', 'l', 'l', 'o'}), 0, 0},
        {"empty", write("e.png", {}), 0, 0},
        {"GIF 4096 x 1", write("f.gif", gifHeader(4096, 1)), 4096, 1},
        {"GIF 4097 x 4097", write("g.gif", gifHeader(4097, 4097)), 0, 0},
        {"missing", (dir / "none.png").string(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = Image::pixelSizeOfFile(c.path);
        ASSERT_EQ(size.has_value(), c.w > 0);
        if (!size) continue;
        EXPECT_EQ(size->width, c.w);
        EXPECT_EQ(size->height, c.h);
    }
    const auto decoded = Image::fromFile(cases[1].path);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 64);
    fs::remove_all(dir);
}

// A file is read only up to kMaxFileBytes: what lies past a picture is read (and ignored) up
// to there, and a longer file is refused.
TEST(Image, AFileIsReadUpToItsBound) {
    const fs::path path =
        fs::temp_directory_path() /
        ("render_bound_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ".png");
    const auto png = Image::withColor(Color::red(), {12, 8})->encodePng();
    for (const auto& [tail, decoded] :
         {std::pair{int64_t(1) << 20, true}, std::pair{Image::kMaxFileBytes, false}}) {
        SCOPED_TRACE(tail);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        // Zeros after the picture, as a hole in the file (nothing written to the disk).
        fs::resize_file(path, uintmax_t(int64_t(png.size()) + tail));
        EXPECT_EQ(bool(Image::fromFile(path.string())), decoded);
    }
    fs::remove(path);
}

// Only a regular file is a picture file: a FIFO at the name is not opened for reading (an open
// would wait for a writer for ever), a folder gives nothing; neither is a picture.
TEST(Image, AFifoOrAFolderAtAPicturesNameIsNoPicture) {
    const fs::path dir = fs::temp_directory_path() / ("render_fifo_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    for (const char* name : {"fifo.png", "folder.png"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        EXPECT_FALSE(Image::fromFile(path));
        EXPECT_FALSE(Image::pixelSizeOfFile(path));
        EXPECT_FALSE(Image::fromFileFilling(path, 10, 10, 1));
    }
    fs::remove_all(dir);
}

// A picture file is the file opened at the name: a link there is not followed (whatever it
// points to), and a file larger than kMaxFileBytes is refused on its size before any byte of
// it is read, however valid its header.
TEST(Image, ALinkOrAFileOverTheBoundAtAPicturesNameIsNoPicture) {
    const fs::path dir = fs::temp_directory_path() / ("render_link_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto png = Image::withColor(Color::red(), {12, 8})->encodePng();
    const fs::path good = dir / "good.png";
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    fs::create_symlink(good, dir / "link.png");
    fs::copy_file(good, dir / "over.png");
    fs::resize_file(dir / "over.png", uintmax_t(Image::kMaxFileBytes) + 1);
    ASSERT_TRUE(Image::fromFile(good.string()));
    for (const char* name : {"link.png", "over.png"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / name).string();
        EXPECT_FALSE(Image::openFile(path).isOpen());
        EXPECT_FALSE(Image::fromFile(path));
        EXPECT_FALSE(Image::pixelSizeOfFile(path));
        EXPECT_FALSE(Image::fromFileFilling(path, 10, 10, 1));
    }
    fs::remove_all(dir);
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
