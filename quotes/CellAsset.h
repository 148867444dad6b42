// CellAsset: a quote tile of the watchlist page's header: three centred labels stacked from
// y 10 (the name in bold 15, the price and the change in 12), text RGB (217, 216, 216), no
// background of its own. The watchlist page fills and colours them. Main thread.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CellAsset : public platform::View {
  public:
    explicit CellAsset(const platform::Rect& frame);

    std::shared_ptr<platform::Label> name;
    std::shared_ptr<platform::Label> price;
    std::shared_ptr<platform::Label> flv;

    const char* className() const override { return "CellAsset"; }
};
