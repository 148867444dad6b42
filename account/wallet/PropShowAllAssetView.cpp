/*
 * Lays a list of props out as a fixed grid of tiles and, in a grid of seven a row, turns a
 * finished tap on a tile into a call on the view controller that holds the grid. All layout
 * happens in the constructor, so changing the list later moves no tiles. The height sum uses the
 * same tile width, so a caller can size the frame first.
 */
#include "account/wallet/PropShowAllAssetView.h"

#include "core/ui/RoomMoneyPacketDelegate.h"
#include "platform/ui/Gestures.h"
#include "platform/ui/ViewController.h"

using platform::Rect;

namespace {
double propTileWidth(int32_t perCount, double width) {
    // Counts a 10-point gap before each tile and one after the last: 4 tiles in 320 are (320 - 50)
    // / 4 = 67.5 wide. A perCount of zero would divide by zero, so callers rule it out first.
    return (width - (perCount + 1) * 10.0) / perCount;
}
}  // namespace

double PropShowAllAssetView::heightFor(size_t n, int32_t perCount, double width) {
    if (perCount <= 0) return 0;
    // Rounds up: 8 props at 7 a row give (8 + 6) / 7 = 2 rows, and no props give 0.
    const size_t rows = (n + perCount - 1) / perCount;
    return rows * (propTileWidth(perCount, width) + 50);
}

PropShowAllAssetView::PropShowAllAssetView(const Rect& frame, const platform::List& assetList,
                                           int32_t perCount)
    : platform::View(frame) {
    // The grid keeps its own array, so adding to or removing from the caller's list leaves
    // dataList in step with tiles. A null list becomes an empty one.
    dataList = assetList ? std::make_shared<platform::Array>(*assetList) : platform::Array::make();
    if (perCount <= 0) return;
    const double x = propTileWidth(perCount, frame.width());
    for (size_t k = 0; k < dataList->count(); ++k) {
        const size_t i = k / perCount;
        const size_t j = k % perCount;
        auto tile = std::make_shared<PropAsset>(Rect(10 + j * (x + 10), i * (x + 50), x, x + 50));
        tile->setProp((*dataList)[k].dictValue());
        if (perCount == 7) {
            auto tap = std::make_shared<platform::TapGesture>();
            PropAsset* raw = tile.get();
            PropShowAllAssetView* self = this;
            tap->addAction([self, raw](platform::GestureRecognizer& g) {
                if (g.state() == platform::GestureState::Ended) self->tapAction(*raw);
            });
            tile->addGestureRecognizer(tap);
        }
        addSubview(tile);
        tiles.push_back(tile);
    }
}

void PropShowAllAssetView::tapAction(PropAsset& tile) {
    auto holder = viewController();
    // A holder that is no room, or no holder at all, makes the cast null and the tap does nothing.
    if (auto room = std::dynamic_pointer_cast<RoomMoneyPacketDelegate>(holder))
        room->showFindAnalyst(tile.prop());
}
