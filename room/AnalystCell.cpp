/*
 * Lays out three equal tiles once and refills them each time the cell is used.
 */
#include "room/AnalystCell.h"

using namespace platform;

AnalystCell::AnalystCell(TableViewCellStyle style, const std::string& reuseIdentifier, double width)
    : TableViewCell(style, reuseIdentifier) {
    setFrame({0, 0, width, 60});
    selectionStyle = TableViewCellSelectionStyle::None;
    // A table 360 wide gives tiles at x 0, 120 and 240.
    const double tile = width / 3;
    std::shared_ptr<AnalystAssetCell>* slots[] = {&asset1, &asset2, &asset3};
    for (int i = 0; i < 3; ++i) {
        *slots[i] = std::make_shared<AnalystAssetCell>(Rect{i * tile, 0, tile, 60});
        (*slots[i])->setTag(kFirstTileTag + i);
        contentView().addSubview(*slots[i]);
    }
}

// With two rows the third tile is hidden but keeps its old content; rows past the third are
// ignored.
void AnalystCell::setData(const std::vector<Value>& rows) {
    const auto all = tiles();
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->setHidden(i >= rows.size());
        if (i < rows.size()) all[i]->setRow(rows[i]);
    }
}
