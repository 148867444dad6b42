// PlayNewCell: the row of the room lists and of the analyst square: three AssetCell tiles
// side by side showing up to three rooms (or analysts). The list sets dictArray, the
// flags and the ranking marks for every row it configures; layoutSubviews fills the
// tiles. Each room tile's notice button opens a popup with the room's notice on the
// owning page's view. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "directory/AssetCell.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableViewCell.h"

class PlayNewCell : public platform::TableViewCell {
  public:
    static constexpr int kNoticeOverlayTag = 11520;
    static constexpr int kNoticeButtonBase = 100;

    PlayNewCell(platform::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Width of a tile for the current screen: (screen width - 40) / 3.
    static double tileWidth();
    // "LiveTime" seconds as hours and minutes ("01:02").
    static std::string liveTimeText(int64_t seconds);

    std::vector<std::shared_ptr<AssetCell>> assetArray;
    platform::List dictArray;
    int flag = 0;
    bool isSort = false;
    bool isTop = false;
    bool isAnaliyst = false;
    int typeList = 0;

    void layoutSubviews() override;
    void showNotic(platform::Button* sender);
    void initNotiView(const std::string& text);
    void hideNotic(platform::Button* sender);

    const char* className() const override { return "PlayNewCell"; }

  private:
    void fillRoom(AssetCell& tile, const platform::Dictionary& row, int index);
    void fillAnalyst(AssetCell& tile, const platform::Dictionary& row);
};
