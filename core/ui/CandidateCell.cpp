/*
 * Refits the tile to the cell's bounds on layout, and shows selection by recolouring the cell
 * behind the tile, not the tile itself.
 */
#include "core/ui/CandidateCell.h"

CandidateCell::CandidateCell() {
    tile = std::make_shared<AssetView>(bounds(), 0);
    contentView().addSubview(tile);
}

void CandidateCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    tile->setFrame(bounds());
}

void CandidateCell::setSelected(bool s) {
    CollectionViewCell::setSelected(s);
    setBackgroundColor(s ? platform::Color::rgb(41, 45, 49) : platform::Color::rgb(24, 28, 32));
}
