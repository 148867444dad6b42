// MySelectedPage: the watchlist page under the quotes tab's "自选": a strip of four tiles for
// the fixed instruments that open every watchlist reply, a news bar whose ticker runs the
// latest news flashes right to left (request 160601 and the push "QiuckNewsPush"), and a grid
// of the user's watchlist, four to a row, ending in an add cell that opens the watchlist
// editor. A tile or a quote cell opens the quote detail page. The quotes tab hands it every
// watchlist list (refrushList); it asks the quote server nothing itself. A list of as many
// records as the one before refills the tiles and cells on screen in place, so that only
// what changed is drawn again. While the page does not show (out of the window, hidden, or
// covered by the tab's chooser) its ticker rests and a list that comes is shown when the
// page shows again. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CellAsset;

class MySelectedPage : public platform::View,
                       public platform::CollectionViewDataSource,
                       public platform::CollectionViewDelegate {
  public:
    // The most news items kept for the ticker.
    static constexpr std::size_t kMaxNews = 20;

    static std::shared_ptr<MySelectedPage> make(const platform::Rect& frame);
    explicit MySelectedPage(const platform::Rect& frame);
    ~MySelectedPage() override;

    void refrushList(const platform::List& list);
    void recvNews(const platform::Notification& n);
    void initQuickNews();
    void dealNews();
    void runNews();
    // Adds a news item at the front, keeping at most kMaxNews.
    void addNewsFront(const platform::Dict& item);
    // Pushes the detail page of a quote record on the navigation controller that holds the
    // page.
    void openQuote(const platform::Dict& record);
    // Set by the quotes tab while its chooser lies over the whole page.
    void setCovered(bool covered);
    bool isCovered() const { return covered_; }
    // In a window, not hidden and not covered.
    bool showing() const;
    // Whether the ticker's timer runs (it rests while the page does not show).
    bool tickerRunning() const;

    platform::List mustZixuan = platform::Array::make();
    platform::List optionZixuan = platform::Array::make();
    platform::List replaceZixuan;  // null until the first list
    platform::List replaceOptionZixuan = platform::Array::make();
    platform::List quickData;  // null until the first reply of 160601
    int flagNews = 0;
    std::shared_ptr<platform::CollectionView> collection;
    std::shared_ptr<platform::View> newBg;
    std::shared_ptr<platform::Label> quickNews;
    std::shared_ptr<platform::View> header;
    // The header's backing and tile strip.
    std::vector<std::shared_ptr<platform::View>> tiles;

    // CollectionView data source and delegate.
    int numberOfItemsInSection(platform::CollectionView&, int) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItemAtIndexPath(
        platform::CollectionView& c, const platform::IndexPath& ip) override;
    std::shared_ptr<platform::View> viewForSupplementaryElement(
        platform::CollectionView&, const std::string& kind, const platform::IndexPath&) override;
    void didSelectItemAtIndexPath(platform::CollectionView&, const platform::IndexPath&) override;
    platform::Size sizeForItemAtIndexPath(platform::CollectionView&,
                                          const platform::IndexPath&) override;
    std::optional<platform::EdgeInsets> insetForSectionAtIndex(platform::CollectionView&,
                                                               int) override;
    platform::Size referenceSizeForHeaderInSection(platform::CollectionView&, int) override;

    void setHidden(bool h) override;
    void didMoveToWindow() override;
    const char* className() const override { return "MySelectedPage"; }

  private:
    void setUp();
    void buildHeader();
    // Fills the header's tiles and the grid's cells on screen from the lists; false (nothing
    // done) when the lists no longer fit what is built.
    bool refillInPlace();
    // Runs the ticker's timer exactly while the page shows (once the ticker was started), and
    // shows a list that came while it did not.
    void showingChanged();

    platform::NotificationCenter::ObserverId observer_ = 0;
    std::shared_ptr<platform::Timer> ticker_;
    platform::ScheduledCall tickerStart_;
    bool tickerStarted_ = false;
    bool covered_ = false;
    // A list came while the page did not show.
    bool reloadPending_ = false;
    // The header's quote tiles, in order.
    std::vector<std::shared_ptr<CellAsset>> assets_;
    // Pushed items that came before the first reply of 160601.
    platform::List pendingNews_ = platform::Array::make();
};
