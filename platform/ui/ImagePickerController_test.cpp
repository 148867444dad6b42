// The photo-library picker and the image cropper.
#include "platform/ui/ImagePickerController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/ui/ImageCropperView.h"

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
