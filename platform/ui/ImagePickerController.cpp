#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

std::optional<std::vector<ImagePtr>>& givenLibrary() {
    static std::optional<std::vector<ImagePtr>> items;
    return items;
}

constexpr double kThumb = ImagePickerController::kThumbnailSide;
constexpr double kGap = 4;
constexpr const char* kCellIdentifier = "PickerAlbumCell";

// One cell of the grid: the thumbnail over a grey field, or the word for a video.
class PickerAlbumCell : public CollectionViewCell {
  public:
    PickerAlbumCell() : CollectionViewCell(Rect{0, 0, kThumb, kThumb}) {
        setBackgroundColor(Color::lightGray());
        setClipsToBounds(true);
        // The thumbnail is the cell's size; filling it keeping the shape, as the picture
        // itself would, costs nothing more.
        thumb = std::make_shared<ImageView>(bounds());
        thumb->setContentMode(ContentMode::ScaleAspectFill);
        thumb->setClipsToBounds(true);
        contentView().addSubview(thumb);
        video = std::make_shared<Label>(bounds());
        video->setText("视频");
        video->setTextAlignment(TextAlignment::Center);
        video->setTextColor(Color::darkGray());
        video->setHidden(true);
        contentView().addSubview(video);
    }
    // A cell off screen lets go of its thumbnail.
    void prepareForReuse() override {
        thumb->setImage(ImagePtr());
        video->setHidden(true);
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        thumb->setFrame(bounds());
        video->setFrame(bounds());
    }
    const char* className() const override { return "PickerAlbumCell"; }

    std::shared_ptr<ImageView> thumb;
    std::shared_ptr<Label> video;
};

// The album page: the library as a grid, four to a row; only the rows on screen have cells.
class PickerAlbumPage : public ViewController,
                        public CollectionViewDataSource,
                        public CollectionViewDelegate {
  public:
    explicit PickerAlbumPage(ImagePickerController* picker) : picker_(picker) {}

    void loadView() override {
        CollectionViewFlowLayout layout;
        layout.itemSize = {kThumb, kThumb};
        layout.minimumInteritemSpacing = kGap;
        layout.minimumLineSpacing = kGap;
        layout.sectionInset = EdgeInsets(kGap, kGap, kGap, kGap);
        grid_ = std::make_shared<CollectionView>(Screen::main().bounds(), layout);
        grid_->setBackgroundColor(Color::white());
        grid_->alwaysBounceVertical = true;
        grid_->registerClass<PickerAlbumCell>(kCellIdentifier);
        setView(grid_);
    }
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        setTitle("相机胶卷");
        ImagePickerController* picker = picker_;
        auto cancel = std::make_shared<Button>(Rect{0, 0, 50, 30});
        cancel->setTitle("取消");
        cancel->setTitleColor(Color::rgb(0, 122, 255));
        cancel->addAction(
            ControlEventTouchUpInside, [picker](Control&) { picker->cancel(); }, this);
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(cancel);
        grid_->setDataSource(selfAs<CollectionViewDataSource>());
        grid_->setDelegate(selfAs<CollectionViewDelegate>());
    }

    int numberOfItemsInSection(CollectionView&, int) override {
        return int(picker_->items().size());
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& c,
                                                               const IndexPath& ip) override {
        auto cell =
            std::static_pointer_cast<PickerAlbumCell>(c.dequeueReusableCell(kCellIdentifier, ip));
        const size_t i = size_t(ip.item());
        cell->setAccessibilityLabel("相册" + std::to_string(i + 1));
        const bool video = i < picker_->items().size() && picker_->items()[i].isVideo();
        cell->video->setHidden(!video);
        cell->thumb->setImage(video ? ImagePtr() : picker_->thumbnailAtIndex(i));
        return cell;
    }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
        picker_->pickItem(size_t(ip.item()));
    }

  private:
    ImagePickerController* picker_;
    std::shared_ptr<CollectionView> grid_;
};

}  // namespace

ImagePickerController::ImagePickerController() : items_(library()) {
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

std::vector<ImagePickerLibraryItem> ImagePickerController::library() {
    std::vector<ImagePickerLibraryItem> out;
    if (givenLibrary()) {
        for (const auto& image : *givenLibrary()) out.push_back({image, {}});
        return out;
    }
    // The album folder (<data>/Documents/PhotoAlbum, where saved pictures go), in name order.
    // Each file is opened once and looked at on what was opened (a link, a FIFO, a device or a
    // file larger than a picture may be is none); only its header is read here.
    std::error_code ec;
    const std::filesystem::path folder = Paths::join(Paths::documents(), "PhotoAlbum");
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        const PictureFile file = Image::openFile(f.string());
        if (file.isOpen() && Image::pixelSizeOfFile(file))
            out.push_back({nullptr, f.string(), file.identity()});
    }
    return out;
}

namespace {
// The listed file of an item opened again: not open when its name stands for another file now
// (replaced, or a link put there) or one that openFile refuses.
PictureFile openListed(const ImagePickerLibraryItem& item) {
    PictureFile file = Image::openFile(item.path);
    if (file.isOpen() && file.identity() != item.file) return PictureFile();
    return file;
}
}  // namespace

ImagePtr ImagePickerController::thumbnailAtIndex(size_t index) {
    if (index >= items_.size() || items_[index].isVideo()) return nullptr;
    const std::string key = std::to_string(index);
    if (ImagePtr* kept = thumbnails_.find(key)) return *kept;
    const double scale = Screen::main().scale();
    const int side = std::max(1, int(std::lround(kThumbnailSide * scale)));
    const ImagePickerLibraryItem& item = items_[index];
    ImagePtr thumb = item.image ? item.image->filledTo(side, side, scale)
                                : Image::fromFileFilling(openListed(item), side, side, scale);
    ++thumbnailsMade_;
    // A picture that cannot be read is kept as that too: it is not read again on every scroll.
    thumbnails_.insert(key, thumb);
    return thumb;
}

bool ImagePickerController::pickItem(size_t index) {
    if (index >= items_.size()) return false;
    const ImagePickerLibraryItem& item = items_[index];
    ImagePickerMediaInfo info;
    info.mediaType = item.isVideo() ? "public.movie" : "public.image";
    if (!item.isVideo()) {
        info.originalImage = item.image ? item.image : Image::fromFile(openListed(item));
        if (!info.originalImage) {
            log("image picker: the picked picture could not be read");
            return false;
        }
    }
    if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    return true;
}

void ImagePickerController::cancel() {
    if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform
