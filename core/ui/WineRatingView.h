// WineRatingView: five stars lit in proportion to a score from 0 to 10 (the lit picture view
// is cut to width x score / 10). The application's toolbox; nothing shows it yet. Main thread.
#pragma once

#include <memory>

#include "platform/render/Image.h"
#include "platform/ui/ImageView.h"

class WineRatingView : public platform::View {
  public:
    explicit WineRatingView(const platform::Rect& frame = {});
    WineRatingView(const platform::Rect& frame, float starWidth, float starHeight, float edge);

    float scoreNum() const { return scoreNum_; }
    void setScoreNum(float score);
    // Lays out the two rows of stars (the platform's drawRect:).
    void layoutSubviews() override;

    float starWidth = 30, starHeight = 30, edge = 5;
    platform::ImagePtr grayimage, lightImage;
    std::shared_ptr<platform::ImageView> grayimageView, lightImageView;

  private:
    void build();
    float scoreNum_ = 0;
};
