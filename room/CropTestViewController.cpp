/*
 * Puts the cropper over the texture when the view loads, and on send cuts the chosen area from
 * showImage and passes it on.
 */
#include "room/CropTestViewController.h"

#include "platform/ui/NavigationItem.h"

using namespace platform;

void CropTestViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    CropTestViewController* self = this;
    navigationItem().rightBarButtonItem =
        BarButtonItem::withTitle("发送", [self] { self->sendImage(); });
    auto texture = std::make_shared<ImageView>(view()->bounds());
    texture->setImage(Image::named("tactile_noise.png"));
    texture->setContentMode(ContentMode::ScaleToFill);
    view()->addSubview(texture);
    // The cropper takes showImage here, so the picture must be set before the view loads;
    // sendImage later cuts from showImage itself.
    imageCropper = std::make_shared<ImageCropperView>(view()->bounds(), showImage, kLargestSize);
    imageCropper->setCenter(view()->bounds().center());
    View::Shadow shadow;
    shadow.color = Color::black();
    shadow.radius = 3;
    shadow.opacity = 0.8;
    shadow.offset = {1, 1};
    imageCropper->imageView()->setShadow(shadow);
    view()->addSubview(imageCropper);
}

void CropTestViewController::sendImage() {
    if (!imageCropper) return;
    auto cropped = ImageCropperView::cutOut(showImage, imageCropper->cropRect());
    // Without an action or a cut picture nothing is sent.
    if (sendAction && cropped) sendAction(cropped);
}
