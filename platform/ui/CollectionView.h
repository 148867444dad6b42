// CollectionView: a grid of cells placed by a flow layout (item size, line
// and item spacing, section insets, a header per section), reused by
// identifier like table cells; only the items on screen have cells. Data
// source and delegate are weak interfaces. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class CollectionView;

// The one kind that the layout asks the data source for.
inline constexpr const char* kCollectionElementKindSectionHeader =
    "UICollectionElementKindSectionHeader";

// A reusable view that shows one item. It reports taps through onTap and knows neither its index
// path nor its collection, so the same object can move from item to item.
class CollectionViewCell : public View {
  public:
    explicit CollectionViewCell(const Rect& frame = {});
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    View& contentView() { return *contentView_; }
    bool isSelected() const { return selected_; }
    // Asks for a redraw only on a real change, so layoutVisible can set it on every cell it
    // places. An override should call this one to keep isSelected right.
    virtual void setSelected(bool s) {
        if (s != selected_) setNeedsDisplay();
        selected_ = s;
    }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h) {
        if (h != highlighted_) setNeedsDisplay();
        highlighted_ = h;
    }
    // Called after the cell has left its superview and before it enters the pool; the place to
    // drop content of the old item.
    virtual void prepareForReuse() {}
    void layoutSubviews() override;
    void touchesBegan(const TouchList&) override { setHighlighted(true); }
    // Moving does not alter the highlight, even outside the cell; touchesEnded decides whether the
    // touch was a tap.
    void touchesMoved(const TouchList&) override {}
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList&) override { setHighlighted(false); }
    const char* className() const override { return "CollectionViewCell"; }

    // Assigned again each time the cell is placed on screen, which replaces any handler set
    // before.
    std::function<void(CollectionViewCell&)> onTap;  // set by the collection view

  private:
    friend class CollectionView;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

// Counts and headers are requested for all sections on a reload, cells only as their items come
// into view.
class CollectionViewDataSource {
  public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    // A negative count is treated as 0.
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView&,
                                                                       const IndexPath&) = 0;
    // The header of a section (kind kCollectionElementKindSectionHeader).
    virtual std::shared_ptr<View> viewForSupplementaryElement(CollectionView&,
                                                              const std::string& kind,
                                                              const IndexPath&) {
        (void)kind;
        // With no view the header's space stays blank but is still reserved.
        return nullptr;
    }
};

// Flow layout answers: a negative size or spacing means "the layout's value".
class CollectionViewDelegate : public ScrollViewDelegate {
  public:
    // Sent for taps only, not for selectItemAtIndexPath.
    virtual void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, const IndexPath&) {}
    // One negative side discards the whole answer: {-1, 40} gives the layout's item size, not a
    // height of 40.
    virtual Size sizeForItemAtIndexPath(CollectionView&, const IndexPath&) { return {-1, -1}; }
    // Optional rather than negative for "none", so negative insets can be used as real values.
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, int) {
        return std::nullopt;
    }
    // 0 is a real answer and puts the lines directly against each other.
    virtual double minimumLineSpacingForSection(CollectionView&, int) { return -1; }
    virtual double minimumInteritemSpacingForSection(CollectionView&, int) { return -1; }
    virtual Size referenceSizeForHeaderInSection(CollectionView&, int) { return {-1, -1}; }
};

enum class ScrollDirection { Vertical, Horizontal };

// Defaults for whatever the delegate leaves open. Lines run across the scrolling direction and
// stack along it.
struct CollectionViewFlowLayout {
    Size itemSize{50, 50};
    double minimumLineSpacing = 10;
    // A minimum: full lines widen it to reach both edges.
    double minimumInteritemSpacing = 10;
    EdgeInsets sectionInset;
    // Only the side along the scrolling sets the header's length; the other side always spans the
    // view. A length of 0 means no header, and no view is requested.
    Size headerReferenceSize;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
};

class CollectionView : public ScrollView {
  public:
    explicit CollectionView(const Rect& frame = {}, CollectionViewFlowLayout layout = {});

    // Changes made through this reference take effect at the next reloadData, the only caller of
    // computeLayout.
    CollectionViewFlowLayout& collectionViewLayout() { return layout_; }
    // Does not reload; once data has been loaded, call reloadData after changing the source.
    void setDataSource(std::weak_ptr<CollectionViewDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<CollectionViewDelegate> delegate() const { return delegate_.lock(); }

    // Cells of an identifier are made by the factory when none is free.
    void registerCell(const std::string& identifier,
                      std::function<std::shared_ptr<CollectionViewCell>()> factory);
    template <class T>
    void registerClass(const std::string& identifier) {
        // T must derive from CollectionViewCell and be constructible without arguments.
        registerCell(identifier, [] { return std::make_shared<T>(); });
    }
    // A free cell of that identifier, or a new one from its factory (null
    // when the identifier was never registered).
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                            const IndexPath& ip);

    void reloadData();
    bool hasLoadedData() const { return loaded_; }
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfItemsInSection(int section) const;
    // Empty for a path outside the layout; works for items off screen too.
    Rect frameForItemAtIndexPath(const IndexPath& ip) const;
    Rect frameForHeaderInSection(int section) const;
    // Null when the item has no cell at the moment, even if the path is valid.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& ip) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point p) const;  // content coordinates
    void selectItemAtIndexPath(const IndexPath& ip);
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // Blocks taps only; selection from code still works.
    bool allowsSelection = true;

    void layoutSubviews() override;
    const char* className() const override { return "CollectionView"; }

  protected:
    void didChangeOffset() override;

  private:
    // The computed geometry of one section, in content coordinates. headerView may be null while
    // header still has a size.
    struct Section {
        Rect header;
        std::shared_ptr<View> headerView;
        std::vector<Rect> items;
    };
    void computeLayout();
    void layoutVisible();
    void tapped(CollectionViewCell& c);

    CollectionViewFlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> delegate_;
    std::vector<Section> sections_;
    // Cells in use, by path. A cell leaves this map before it goes into reuse_, so no cell is
    // handed out while it is shown.
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> reuse_;
    std::map<std::string, std::function<std::shared_ptr<CollectionViewCell>()>> factories_;
    // Kept as a path rather than a cell, so the selection survives its cell being recycled by
    // scrolling.
    std::optional<IndexPath> selected_;
    bool loaded_ = false;
    bool inLayout_ = false;
};

}  // namespace platform
