#include "platform/ui/ImagePickerController.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

namespace platform {
namespace {

std::vector<ImagePtr>& libraryItems() {
    static std::vector<ImagePtr> items;
    return items;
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
            if (items[i])
                cell->setImage(items[i]->scaledTo({kThumb, kThumb}));
            else
                cell->setTitle("视频");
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

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(
    ImagePickerSourceType) {
    return {"public.image", "public.movie"};
}

void ImagePickerController::setLibrary(std::vector<ImagePtr> items) {
    libraryItems() = std::move(items);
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
