// PropAsset: one tile of the owned-props grid: the prop's picture as a square, its name and
// "(count)" under it. The grid fills it and keeps the prop's dictionary on it. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class PropAsset : public platform::View {
  public:
    explicit PropAsset(const platform::Rect& frame);

    // Fills the tile from an owned prop (`thumb`, `name`, `count`).
    void setProp(const platform::Dict& prop);
    const platform::Dict& prop() const { return prop_; }

    std::shared_ptr<platform::ImageView> image;
    std::shared_ptr<platform::Label> name;
    std::shared_ptr<platform::Label> count;
    const char* className() const override { return "PropAsset"; }

  private:
    platform::Dict prop_;
};
