// The photo-library picker and the image cropper.
#include "platform/ui/ImagePickerController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/RedExtent_test.h"
#include "platform/render/Surface.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageCropperView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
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
    const auto items = ImagePickerController::library();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, Paths::join(folder, "1.png"));
    EXPECT_FALSE(items[0].isVideo());
    // Listed, not decoded: the picture is decoded when it is picked.
    ImagePickerController picker;
    ImagePtr picked;
    struct Keep : PickerDelegate {
        ImagePtr* into;
        explicit Keep(ImagePtr* i) : into(i) {}
        void imagePickerControllerDidFinishPickingMediaWithInfo(
            ImagePickerController& p, const ImagePickerMediaInfo& info) override {
            PickerDelegate::imagePickerControllerDidFinishPickingMediaWithInfo(p, info);
            *into = info.originalImage;
        }
    };
    auto keep = std::make_shared<Keep>(&picked);
    picker.setDelegate(keep);
    ASSERT_TRUE(picker.pickItem(0));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->pixelWidth(), 12);
    // A file gone since the picker opened: nothing is picked.
    std::filesystem::remove(Paths::join(folder, "1.png"));
    EXPECT_FALSE(picker.pickItem(0));
    EXPECT_EQ(keep->picked.size(), 1u);
}

// Writes a small PNG into the album folder under `name`; its path.
std::string writeAlbumPng(const std::string& name, const Color& colour, Size size) {
    const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
    std::filesystem::create_directories(folder);
    const std::string path = Paths::join(folder, name);
    const auto png = Image::withColor(colour, size)->encodePng();
    EXPECT_TRUE(Files::writeAtomically(path, Bytes(png.begin(), png.end())).isOk());
    return path;
}

// The album lists only what can be shown and picked: a file over the size limit is left out
// even with a valid picture's header, and so is a link (to a good picture or not).
TEST(ImagePickerController, TheAlbumLeavesOutFilesOverTheLimitAndLinks) {
    TestDataDir dir;
    ImagePickerController::useAlbumFolder();
    const std::string good = writeAlbumPng("1.png", Color::white(), {12, 8});
    // A valid header, then zeros up to one byte past the limit (a hole, nothing written).
    const std::string big = writeAlbumPng("2.png", Color::red(), {12, 8});
    std::filesystem::resize_file(big, uintmax_t(Image::kMaxFileBytes) + 1);
    ASSERT_TRUE(Image::pixelSizeOfFile(PictureFile(big, Image::kMaxFileBytes + 1)));
    const std::string atLimit = writeAlbumPng("3.png", Color::blue(), {12, 8});
    std::filesystem::resize_file(atLimit, uintmax_t(Image::kMaxFileBytes));
    std::filesystem::create_symlink(good, Paths::join(Paths::documents(), "PhotoAlbum/4.png"));
    const auto items = ImagePickerController::library();
    std::vector<std::string> listed;
    for (const auto& item : items) listed.push_back(std::filesystem::path(item.path).filename());
    EXPECT_EQ(listed, (std::vector<std::string>{"1.png", "3.png"}));
}

// What is shown and picked is the file that was listed, read within the limit: a file grown
// past it since, or another file (or a link) put at its name, is refused when picked and
// shows no thumbnail; the other items are not affected.
TEST(ImagePickerController, APickedFileIsTheOneListedWithinTheLimit) {
    enum class Change { None, GrownPastTheLimit, ReplacedByAnother, ReplacedByALink };
    const struct {
        const char* what;
        Change change;
    } cases[] = {{"unchanged", Change::None},
                 {"grown past the limit", Change::GrownPastTheLimit},
                 {"another file at its name", Change::ReplacedByAnother},
                 {"a link at its name", Change::ReplacedByALink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataDir dir;
        UiTestScope t;
        ImagePickerController::useAlbumFolder();
        const std::string first = writeAlbumPng("1.png", Color::white(), {12, 8});
        const std::string second = writeAlbumPng("2.png", Color::green(), {20, 10});
        ImagePickerController picker;
        ASSERT_EQ(picker.items().size(), 2u);
        switch (c.change) {
            case Change::None:
                break;
            case Change::GrownPastTheLimit:
                std::filesystem::resize_file(first, uintmax_t(Image::kMaxFileBytes) + 1);
                break;
            case Change::ReplacedByAnother:
                (void)writeAlbumPng("1.png", Color::red(), {12, 8});
                break;
            case Change::ReplacedByALink:
                std::filesystem::remove(first);
                std::filesystem::create_symlink(second, first);
                break;
        }
        const bool kept = c.change == Change::None;
        EXPECT_EQ(bool(picker.thumbnailAtIndex(0)), kept);
        auto delegate = std::make_shared<PickerDelegate>();
        picker.setDelegate(delegate);
        EXPECT_EQ(picker.pickItem(0), kept);
        EXPECT_TRUE(picker.thumbnailAtIndex(1));
        EXPECT_TRUE(picker.pickItem(1));
        EXPECT_EQ(delegate->picked.size(), kept ? 2u : 1u);
    }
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

// The picture a grid cell shows.
ImagePtr pickerCellPicture(UiTestScope& t, const std::string& label) {
    auto cell = t.ui().findAccessibility(label);
    if (!cell) return nullptr;
    auto view = t.ui().within(cell).findClass<ImageView>();
    return view ? view->image() : nullptr;
}

// A thumbnail is made once, at its cell's size in pixels (75 points at the screen's scale),
// whether the picture is in memory or a file of the album; it keeps the picture's shape, and
// painting the grid again and again draws the same thumbnail.
TEST(ImagePickerController, ThumbnailsAreMadeOnceAtTheCellsPixelSize) {
    const struct {
        const char* what;
        bool fromFolder;
        double scale;
    } cases[] = {{"memory at 2x", false, 2}, {"folder at 2x", true, 2}, {"folder at 3x", true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataDir dir;
        UiTestScope t;
        Screen::main().setScale(c.scale);
        const std::vector<ImagePtr> pictures{circlePicture({300, 200}, 80),
                                             circlePicture({200, 300}, 80)};
        if (c.fromFolder) {
            ImagePickerController::useAlbumFolder();
            const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
            std::filesystem::create_directories(folder);
            const auto jpeg = pictures[0]->encodeJpeg(95);
            const auto png = pictures[1]->encodePng();
            ASSERT_TRUE(Files::writeAtomically(Paths::join(folder, "a.jpg"),
                                               Bytes(jpeg.begin(), jpeg.end()))
                            .isOk());
            ASSERT_TRUE(
                Files::writeAtomically(Paths::join(folder, "b.png"), Bytes(png.begin(), png.end()))
                    .isOk());
        } else {
            ImagePickerController::setLibrary(pictures);
        }
        auto picker = std::make_shared<ImagePickerController>();
        t.show(picker);
        t.ui().settle();
        t.window().layoutIfNeeded();
        const int side = int(ImagePickerController::kThumbnailSide * c.scale);
        EXPECT_EQ(picker->thumbnailsMade(), 2u);
        std::vector<ImagePtr> shown;
        for (const char* name : {"相册1", "相册2"}) {
            SCOPED_TRACE(name);
            ImagePtr thumb = pickerCellPicture(t, name);
            ASSERT_TRUE(thumb);
            EXPECT_EQ(thumb->pixelWidth(), side);
            EXPECT_EQ(thumb->pixelHeight(), side);
            EXPECT_EQ(thumb->size(), Size(75, 75));
            // Scaled by the short side: the circle's 160 pixels of 200 take 0.8 of the side.
            const auto [w, h] = platform::testing::redExtent(thumb->bitmap());
            EXPECT_NEAR(w, h, 2);
            EXPECT_NEAR(w, 0.8 * side, 3);
            shown.push_back(thumb);
        }
        for (int i = 0; i < 3; ++i) (void)t.window().snapshot(c.scale);
        EXPECT_EQ(picker->thumbnailsMade(), 2u);
        EXPECT_EQ(pickerCellPicture(t, "相册1"), shown[0]);
        EXPECT_EQ(pickerCellPicture(t, "相册2"), shown[1]);
        Screen::main().setScale(2);
        ImagePickerController::useAlbumFolder();
    }
}

// The grid scrolls; only the cells on screen hold thumbnails, and the picker keeps no more
// than kKeptThumbnails of them. Scrolling back a little takes the kept ones.
TEST(ImagePickerController, OnlyCellsOnScreenHoldThumbnails) {
    UiTestScope t;
    constexpr int kCount = 80;
    std::vector<ImagePtr> pictures;
    for (int i = 0; i < kCount; ++i)
        pictures.push_back(Image::withColor(Color::rgb(i * 3, 100, 200 - i * 2), {30, 20}));
    ImagePickerController::setLibrary(pictures);
    auto picker = std::make_shared<ImagePickerController>();
    t.show(picker);
    t.ui().settle();
    auto grid = t.ui().findClass<CollectionView>();
    ASSERT_TRUE(grid);
    ASSERT_GT(grid->contentSize().height, grid->bounds().height() * 2);
    std::vector<std::weak_ptr<const Image>> seen;
    auto look = [&] {
        for (const auto& cell : grid->visibleCells()) {
            auto view = UiDriver(t.windowPtr()).within(cell).findClass<ImageView>();
            ASSERT_TRUE(view && view->image()) << "a cell on screen without its thumbnail";
            seen.push_back(view->image());
        }
    };
    const double bottom = grid->contentSize().height - grid->bounds().height();
    for (double y = 0; y < bottom; y += 40) {
        grid->setContentOffset({0, y});
        t.window().layoutIfNeeded();
        look();
    }
    grid->setContentOffset({0, bottom});
    t.window().layoutIfNeeded();
    look();
    EXPECT_EQ(picker->thumbnailsMade(), size_t(kCount));
    const size_t visible = grid->visibleCells().size();
    const size_t alive =
        size_t(std::count_if(seen.begin(), seen.end(), [](const auto& w) { return !w.expired(); }));
    // The same thumbnail is seen at many offsets: count each once.
    std::vector<const Image*> distinct;
    for (const auto& w : seen)
        if (auto p = w.lock()) distinct.push_back(p.get());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(alive, 0u);
    EXPECT_LE(distinct.size(), ImagePickerController::kKeptThumbnails);
    EXPECT_GE(distinct.size(), visible);
    // No cell off screen is left in the grid.
    size_t cells = 0;
    for (const auto& v : grid->subviews())
        cells += dynamic_cast<CollectionViewCell*>(v.get()) != nullptr;
    EXPECT_EQ(cells, visible);
    // Back up two rows: their thumbnails were kept.
    grid->setContentOffset({0, bottom - 2 * (ImagePickerController::kThumbnailSide + 4)});
    t.window().layoutIfNeeded();
    EXPECT_EQ(picker->thumbnailsMade(), size_t(kCount));
    // The last picture is reached and picked.
    grid->setContentOffset({0, bottom});
    t.window().layoutIfNeeded();
    auto delegate = std::make_shared<PickerDelegate>();
    picker->setDelegate(delegate);
    ASSERT_TRUE(t.ui().tap("@相册" + std::to_string(kCount)));
    EXPECT_EQ(delegate->picked, (std::vector<std::string>{"public.image+image"}));
    ImagePickerController::useAlbumFolder();
}

// A page that shows the picked picture in a cropper, as a crop page does.
class PickerPreviewPage : public ViewController {
  public:
    explicit PickerPreviewPage(ImagePtr image) : image_(std::move(image)) {}
    void viewDidLoad() override {
        view()->addSubview(
            std::make_shared<ImageCropperView>(view()->bounds(), image_, Size{1024, 600}));
    }

  private:
    ImagePtr image_;
};

// Pushes the preview page on a pick and closes the picker on cancel.
struct PickerPreviewDelegate : ImagePickerControllerDelegate {
    std::weak_ptr<const Image> shown;
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        ImagePickerController& picker, const ImagePickerMediaInfo& info) override {
        shown = info.originalImage;
        picker.pushViewController(std::make_shared<PickerPreviewPage>(info.originalImage), true);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override {
        picker.dismissViewController(true);
    }
};

// The full picture is decoded only when it is picked; what the preview holds goes when the
// preview goes (back to the grid, or the picker closed): nothing else keeps it.
TEST(ImagePickerController, ThePickedPictureGoesWithThePreview) {
    TestDataDir dir;
    UiTestScope t;
    ImagePickerController::useAlbumFolder();
    const std::string folder = Paths::join(Paths::documents(), "PhotoAlbum");
    std::filesystem::create_directories(folder);
    const auto jpeg = circlePicture({400, 300}, 100)->encodeJpeg(90);
    ASSERT_TRUE(
        Files::writeAtomically(Paths::join(folder, "1.jpg"), Bytes(jpeg.begin(), jpeg.end()))
            .isOk());
    auto root = std::make_shared<ViewController>();
    t.show(root);
    auto delegate = std::make_shared<PickerPreviewDelegate>();
    std::weak_ptr<ImagePickerController> picker;
    {
        auto open = std::make_shared<ImagePickerController>();
        open->setDelegate(delegate);
        root->presentViewController(open, true);
        picker = open;
    }
    t.ui().settle();
    ASSERT_EQ(pickerCellPicture(t, "相册1")->pixelWidth(), 150);
    ASSERT_TRUE(t.ui().tap("@相册1"));
    t.ui().settle();
    {
        auto full = delegate->shown.lock();
        ASSERT_TRUE(full);
        EXPECT_EQ(full->pixelWidth(), 400);
    }
    (void)t.window().snapshot(2);
    // Back to the grid: the preview and its picture go.
    ASSERT_TRUE(picker.lock());
    picker.lock()->popViewController(true);
    t.ui().settle();
    EXPECT_TRUE(delegate->shown.expired());
    // Picked again, then the picker is cancelled: they go with it.
    ASSERT_TRUE(t.ui().tap("@相册1"));
    t.ui().settle();
    (void)t.window().snapshot(2);
    ASSERT_FALSE(delegate->shown.expired());
    picker.lock()->cancel();
    t.ui().settle();
    (void)t.window().snapshot(2);
    EXPECT_TRUE(picker.expired());
    EXPECT_TRUE(delegate->shown.expired());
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
