// TableView: a vertical list of rows in sections (plain or grouped) on a
// scroll view: per-row heights, section header and footer views or titles,
// table header and footer views, cells reused by identifier (only the rows
// on screen have cells), selection, scrolling to a row, and swipe to delete.
// Data source and delegate are weak interfaces. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewCellSeparatorStyle { None, SingleLine };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath&) = 0;
    virtual std::string titleForHeaderInSection(TableView&, int) { return {}; }
    virtual std::string titleForFooterInSection(TableView&, int) { return {}; }
    // Rows that can be deleted by a swipe.
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

// Heights: a negative answer means "the table's default".
class TableViewDelegate : public ScrollViewDelegate {
  public:
    virtual double heightForRowAtIndexPath(TableView&, const IndexPath&) { return -1; }
    virtual double heightForHeaderInSection(TableView&, int) { return -1; }
    virtual double heightForFooterInSection(TableView&, int) { return -1; }
    virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&,
                                                                          const IndexPath&) {
        return "删除";
    }
};

class TableView : public ScrollView {
  public:
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    void setDataSource(std::weak_ptr<TableViewDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }

    double rowHeight = 44;
    double sectionHeaderHeight = -1;  // negative: the style's default
    double sectionFooterHeight = -1;
    TableViewCellSeparatorStyle separatorStyle = TableViewCellSeparatorStyle::SingleLine;
    Color separatorColor = Color::rgb(200, 199, 204);
    EdgeInsets separatorInset{0, 15, 0, 0};
    bool allowsSelection = true;
    // Whether a row change asks again for the cells on screen of the rows it moves (cells that
    // show their row's index, in tags, need it). A data source whose cells show their record
    // alone turns it off: such cells then just move with their rows.
    bool asksAgainForMovedRows = true;

    void setTableHeaderView(std::shared_ptr<View> v);
    void setTableFooterView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableHeaderView() const { return headerView_; }
    const std::shared_ptr<View>& tableFooterView() const { return footerView_; }
    void setBackgroundView(std::shared_ptr<View> v);

    // Asks the data source again for everything and shows the rows on screen.
    virtual void reloadData();
    // Row changes the data source has made: only those rows are asked for (their heights, and
    // their cells when on screen), the rows after them move, and the cells on screen of rows
    // whose index changed are asked for again (see asksAgainForMovedRows). Deleted and reloaded
    // rows are named by their index before the change, inserted ones by their index after it.
    // Between beginUpdates and endUpdates the changes are made together at endUpdates. When
    // the counts do not add up, or a row is selected or shows its delete button, the whole
    // table is reloaded instead. No animation is played.
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation);
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation);
    void reloadSections(const std::vector<int>&, TableViewRowAnimation) { reloadData(); }
    void beginUpdates() { ++updateDepth_; }
    void endUpdates();
    bool hasLoadedData() const { return loaded_; }

    // A cell put aside for reuse under the identifier, or null.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;
    Rect rectForRowAtIndexPath(const IndexPath& ip) const;
    Rect rectForSection(int section) const;
    Rect rectForHeaderInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;  // content coordinates
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    // The cell of a row on screen, or null.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& ip) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::shared_ptr<View> headerViewForSection(int section) const;

    void selectRowAtIndexPath(std::optional<IndexPath> ip, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& ip, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    void scrollToRowAtIndexPath(const IndexPath& ip, TableViewScrollPosition position,
                                bool animated);

    bool isEditing() const { return editing_; }
    void setEditing(bool e, bool animated = false);
    // The row whose delete button a swipe shows (null when none).
    std::optional<IndexPath> swipedRow() const { return swiped_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    const char* className() const override { return "TableView"; }

  protected:
    void didChangeOffset() override;

  private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowTops;  // content y of each row
        std::vector<double> rowHeights;
        double bottom = 0;
        std::string headerTitle;
        std::string footerTitle;
        std::shared_ptr<View> headerView;
        std::shared_ptr<View> footerView;
    };
    void computeLayout();
    // Applies deleted (indices before) and inserted (indices after) rows; false when it
    // could not (the caller reloads).
    bool applyRowChanges(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted);
    void changeRows(std::vector<IndexPath> deleted, std::vector<IndexPath> inserted);
    void layoutVisible();
    void enqueue(const std::shared_ptr<TableViewCell>& c);
    void tapped(TableViewCell& cell);
    void onSwipe();
    double defaultHeaderHeight(const Section& s) const;
    double defaultFooterHeight(const Section& s) const;

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuse_;
    // While a reload lays its rows out again: the row each cell showed before, and the row
    // being asked for. A row gets its own cell back, so a touch that began on a cell still
    // ends on the row it began on.
    std::map<const TableViewCell*, IndexPath> shownBefore_;
    std::optional<IndexPath> dequeuingFor_;
    std::shared_ptr<View> headerView_;
    std::shared_ptr<View> footerView_;
    std::shared_ptr<View> backgroundView_;
    std::optional<IndexPath> selected_;
    std::optional<IndexPath> swiped_;
    std::shared_ptr<GestureRecognizer> swipe_;
    bool loaded_ = false;
    bool editing_ = false;
    bool inLayout_ = false;
    // Changes waiting for endUpdates.
    int updateDepth_ = 0;
    bool updateReloads_ = false;
    std::vector<IndexPath> pendingDeleted_, pendingInserted_;
};

}  // namespace platform
