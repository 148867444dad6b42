// ChangeZiXuanViewController: the watchlist editor ("编辑自选"), pushed from the watchlist
// page's add cell. A header with the watchlist as tiles (a tap removes a code, a long press
// drags a tile to swap it with another), a strip of the top-level quote kinds, and below it
// the instruments of the selected kind as tiles (a tap adds one; those in the watchlist are
// highlighted). Every change is written to "ZixaunKey" at once. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"
#include "core/ui/CodeListEditor.h"
#include "quotes/KindTabStrip.h"

class ChangeZiXuanViewController : public platform::ViewController,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegate {
  public:
    static constexpr int kTabTagBase = 9999;

    ChangeZiXuanViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void requestQuoteKind();
    void creatData();
    void setDatas();
    void btnAction(platform::Button* sender);
    void backAction();
    // The header's height for a number of watchlist entries: n rows * 45 + 134, 179 for none.
    static double headerHeight(std::size_t entries);

    std::vector<platform::Dict> titles;
    int selectIndex = 0;
    platform::List mustZixuan = platform::Array::make();
    std::vector<platform::Dict> optionZixuan;
    bool isRefrushHeader = true;
    std::shared_ptr<CodeListEditor> editor;
    std::shared_ptr<platform::CollectionView> collection;
    std::unique_ptr<KindTabStrip> strip;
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

  private:
    void initHeader();
    void initTopTitle(double y);
    void reload();
};
