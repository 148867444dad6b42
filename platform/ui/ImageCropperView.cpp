/*
 * Shows a picture with a frame over the part to keep. The crop is held in picture pixels; setting
 * or dragging it changes only crop_ and asks for layout, and layoutSubviews then turns it into
 * points for the frame. The scale between the two is read back from the laid-out image view, so it
 * follows a change of bounds. cutOut works apart from the view's state and copies pixels from
 * whatever picture it is given.
 */
#include "platform/ui/ImageCropperView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace platform {

// A null image is accepted: the crop keeps its default value, and layout, setCropRect and dragging
// return early.
ImageCropperView::ImageCropperView(const Rect& frame, ImagePtr image, Size largestSize)
    : View(frame), image_(std::move(image)), largest_(largestSize) {
    setBackgroundColor(Color::clear());
    imageView_ = std::make_shared<ImageView>(Rect{0, 0, 0, 0});
    imageView_->setImage(image_);
    imageView_->setContentMode(ContentMode::ScaleToFill);
    addSubview(imageView_);
    frameView_ = std::make_shared<View>(Rect{0, 0, 0, 0});
    frameView_->setBackgroundColor(Color::clear());
    frameView_->setBorderColor(Color::white());
    frameView_->setBorderWidth(1);
    // The frame lies over the picture and must not take the touches meant for dragging.
    frameView_->setUserInteractionEnabled(false);
    addSubview(frameView_);
    // While the crop is the whole picture a drag has no room to move it; setCropRect has to shrink
    // it first.
    if (image_) crop_ = {0, 0, double(image_->pixelWidth()), double(image_->pixelHeight())};
    setNeedsLayout();
}

double ImageCropperView::pixelsPerPoint() const {
    // One ratio serves both axes because layout scales them equally. 800 pixels shown across 200
    // points give 4; before the first layout the width is 0 and the result is 1.
    const Rect shown = imageView_->frame();
    if (!image_ || shown.width() <= 0) return 1;
    return image_->pixelWidth() / shown.width();
}

void ImageCropperView::layoutSubviews() {
    View::layoutSubviews();
    if (!image_) return;
    const Size room{std::min(largest_.width, bounds().width()),
                    std::min(largest_.height, bounds().height())};
    const Size pic = image_->size();
    // The 1.0 keeps small pictures from being enlarged. A 400 by 300 picture in a 200 by 200 room
    // gives min(1, 0.5, 0.67), so it shows at 200 by 150. The inner max avoids dividing by zero.
    const double fit = std::min(
        {1.0, room.width / std::max(pic.width, 1.0), room.height / std::max(pic.height, 1.0)});
    const Size shown{pic.width * fit, pic.height * fit};
    imageView_->setFrame({(bounds().width() - shown.width) / 2,
                          (bounds().height() - shown.height) / 2, shown.width, shown.height});
    // Only valid after the image view's frame is set, as the ratio is read from it.
    const double k = pixelsPerPoint();
    const Rect f = imageView_->frame();
    frameView_->setFrame(
        {f.x() + crop_.x() / k, f.y() + crop_.y() / k, crop_.width() / k, crop_.height() / k});
}

void ImageCropperView::setCropRect(const Rect& pixels) {
    if (!image_) return;
    const double w = image_->pixelWidth(), h = image_->pixelHeight();
    // Edges round outward: 10.4 to 20.2 becomes 10 to 21. Using x0 as the lower bound for x1 keeps
    // the width from going negative.
    const double x0 = std::clamp(std::floor(pixels.x()), 0.0, w);
    const double y0 = std::clamp(std::floor(pixels.y()), 0.0, h);
    const double x1 = std::clamp(std::ceil(pixels.maxX()), x0, w);
    const double y1 = std::clamp(std::ceil(pixels.maxY()), y0, h);
    crop_ = {x0, y0, x1 - x0, y1 - y0};
    setNeedsLayout();
}

ImagePtr ImageCropperView::cutOut(const ImagePtr& image, const Rect& pixels) {
    if (!image) return nullptr;
    const Bitmap& src = image->bitmap();
    // A drag can leave a crop at fractions of a pixel, and rounding outward then includes the
    // partly covered ones: 10.5 to 110.5 copies 101 columns.
    const int x0 = std::clamp(int(std::floor(pixels.x())), 0, src.width);
    const int y0 = std::clamp(int(std::floor(pixels.y())), 0, src.height);
    const int x1 = std::clamp(int(std::ceil(pixels.maxX())), x0, src.width);
    const int y1 = std::clamp(int(std::ceil(pixels.maxY())), y0, src.height);
    if (x1 <= x0 || y1 <= y0) return nullptr;
    Bitmap out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.reserve(size_t(out.width) * size_t(out.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.pixels.push_back(src.at(x, y));
    return Image::fromBitmap(std::move(out), image->scale());
}

void ImageCropperView::touchesBegan(const TouchList& touches) {
    if (!touches.empty()) lastTouch_ = touches.front()->locationInView(this);
}

void ImageCropperView::touchesMoved(const TouchList& touches) {
    if (touches.empty() || !image_) return;
    const Point p = touches.front()->locationInView(this);
    const double k = pixelsPerPoint();
    Rect moved = crop_;
    // The step since the last touch is scaled to pixels: 5 points at 4 pixels per point move the
    // crop by 20. Clamping the origin keeps the crop's size and stops it at the picture's edges.
    moved.origin.x =
        std::clamp(crop_.x() + (p.x - lastTouch_.x) * k, 0.0, image_->pixelWidth() - crop_.width());
    moved.origin.y = std::clamp(crop_.y() + (p.y - lastTouch_.y) * k, 0.0,
                                image_->pixelHeight() - crop_.height());
    // Updated even when the crop was stopped at an edge, so it moves back as soon as the finger
    // turns round.
    lastTouch_ = p;
    crop_ = moved;
    setNeedsLayout();
}

}  // namespace platform
