// CodeChooser: the chooser that the three editors of an ordered code list are built on (the
// quote tab chooser SelecteKinds, the live-room category chooser SelectedShowKinds, the
// watchlist editor ChangeZiXuanViewController). It is one collection view, of which it is the
// data source and delegate: the header starts with a hint strip (a close button at its right
// end where the chooser has one) and the chosen codes as tiles, three to a row (CodeListEditor:
// a tap removes one, a long press drags it over another to swap the two, each change stored at
// once); the items are the candidates as tiles, three to a row (a tap adds one; those chosen
// are highlighted). After an add or a delete the chosen list is read again and the view
// reloaded with a new header. A chooser names its candidates, reads its chosen list and makes
// the rest of its header. Also the loading of the top-level quote kinds the choosers offer.
// Main thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/CodeListEditor.h"
#include "platform/foundation/Value.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"

class CodeChooser : public platform::CollectionViewDataSource,
                    public platform::CollectionViewDelegate {
  public:
    // `key`: the settings list the chooser edits (SaveZixuan); `headerBase`: the header's
    // height less 45 points a row of tiles.
    CodeChooser(std::string key, double headerBase);

    // One row of tiles per three chosen codes (one row's room when there are none), 45
    // points a row, plus the base.
    static double headerHeight(std::size_t chosen, double base);
    // The choosers span the screen's width.
    static double width();

    // The top-level kinds ("parentCode" -1) of a quote kinds list, in its order (none for null).
    static std::vector<platform::Dict> topLevelKinds(const platform::List& kinds);
    // Hands the top-level quote kinds to `done`: at once from the kinds cache (true), else
    // when request 150624 answers, whose list becomes the cache (false; a failed request
    // calls nothing).
    static bool loadTopLevelKinds(std::function<void(std::vector<platform::Dict>)> done);

    // A hint strip: white 15-point text on the strip colour.
    static std::shared_ptr<platform::Label> hintStrip(const platform::Rect& frame,
                                                      const std::string& text);

    std::shared_ptr<CodeListEditor> editor;  // the chosen tiles (rectArray), the drag slot
    std::shared_ptr<platform::CollectionView> collection;
    std::shared_ptr<platform::View> header;
    platform::List mustZixuan = platform::Array::make();  // chosen entries {"code", "name"}
    // The header is made again when the collection view next asks for it.
    bool isRefrushHeader = true;

    // Reads the chosen list into mustZixuan.
    virtual void setDatas() = 0;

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

  protected:
    struct Candidate {
        std::string name;
        std::string code;
    };
    // The start of a header: the hint strip, its close button and the chosen tiles.
    struct HeaderTop {
        std::string hint;
        double hintHeight = 44;
        double tilesY = 59;
        std::function<void()> close;  // none: no close button
        const char* closeImage = nullptr;
        const char* closeImageSelected = nullptr;  // what shows: the button stays selected
    };

    // Makes the collection view in the frame with the candidate cells and this chooser
    // (`self`) as its data source and delegate; the owner adds it to its view.
    void makeCollection(const platform::Rect& frame, const std::shared_ptr<CodeChooser>& self);
    // Lays the start of a header into the view; the bottom of the last tile, 0 for none.
    double layHeaderTop(platform::View& into, const HeaderTop& top);

    virtual std::size_t candidateCount() const { return 0; }
    virtual Candidate candidateAt(std::size_t) const { return {}; }
    // The header for the chosen list as it is now.
    virtual std::shared_ptr<platform::View> makeHeader() = 0;

  private:
    double headerBase_;
};
