/*
 * Lays out both views once, from the frame given to the constructor. The picture is centred before
 * the label is made, because the label starts at the picture's lower edge and reaches 50 points
 * past its sides.
 */
#include "core/ui/DazImageMessage.h"

using namespace platform;

DazImageMessage::DazImageMessage(const Rect& frame) : View(frame) {
    double w = frame.width(), h = frame.height();
    image_ = std::make_shared<ImageView>(Image::named("bg_daz_logo"));
    Size s = image_->frame().size;
    image_->setCenter({w / 2, h / 2 - 40});
    addSubview(image_);
    label_ = std::make_shared<Label>(
        Rect{(w - s.width) / 2 - 50, image_->frame().maxY(), s.width + 100, 40});
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(LineBreakMode::CharWrap);
    label_->setTextColor(Color::black());
    label_->setTextAlignment(TextAlignment::Center);
    label_->setFont(Font::system(13));
    addSubview(label_);
}
