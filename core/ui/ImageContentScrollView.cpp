/*
 * Builds a page that starts from the tapped thumbnail, grows to its fitted frame and then takes
 * the downloaded picture. create() wires the single tap at once, while showPicture() adds the
 * double tap when a picture arrives, so before that a page can be closed but not zoomed by double
 * tap. The gesture and download closures hold the page weakly; the viewer is a raw pointer, which
 * has to stay valid while the page can still be tapped.
 */
#include "core/ui/ImageContentScrollView.h"

#include <numbers>

#include "core/ui/ShowimageScrollView.h"
#include "platform/render/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/Screen.h"

using platform::Rect;

void ProgressRingView::draw(platform::GraphicsContext& g, const Rect&) {
    const Rect b = bounds();
    const platform::Point c{b.size.width / 2, b.size.height / 2};
    // The inset of 2 keeps the 3-point stroke, which reaches 1.5 beyond the arc, inside the
    // bounds: a 40 x 40 ring gets radius 18.
    const double r = std::min(b.size.width, b.size.height) / 2 - 2;
    g.setLineWidth(3);
    g.setStrokeColor(trackColor);
    g.addArc(c, r, 0, 2 * std::numbers::pi);
    g.strokePath();
    if (progress > 0) {
        g.setStrokeColor(progressColor);
        // The arc starts at the top, a quarter turn before angle 0; progress 0.25 therefore ends
        // at angle 0, and 1 closes the circle.
        g.addArc(c, r, -std::numbers::pi / 2,
                 -std::numbers::pi / 2 + 2 * std::numbers::pi * progress);
        g.strokePath();
    }
}

double& ImageContentScrollView::sharedZoomToggle() {
    // Returned by reference, so the flip in handleDoubleTapFrom is written back for the other
    // pages.
    static double toggle = 1;
    return toggle;
}

// Scales to a width of 320. On a page 480 high, a 640 x 1280 picture becomes 640 high and starts
// at the top so it can scroll, while a 640 x 480 one becomes 240 high and is centred at y = 120.
// The width test comes first to avoid dividing by zero.
Rect ImageContentScrollView::fittedFrame(platform::Size p, double pageHeight) {
    if (p.width <= 0) return {0, 0, 320, 0};
    const double h = p.height * 320 / p.width;
    if (p.width < p.height && h >= pageHeight) return {0, 0, 320, h};
    return {0, (pageHeight - h) / 2, 320, h};
}

std::shared_ptr<ImageContentScrollView> ImageContentScrollView::create(
    const Rect& frame, const std::shared_ptr<platform::View>& original, const std::string& url,
    ShowimageScrollView* viewer) {
    auto page = std::make_shared<ImageContentScrollView>();
    page->setFrame(frame);
    page->viewer_ = viewer;
    page->minimumZoomScale = 1;
    page->maximumZoomScale = 6;
    page->setDelegate(page->selfAs<platform::ScrollViewDelegate>());

    const auto& screen = platform::Screen::main();
    // Size times scale gives pixels, so a 320 x 568 screen at scale 2 matches and the ring sits at
    // 250 instead of 210.
    const bool tall = screen.size().width * screen.scale() == 640 &&
                      screen.size().height * screen.scale() == 1136;
    page->progressView = std::make_shared<ProgressRingView>(Rect(0, 0, 40, 40));
    page->progressView->setCenter({160, tall ? 250.0 : 210.0});
    page->addSubview(page->progressView);

    page->touchImageView = std::make_shared<platform::ImageView>();
    if (original) {
        if (viewer) viewer->setAlpha(0);
        auto thumb = std::dynamic_pointer_cast<platform::ImageView>(original);
        // An original that is not an image view gives no picture; the image view then stays at the
        // original's place until the download ends.
        platform::ImagePtr picture = thumb ? thumb->image() : nullptr;
        page->touchImageView->setImage(picture);
        page->touchImageView->setFrame(original->convertRect(original->bounds(), nullptr));
        platform::Animation::animate(0.38, [&] {
            if (viewer) viewer->setAlpha(1);
            if (picture)
                page->touchImageView->setFrame(fittedFrame(picture->size(), frame.size.height));
        });
    }
    // A strong capture would let the page own itself through its gesture, and it would not be
    // freed.
    std::weak_ptr<ImageContentScrollView> weak = page;
    auto single = std::make_shared<platform::TapGesture>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock()) self->handleSingleTapFrom();
    });
    page->addGestureRecognizer(single);

    // The download rides on tempImageView, which the page owns: it ends with the page.
    page->tempImageView = std::make_shared<platform::ImageView>();
    auto shown = [weak](const platform::ImagePtr& image) {
        auto self = weak.lock();
        if (!self || !image) return;  // no picture: the ring stays
        // Until this point progress is 0, so a waiting page draws just the ring's track.
        self->progressView->progress = 1;
        self->progressView->setNeedsDisplay();
        self->showPicture(image);
    };
    page->tempImageView->setImageWithURL(url, nullptr, platform::ImageLoadRetryFailed, shown);
    page->addSubview(page->touchImageView);
    return page;
}

void ImageContentScrollView::showPicture(const platform::ImagePtr& image) {
    progressView->removeFromSuperview();
    tempImageView->setImage(image);
    const Rect f = fittedFrame(image->size(), frame().size.height);
    touchImageView->setFrame(f);
    touchImageView->setImage(image);
    // True for the tall pictures that fittedFrame puts at the top. A frame 640 high on a 480 page
    // then scrolls by 160; other pictures fit and need no content size.
    if (f.origin.y == 0 && f.size.height >= frame().size.height) {
        setContentSize(f.size);
        showsHorizontalScrollIndicator = false;
        showsVerticalScrollIndicator = false;
    }
    std::weak_ptr<ImageContentScrollView> weak = selfAs<ImageContentScrollView>();
    auto twice = std::make_shared<platform::TapGesture>([weak](platform::GestureRecognizer& g) {
        if (auto self = weak.lock()) self->handleDoubleTapFrom(g.locationInView(self.get()));
    });
    twice->numberOfTapsRequired = 2;
    // Without this the first tap of a double tap would close the viewer. The loop runs before the
    // new gesture is added, so that gesture is not made to wait for itself.
    for (const auto& r : gestureRecognizers())
        if (auto single = std::dynamic_pointer_cast<platform::TapGesture>(r))
            single->requireGestureRecognizerToFail(twice);
    addGestureRecognizer(twice);
}

void ImageContentScrollView::handleSingleTapFrom() {
    if (viewer_) viewer_->remove();
}

void ImageContentScrollView::handleDoubleTapFrom(platform::Point tap) {
    double& toggle = sharedZoomToggle();
    // Both values lie inside the zoom limits of 1 and 6 set in create().
    toggle = toggle == 1 ? 5 : 1;
    (void)zoomRectForScale(toggle, tap);
    setZoomScale(toggle, true);
}

// The part of the page that fills it at scale s: a 320 x 480 page at scale 5 gives 64 x 96, and a
// centre of (100, 100) puts its origin at (68, 52).
Rect ImageContentScrollView::zoomRectForScale(double s, platform::Point c) const {
    const double w = frame().size.width / s, h = frame().size.height / s;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

std::shared_ptr<platform::View> ImageContentScrollView::viewForZoomingInScrollView(
    platform::ScrollView&) {
    return touchImageView;
}
