// AnalystCell: one row of the red-packet form's analyst table: three analyst tiles side by
// side (tags 15530, 15531, 15532), of which only those with a row are shown. Main thread.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/TableViewCell.h"
#include "room/AnalystAssetCell.h"

class AnalystCell : public platform::TableViewCell {
  public:
    static constexpr int kFirstTileTag = 15530;
    // `width`: the table's width; each tile is a third of it and 60 high.
    AnalystCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier,
                double width);

    // Fills one tile per row given (up to three) and hides the others.
    void setData(const std::vector<platform::Value>& rows);

    std::shared_ptr<AnalystAssetCell> asset1;
    std::shared_ptr<AnalystAssetCell> asset2;
    std::shared_ptr<AnalystAssetCell> asset3;
    std::array<AnalystAssetCell*, 3> tiles() const {
        return {asset1.get(), asset2.get(), asset3.get()};
    }
    const char* className() const override { return "AnalystCell"; }
};
