// DazImageMessage: the empty-list view: the logo picture "bg_daz_logo" with a
// text under it, shown by lists that have no rows. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class DazImageMessage : public platform::View {
  public:
    explicit DazImageMessage(const platform::Rect& frame);

    // The text under the logo; the owner sets it.
    platform::Label& label() { return *label_; }
    const std::shared_ptr<platform::Label>& labelPtr() const { return label_; }
    const std::shared_ptr<platform::ImageView>& imageView() const { return image_; }

    const char* className() const override { return "DazImageMessage"; }

  private:
    std::shared_ptr<platform::ImageView> image_;
    std::shared_ptr<platform::Label> label_;
};
