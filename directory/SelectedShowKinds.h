// SelectedShowKinds: the room-category chooser the live-rooms tab lays over itself from its
// arrange button. A title strip with a close button, then the chosen categories ("ShowRoomKind"
// that "NewKinds.plist" knows) as tiles, three to a row; a long press drags a tile over
// another to swap the two, and each swap is stored at once. A tap on a tile does nothing.
// Closing makes the live-rooms tab rebuild its tabs. The panel also loads the quote
// categories (150624) into "StoreKinds.plist" when that file is missing. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "core/ui/CodeListEditor.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

class SelectedShowKinds : public platform::View,
                          public platform::CollectionViewDataSource,
                          public platform::CollectionViewDelegate {
  public:
    static constexpr int kHeaderContentTag = 1427;

    static std::shared_ptr<SelectedShowKinds> make(const platform::Rect& frame);
    explicit SelectedShowKinds(const platform::Rect& frame);

    void requestQuoteKind();
    void setDatas();
    void closeView();
    // rows * 45 + 108 for ceil(chosen / 3) rows; 153 for none.
    static double headerHeight(std::size_t chosen);

    std::shared_ptr<platform::CollectionView> collection;
    platform::List mustZixuan = platform::Array::make();
    std::vector<platform::Dict> titles;      // quote categories whose "parentCode" is -1
    std::shared_ptr<CodeListEditor> editor;  // the tiles (rectArray), the drag slot (spaceR)
    bool isRefrushHeader = true;
    int selecteRow = -1;

    int numberOfItemsInSection(platform::CollectionView&, int) override { return 0; }
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(
        platform::CollectionView& c, const platform::IndexPath& ip) override;
    std::shared_ptr<platform::View> viewForSupplementaryElement(
        platform::CollectionView&, const std::string& kind, const platform::IndexPath&) override;
    platform::Size sizeForItemAtIndexPath(platform::CollectionView&,
                                          const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSectionAtIndex(platform::CollectionView&,
                                                               int) override;
    platform::Size referenceSizeForHeaderInSection(platform::CollectionView&, int) override;

    const char* className() const override { return "SelectedShowKinds"; }

  private:
    void setUp();
    void fillTitles(const platform::List& kinds);
    std::shared_ptr<platform::View> header_;
};
