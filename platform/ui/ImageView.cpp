/*
 * Holds a still picture, an optional highlighted one and a list of frames, and picks among them at
 * draw time. displayedImage() makes that choice, and draw() and drawingExtent() both pass its
 * result through contentRect(), so the painted area and the reported extent agree. The frame timer
 * and a finished load change the state and ask for a redraw.
 */
#include "platform/ui/ImageView.h"

#include "platform/foundation/Timer.h"
#include "platform/render/GraphicsContext.h"
#include "platform/ui/ImageURLLoad.h"

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}
ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}
ImageView::ImageView(ImagePtr image) : image_(std::move(image)) {
    setUserInteractionEnabled(false);
    if (image_) setFrame({0, 0, image_->size().width, image_->size().height});
}
ImageView::~ImageView() {
    // The timer's callback holds a raw pointer to this view, so it must not fire after
    // destruction.
    if (timer_) timer_->invalidate();
}

void ImageView::setImage(ImagePtr image) {
    // Comes before the equality check: even setting the same picture must end a load that would
    // replace it later.
    imageLoad_.cancel();
    imageURL_.clear();
    if (image == image_) return;
    setNeedsDisplay();  // where the old picture reached
    image_ = std::move(image);
    setNeedsDisplay();
}

void ImageView::setImage(const std::string& name) {
    setImage(name.empty() ? nullptr : Image::named(name));
}

void ImageView::setImageWithURL(const std::string& url, ImagePtr placeholder, unsigned options,
                                ImageCompletion completed) {
    if (url == imageURL_ && imageLoad_.isLoading()) return;
    setImage(std::move(placeholder));
    // Recorded after setImage(), which clears the address.
    imageURL_ = url;
    imageLoad_ = loadImageForView(
        *this, url, options,
        [this](const ImagePtr& image) {
            // Sets image_ directly, since setImage() would clear imageURL_ and cancel the load
            // being delivered.
            setNeedsDisplay();
            image_ = image;
            setNeedsDisplay();
        },
        std::move(completed));
}

void ImageView::startAnimating() {
    if (frames_.empty()) return;
    stopAnimating();
    // Without a duration each frame lasts 1/30 second; 4 frames over 2 seconds give a step of 0.5.
    double total = frameDuration_ > 0 ? frameDuration_ : frames_.size() / 30.0;
    double step = total / double(frames_.size());
    frameIndex_ = 0;
    framesShown_ = 1;
    ImageView* self = this;
    timer_ = Timer::scheduledTimer(secondsF(step), true, [self] {
        self->frameIndex_ = (self->frameIndex_ + 1) % self->frames_.size();
        ++self->framesShown_;
        self->setNeedsDisplay();
        // The first frame counts as shown at the start, so 3 frames repeated twice stop when the
        // count reaches 7, after the sixth has had its full step.
        if (self->repeatCount_ > 0 &&
            self->framesShown_ > long(self->frames_.size()) * self->repeatCount_) {
            self->stopAnimating();
        }
    });
}

void ImageView::stopAnimating() {
    if (timer_) {
        timer_->invalidate();
        setNeedsDisplay();
    }
    timer_.reset();
    frameIndex_ = 0;
}

bool ImageView::isAnimating() const {
    return timer_ && timer_->isValid();
}

ImagePtr ImageView::displayedImage() const {
    // A shorter list set during the animation can leave the index past its end; the still picture
    // then stands in.
    if (isAnimating() && frameIndex_ < frames_.size()) return frames_[frameIndex_];
    if (highlighted_ && highlightedImage_) return highlightedImage_;
    return image_;
}

Size ImageView::sizeThatFits(Size) const {
    return image_ ? image_->size() : Size{};
}

Rect contentRect(ContentMode mode, const Rect& box, Size c) {
    // An empty size would divide by zero below.
    if (c.isEmpty()) return box;
    switch (mode) {
        case ContentMode::ScaleToFill:
            return box;
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            double sx = box.width() / c.width, sy = box.height() / c.height;
            // For 300 x 200 in a 75 x 75 box the factors are 0.25 and 0.375: fit gives 75 x 50,
            // fill gives 112.5 x 75 starting 18.75 left of the box.
            double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = c.width * s, h = c.height * s;
            return {box.x() + (box.width() - w) / 2, box.y() + (box.height() - h) / 2, w, h};
        }
        case ContentMode::Center:
            return {box.x() + (box.width() - c.width) / 2, box.y() + (box.height() - c.height) / 2,
                    c.width, c.height};
        case ContentMode::Top:
            return {box.x() + (box.width() - c.width) / 2, box.y(), c.width, c.height};
        case ContentMode::Left:
            return {box.x(), box.y() + (box.height() - c.height) / 2, c.width, c.height};
    }
    return box;
}

Rect ImageView::drawingExtent() const {
    // A picture filling past the view (aspect fill, centred) reaches beyond its bounds.
    auto img = displayedImage();
    if (!img) return bounds();
    // Must match the mode chosen in draw(), where stretchable pictures ignore the content mode.
    ContentMode m = img->isStretchable() ? ContentMode::ScaleToFill : contentMode();
    return bounds().unionWith(contentRect(m, bounds(), img->size()));
}

void ImageView::draw(GraphicsContext& g, const Rect&) {
    auto img = displayedImage();
    if (!img) return;
    ContentMode m = img->isStretchable() ? ContentMode::ScaleToFill : contentMode();
    g.drawImage(*img, contentRect(m, bounds(), img->size()));
}

}  // namespace platform
