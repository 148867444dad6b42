// The photo-library picker and the image cropper.
#include "platform/ui/ImagePickerController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ImageCropperView.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

struct PickerDelegate : ImagePickerControllerDelegate {
    std::vector<std::string> picked;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        ImagePickerController&, const ImagePickerMediaInfo& info) override {
        picked.push_back(info.mediaType + (info.originalImage ? "+image" : ""));
    }
    void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancelled; }
};

TEST(ImagePickerController, PicksLibraryItemsAndCancels) {
    ImagePickerController::setLibrary({Image::withColor(Color::white(), {10, 10}), nullptr});
    auto delegate = std::make_shared<PickerDelegate>();
    ImagePickerController picker;
    picker.setDelegate(delegate);
    EXPECT_TRUE(picker.pickItem(0));
    EXPECT_TRUE(picker.pickItem(1));
    EXPECT_FALSE(picker.pickItem(2));
    picker.cancel();
    EXPECT_EQ(delegate->picked, (std::vector<std::string>{"public.image+image", "public.movie"}));
    EXPECT_EQ(delegate->cancelled, 1);
    ImagePickerController::useAlbumFolder();
}

TEST(ImagePickerController, WithoutAGivenLibraryTheAlbumFolderIsTheLibrary) {
    TestDataDir dir;
    ImagePickerController::useAlbumFolder();
    EXPECT_TRUE(ImagePickerController::library().empty());
    const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
    std::filesystem::create_directories(folder);
    const auto png = Image::withColor(Color::white(), {12, 8})->encodePng();
    ASSERT_TRUE(
        Files::writeAtomically(Paths::join(folder, "1.png"), Bytes(png.begin(), png.end())).isOk());
    ASSERT_TRUE(Files::writeAtomically(Paths::join(folder, "2.txt"), std::string_view("x")).isOk());
    ASSERT_EQ(ImagePickerController::library().size(), 1u);
    EXPECT_EQ(ImagePickerController::library()[0]->pixelWidth(), 12);
}

// A picture of a red circle on blue, wider than tall.
ImagePtr circlePicture(Size size, double radius) {
    Surface s(int(size.width), int(size.height), 1.0);
    auto g = s.context();
    g->setFillColor(Color::blue());
    g->beginPath();
    g->addRect({{0, 0}, size});
    g->fillPath();
    g->setFillColor(Color::red());
    g->beginPath();
    g->addEllipse({size.width / 2 - radius, size.height / 2 - radius, 2 * radius, 2 * radius});
    g->fillPath();
    return Image::fromBitmap(s.toBitmap());
}

// A thumbnail fills its cell keeping the picture's shape: a wide picture's sides are cut, the
// circle in it stays round, and nothing of it is drawn beside the cell.
TEST(ImagePickerController, ThumbnailsFillTheirCellCutNotStretched) {
    UiTestScope t;
    ImagePickerController::setLibrary(
        {circlePicture({300, 200}, 80), circlePicture({200, 300}, 80)});
    auto picker = std::make_shared<ImagePickerController>();
    t.show(picker);
    t.ui().settle();
    const Surface shot = t.window().snapshot(1.0);
    auto isRed = [](Color c) { return c.r > 0.7 && c.g < 0.3 && c.b < 0.3; };
    auto isBlue = [](Color c) { return c.b > 0.7 && c.r < 0.3 && c.g < 0.3; };
    for (const char* name : {"相册1", "相册2"}) {
        SCOPED_TRACE(name);
        auto cell = t.ui().findAccessibility(name);
        ASSERT_TRUE(cell);
        const Rect f = cell->frameInWindow();
        // The red part's extent in the cell.
        int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1, blue = 0;
        for (int y = int(f.y()); y < int(f.maxY()); ++y)
            for (int x = int(f.x()); x < int(f.maxX()); ++x) {
                const Color c = shot.pixel(x, y);
                blue += isBlue(c);
                if (!isRed(c)) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        ASSERT_GE(maxX, 0) << "no circle in the cell";
        const int w = maxX - minX + 1, h = maxY - minY + 1;
        EXPECT_NEAR(w, h, 2) << "the circle drawn " << w << " x " << h;
        // Scaled by the short side (75 / 200): the circle's 160 become 60.
        EXPECT_NEAR(w, 60, 3);
        EXPECT_GT(blue, 0);  // the picture reaches the cell's corners
        // Beside the cell (the gaps between cells) nothing of the picture.
        int bled = 0;
        for (int y = int(f.y()); y < int(f.maxY()); ++y)
            for (int x : {int(f.x()) - 2, int(f.maxX()) + 1})
                if (x >= 0 && x < shot.pixelWidth()) bled += isBlue(shot.pixel(x, y));
        for (int x = int(f.x()); x < int(f.maxX()); ++x)
            for (int y : {int(f.y()) - 2, int(f.maxY()) + 1})
                if (y >= 0 && y < shot.pixelHeight()) bled += isBlue(shot.pixel(x, y));
        EXPECT_EQ(bled, 0);
    }
    // A tap on the picture picks it.
    auto delegate = std::make_shared<PickerDelegate>();
    picker->setDelegate(delegate);
    t.ui().tapAt(UiDriver::centerOf(*t.ui().findAccessibility("相册2")));
    EXPECT_EQ(delegate->picked, (std::vector<std::string>{"public.image+image"}));
    ImagePickerController::useAlbumFolder();
}

TEST(ImageCropperView, CropRectStaysInsideThePictureAndCutsItsPixels) {
    Bitmap bitmap;
    bitmap.width = 4;
    bitmap.height = 3;
    for (uint32_t i = 0; i < 12; ++i) bitmap.pixels.push_back(0xff000000u | i);
    auto image = Image::fromBitmap(bitmap);
    ImageCropperView cropper({0, 0, 100, 100}, image, {1024, 600});
    EXPECT_EQ(cropper.cropRect(), (Rect{0, 0, 4, 3}));
    cropper.setCropRect({-2, 1, 10, 10});
    EXPECT_EQ(cropper.cropRect(), (Rect{0, 1, 4, 2}));
    auto cut = ImageCropperView::cutOut(image, {1, 1, 2, 2});
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->pixelWidth(), 2);
    ASSERT_EQ(cut->pixelHeight(), 2);
    EXPECT_EQ(cut->bitmap().at(0, 0), 0xff000005u);
    EXPECT_EQ(cut->bitmap().at(1, 1), 0xff00000au);
    EXPECT_EQ(ImageCropperView::cutOut(image, {5, 5, 2, 2}), nullptr);
    EXPECT_EQ(ImageCropperView::cutOut(nullptr, {0, 0, 1, 1}), nullptr);
}

}  // namespace
}  // namespace platform
