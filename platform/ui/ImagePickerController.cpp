#include "platform/ui/ImagePickerController.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

bool& cameraPresent() {
    static bool present = false;
    return present;
}

ImagePtr& picturePicked() {
    static ImagePtr picture;
    return picture;
}

}  // namespace

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    return type != ImagePickerSourceType::Camera || cameraPresent();
}

void ImagePickerController::setCameraAvailable(bool available) {
    cameraPresent() = available;
}

void ImagePickerController::setLibraryPicture(ImagePtr picture) {
    picturePicked() = std::move(picture);
}

ImagePtr ImagePickerController::libraryPicture() {
    if (!picturePicked()) picturePicked() = Image::withColor(Color::rgb(46, 157, 72), {120, 120});
    return picturePicked();
}

void ImagePickerController::viewDidLoad() {
    ViewController::viewDidLoad();
    const Size s = Screen::main().size();
    view()->setBackgroundColor(Color::black());
    auto preview = std::make_shared<ImageView>(Rect{(s.width - 200) / 2, 80, 200, 200});
    preview->setImage(libraryPicture());
    preview->setContentMode(ContentMode::ScaleAspectFit);
    view()->addSubview(preview);
    auto button = [&](const char* title, double x, void (ImagePickerController::*action)()) {
        auto b = std::make_shared<Button>(Rect{x, s.height - 60, 100, 44});
        b->setTitle(title);
        b->setTitleColor(Color::white());
        ImagePickerController* self = this;
        b->addAction(ControlEventTouchUpInside, [self, action](Control&) { (self->*action)(); });
        view()->addSubview(b);
    };
    button("取消", 10, &ImagePickerController::cancel);
    button("选取", s.width - 110, &ImagePickerController::pick);
}

void ImagePickerController::pick() {
    auto keep = selfAs<ImagePickerController>();
    if (auto d = delegate_.lock()) d->didFinishPickingImage(*this, libraryPicture());
}

void ImagePickerController::cancel() {
    auto keep = selfAs<ImagePickerController>();
    if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform
