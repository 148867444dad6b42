#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"

namespace platform {
namespace {

std::optional<std::vector<ImagePtr>>& givenLibrary() {
    static std::optional<std::vector<ImagePtr>> items;
    return items;
}

// Without a library given, the pictures of the album folder (<data>/Documents/PhotoAlbum,
// where saved pictures go), in name order.
const std::vector<ImagePtr>& libraryItems() {
    if (givenLibrary()) return *givenLibrary();
    static std::vector<ImagePtr> album;
    album.clear();
    std::error_code ec;
    const std::filesystem::path folder = Paths::join(Paths::documents(), "PhotoAlbum");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (auto image = Image::fromFile(f.string())) album.push_back(image);
    return album;
}

constexpr double kThumb = 75;
constexpr double kGap = 4;

// The album page: the library as a grid of buttons.
class PickerAlbumPage : public ViewController {
  public:
    explicit PickerAlbumPage(ImagePickerController* picker) : picker_(picker) {}
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        setTitle("相机胶卷");
        view()->setBackgroundColor(Color::white());
        ImagePickerController* picker = picker_;
        auto cancel = std::make_shared<Button>(Rect{0, 0, 50, 30});
        cancel->setTitle("取消");
        cancel->setTitleColor(Color::rgb(0, 122, 255));
        cancel->addAction(
            ControlEventTouchUpInside, [picker](Control&) { picker->cancel(); }, this);
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(cancel);
        const auto& items = libraryItems();
        for (size_t i = 0; i < items.size(); ++i) {
            const double x = kGap + double(i % 4) * (kThumb + kGap);
            const double y = kGap + double(i / 4) * (kThumb + kGap);
            auto cell = std::make_shared<Button>(Rect{x, y, kThumb, kThumb});
            if (items[i]) {
                // The picture fills the cell keeping its shape: what passes the cell is cut.
                auto thumb = std::make_shared<ImageView>(Rect{0, 0, kThumb, kThumb});
                thumb->setContentMode(ContentMode::ScaleAspectFill);
                thumb->setClipsToBounds(true);
                thumb->setImage(items[i]);
                cell->addSubview(thumb);
            } else {
                cell->setTitle("视频");
            }
            cell->setBackgroundColor(Color::lightGray());
            cell->setAccessibilityLabel("相册" + std::to_string(i + 1));
            cell->addAction(
                ControlEventTouchUpInside, [picker, i](Control&) { picker->pickItem(i); }, this);
            view()->addSubview(cell);
        }
    }

  private:
    ImagePickerController* picker_;
};

}  // namespace

ImagePickerController::ImagePickerController() {
    setViewControllers({std::make_shared<PickerAlbumPage>(this)}, false);
}

namespace {
bool& cameraPresent() {
    static bool present = false;
    return present;
}
}  // namespace

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera || cameraPresent();
}

void ImagePickerController::setCameraAvailable(bool available) {
    cameraPresent() = available;
}

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(
    ImagePickerSourceType) {
    return {"public.image", "public.movie"};
}

void ImagePickerController::setLibrary(std::vector<ImagePtr> items) {
    givenLibrary() = std::move(items);
}

void ImagePickerController::useAlbumFolder() {
    givenLibrary().reset();
}

const std::vector<ImagePtr>& ImagePickerController::library() {
    return libraryItems();
}

bool ImagePickerController::pickItem(size_t index) {
    const auto& items = libraryItems();
    if (index >= items.size()) return false;
    ImagePickerMediaInfo info;
    info.mediaType = items[index] ? "public.image" : "public.movie";
    info.originalImage = items[index];
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

void ImagePickerController::cancel() {
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform
