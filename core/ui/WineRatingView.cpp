/*
 * Shows a score as two stacked rows of five stars, a grey row below and a lit row above that is
 * clipped to part of the width. Construction sizes the view and creates both rows. setScoreNum
 * then stores the score and narrows the lit row, and layoutSubviews fills the rows with pictures.
 */
#include "core/ui/WineRatingView.h"

using platform::Rect;

WineRatingView::WineRatingView(const Rect& frame) : WineRatingView(frame, 30, 30, 5) {}

WineRatingView::WineRatingView(const Rect& frame, float w, float h, float e)
    : platform::View(frame), starWidth(w), starHeight(h), edge(e) {
    build();
}

void WineRatingView::build() {
    Rect f = frame();
    // Only the origin of the given frame survives. Stars of 30 with an edge of 5 make a width of
    // 175.
    f.size = {double(starWidth + edge) * 5, double(starHeight)};
    setFrame(f);
    setBackgroundColor(platform::Color::clear());
    grayimageView = std::make_shared<platform::ImageView>();
    lightImageView = std::make_shared<platform::ImageView>(Rect(0, 0, 0, double(starHeight)));
    // Without clipping, the full-size stars would show beyond the narrowed lit row.
    lightImageView->setClipsToBounds(true);
    addSubview(grayimageView);
    addSubview(lightImageView);
    setNeedsLayout();
}

void WineRatingView::setScoreNum(float score) {
    scoreNum_ = score;
    Rect f = lightImageView->frame();
    // A score of 7 on a width of 175 gives 122.5, which ends halfway through the fourth star.
    f.size.width = frame().size.width * double(score) / 10;
    lightImageView->setFrame(f);
    setNeedsLayout();
}

namespace {

// Five stars of one picture in a row, as one view.
void fillStars(platform::View& row, const platform::ImagePtr& star, float w, float h, float edge) {
    // Layout runs repeatedly, so the old stars go first or they would pile up.
    row.removeAllSubviews();
    for (int i = 0; i < 5; ++i) {
        auto s = std::make_shared<platform::ImageView>(
            Rect(double(edge) / 2 + i * double(edge + w), 0, double(w), double(h)));
        s->setImage(star);
        row.addSubview(s);
    }
}

}  // namespace

void WineRatingView::layoutSubviews() {
    auto gray = grayimage ? grayimage : platform::Image::named("bg_1855_details_start_off");
    auto lit = lightImage ? lightImage : platform::Image::named("bg_1855_details_start_on");
    grayimageView->setFrame({0, 0, frame().size.width, frame().size.height});
    fillStars(*grayimageView, gray, starWidth, starHeight, edge);
    if (scoreNum_ > 0.000001f) {
        lightImageView->setHidden(false);
        // The width is the one setScoreNum chose and must be kept here.
        lightImageView->setFrame({0, 0, lightImageView->frame().size.width, frame().size.height});
        fillStars(*lightImageView, lit, starWidth, starHeight, edge);
    } else {
        lightImageView->setHidden(true);
    }
}
