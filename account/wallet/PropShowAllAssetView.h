// PropShowAllAssetView: the grid of the user's owned props, built once from the list it is
// given: p tiles a row, each x = (W - (p + 1) * 10) / p wide and x + 50 high. The wallet page
// embeds it with 4 a row (display only), the room wallet panel with 7 a row, whose tiles
// take taps and hand their prop to the live room holding the grid. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "account/wallet/PropAsset.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class PropShowAllAssetView : public platform::View {
  public:
    PropShowAllAssetView(const platform::Rect& frame, const platform::List& assetList,
                         int32_t perCount);

    // The height of a grid of n props, p a row, `width` wide.
    static double heightFor(size_t n, int32_t perCount, double width);

    // A tap on a tile: the live room holding the grid opens its gift popup for the prop.
    void tapAction(PropAsset& tile);

    platform::List dataList;
    std::vector<std::shared_ptr<PropAsset>> tiles;
    const char* className() const override { return "PropShowAllAssetView"; }
};
