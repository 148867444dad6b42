// ImageCropperView: shows a picture fitted into at most its largest size (and its own
// bounds), centred, with a frame over the part to keep. The crop rectangle is in the
// picture's pixels; it starts as the whole picture and a drag on the picture moves it. Main
// thread.
#pragma once

#include <memory>

#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"

namespace platform {

class ImageCropperView : public View {
  public:
    ImageCropperView(const Rect& frame, ImagePtr image, Size largestSize);

    const ImagePtr& image() const { return image_; }
    // The image view showing the picture (its layer casts the shadow).
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    // The rectangle to keep, in the picture's pixels, always inside the picture.
    Rect cropRect() const { return crop_; }
    void setCropRect(const Rect& pixels);

    // The pixels of `rect` (clamped to the picture) as a new picture; null when nothing is
    // left.
    static ImagePtr cutOut(const ImagePtr& image, const Rect& pixels);

    void layoutSubviews() override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    const char* className() const override { return "ImageCropperView"; }

  private:
    double pixelsPerPoint() const;
    ImagePtr image_;
    Size largest_;
    Rect crop_;
    Point lastTouch_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> frameView_;
};

}  // namespace platform
