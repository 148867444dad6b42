// SelecteKinds: the quote tab chooser, an overlay the quotes tab lays over itself on its
// first visit and from its strip's button. A header with the chosen top-level kinds as tiles
// (a tap removes one, a long press drags it to swap places) and a close button; below it
// every top-level kind as a tile (a tap adds it; chosen ones are highlighted). Every change is
// written to "KindsKey" at once; closing makes the quotes tab rebuild its strip. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"
#include "core/ui/CodeListEditor.h"

class SelecteKinds : public platform::View,
                     public platform::CollectionViewDataSource,
                     public platform::CollectionViewDelegate {
  public:
    static std::shared_ptr<SelecteKinds> make(const platform::Rect& frame);
    explicit SelecteKinds(const platform::Rect& frame);

    void requestQuoteKind();
    void setDatas();
    void closeView();
    // The header's height: n rows * 45 + 108, 153 for none.
    static double headerHeight(std::size_t chosen);

    std::vector<platform::Dict> titles;
    platform::List mustZixuan = platform::Array::make();
    std::shared_ptr<CodeListEditor> editor;
    std::shared_ptr<platform::CollectionView> collection;
    std::shared_ptr<platform::View> header;

    int numberOfItemsInSection(platform::CollectionView&, int) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(
        platform::CollectionView& c, const platform::IndexPath& ip) override;
    std::shared_ptr<platform::View> viewForSupplementaryElement(
        platform::CollectionView&, const std::string& kind, const platform::IndexPath&) override;
    platform::Size sizeForItemAtIndexPath(platform::CollectionView&,
                                          const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSectionAtIndex(platform::CollectionView&,
                                                               int) override;
    platform::Size referenceSizeForHeaderInSection(platform::CollectionView&, int) override;

    const char* className() const override { return "SelecteKinds"; }

  private:
    void setUp();
};
