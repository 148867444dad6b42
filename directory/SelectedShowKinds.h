// SelectedShowKinds: the room-category chooser the live-rooms tab lays over itself from its
// arrange button. A title strip with a close button, then the chosen categories ("ShowRoomKind"
// that "NewKinds.plist" knows) as tiles, three to a row; a long press drags a tile over
// another to swap the two, and each swap is stored at once. A tap on a tile opens that
// category's tab. Closing makes the live-rooms tab rebuild its tabs. The panel also loads the
// quote categories (150624) into "StoreKinds.plist" when that file is missing. Built on the
// shared chooser (CodeChooser), with no candidates. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "core/ui/CodeChooser.h"
#include "platform/foundation/Value.h"
#include "platform/ui/View.h"

class SelectedShowKinds : public platform::View, public CodeChooser {
  public:
    static constexpr int kHeaderContentTag = 1427;

    static std::shared_ptr<SelectedShowKinds> make(const platform::Rect& frame);
    explicit SelectedShowKinds(const platform::Rect& frame);

    void requestQuoteKind();
    void setDatas() override;
    void closeView();
    // rows * 45 + 108 for ceil(chosen / 3) rows; 153 for none.
    static double headerHeight(std::size_t chosen);

    std::vector<platform::Dict> titles;  // quote categories whose "parentCode" is -1
    int selecteRow = -1;

    const char* className() const override { return "SelectedShowKinds"; }

  private:
    void setUp();
    // The header stays; its content (tagged kHeaderContentTag) is made again.
    std::shared_ptr<platform::View> makeHeader() override;
};
