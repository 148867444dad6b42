// ImageView: shows a picture (named pictures come from resources/images/,
// missing ones as a placeholder, or a picture from an address through the
// ImageLoader) scaled by its content mode; stretchable pictures keep their
// caps; a list of pictures plays as a frame animation on the run loop's
// clock. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ImageLoader.h"
#include "platform/render/Image.h"
#include "platform/ui/View.h"

namespace platform {

class Timer;

class ImageView : public View {
  public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(ImagePtr image);  // sized to the picture
    ~ImageView() override;

    const ImagePtr& image() const { return image_; }
    // Setting a picture ends a load from an address still under way.
    void setImage(ImagePtr image);
    void setImage(const std::string& name);  // empty: no picture

    // The picture at an address: the memory cache's at once, else the placeholder (null: no
    // picture) until it has loaded. A load for an earlier address is dropped, so a reused
    // cell never shows its previous row's picture; the same address again while it loads
    // (a layout pass) leaves that load going. A failed load leaves the placeholder. An
    // address that is empty or not http(s) only shows the placeholder. `completed` (when
    // given) runs with the picture, or null on failure, after the view has it.
    using ImageCompletion = std::function<void(const ImagePtr& image)>;
    void setImageWithURL(const std::string& url, ImagePtr placeholder = nullptr,
                         unsigned options = 0, ImageCompletion completed = nullptr);
    // The address of the last setImageWithURL ("" after setImage).
    const std::string& imageURL() const { return imageURL_; }
    const ImagePtr& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(ImagePtr image) {
        highlightedImage_ = std::move(image);
        if (highlighted_) setNeedsDisplay();
    }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) {
        if (h == highlighted_) return;
        highlighted_ = h;
        setNeedsDisplay();
    }

    // Frame animation: the pictures in turn over `duration` seconds, repeated
    // `repeatCount` times (0: until stopped).
    void setAnimationImages(std::vector<ImagePtr> images) { frames_ = std::move(images); }
    const std::vector<ImagePtr>& animationImages() const { return frames_; }
    void setAnimationDuration(double seconds) { frameDuration_ = seconds; }
    void setAnimationRepeatCount(int n) { repeatCount_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    // The picture drawn now (the current frame while animating).
    ImagePtr displayedImage() const;

    Size sizeThatFits(Size size) const override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    Rect drawingExtent() const override;
    const char* className() const override { return "ImageView"; }

  private:
    ImagePtr image_;
    std::string imageURL_;
    ImageLoadHandle imageLoad_;
    ImagePtr highlightedImage_;
    bool highlighted_ = false;
    std::vector<ImagePtr> frames_;
    double frameDuration_ = 0;
    int repeatCount_ = 0;
    size_t frameIndex_ = 0;
    long framesShown_ = 0;
    std::shared_ptr<Timer> timer_;
};

// Where a picture of size `content` goes in `box` for a content mode.
Rect contentRect(ContentMode mode, const Rect& box, Size content);

}  // namespace platform
