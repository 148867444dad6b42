// ImageContentScrollView: one page of the full-screen picture viewer. Downloads its picture
// through the image cache (ImageLoader, asking again for an address that failed before)
// with a circular progress ring, fits it to the page width, zooms on a double tap and closes
// the viewer on a single tap. Created only by ShowimageScrollView. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

// A ring showing progress from 0 to 1.
class ProgressRingView : public platform::View {
  public:
    using platform::View::View;
    double progress = 0;
    platform::Color progressColor = platform::Color::white();
    platform::Color trackColor = platform::Color(1, 1, 1, 0.3);
    void draw(platform::GraphicsContext& g, const platform::Rect& rect) override;
};

class ShowimageScrollView;

class ImageContentScrollView : public platform::ScrollView, public platform::ScrollViewDelegate {
  public:
    static std::shared_ptr<ImageContentScrollView> create(
        const platform::Rect& frame, const std::shared_ptr<platform::View>& originalImageView,
        const std::string& imageUrl, ShowimageScrollView* superView);

    void handleSingleTapFrom();
    void handleDoubleTapFrom(platform::Point tap);
    platform::Rect zoomRectForScale(double scale, platform::Point center) const;
    std::shared_ptr<platform::View> viewForZoomingInScrollView(platform::ScrollView&) override;
    // The frame a picture of a size takes on a page of a height.
    static platform::Rect fittedFrame(platform::Size picture, double pageHeight);
    // The double-tap zoom toggle shared by every page (starts at 1, flips between 5 and 1).
    static double& sharedZoomToggle();

    std::shared_ptr<platform::ImageView> touchImageView;
    std::shared_ptr<platform::ImageView> tempImageView;
    std::shared_ptr<ProgressRingView> progressView;

  private:
    void showPicture(const platform::ImagePtr& image);
    ShowimageScrollView* viewer_ = nullptr;
};
