// QuotesListViewController: the quotes tab ("行情"). A strip of kind tabs ("自选" and the
// top-level quote kinds chosen under "KindsKey") with a button that opens the tab chooser;
// under "自选" the watchlist page, under any other tab a two-part quote table (the name column
// and six value columns that scroll sideways with their header). It asks for quotes over the
// main link (10035: type 1 for the watchlist, type 2 "kind,first row,count" for a kind) and
// shows the text-form quote lists ("QUOTELISTSDATA") that answer its own request while it is
// on screen. A row opens the quote detail page. Made once by the tab frame; main thread.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "market/data/LiveTradeDataHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "quotes/KindTabStrip.h"

class MySelectedPage;
class SelecteKinds;

class QuotesListViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
  public:
    static constexpr int kTabTagBase = 1550;
    static constexpr int kLeftTableTag = 956;
    static constexpr int kRightTableTag = 957;
    static constexpr int kLeftArrowTag = 1400;
    static constexpr int kRightArrowTag = 1401;
    static constexpr double kColumnWidth = 73;
    static constexpr double kRowHeight = 50;
    static constexpr const char* kFirstVisitKey = "isFirstComeInQuote";

    QuotesListViewController();
    ~QuotesListViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void requestQuoteKind();
    void reloadTitles();
    void initTopTitle();
    void initList();
    void sendRequestList();
    void setShowKind();
    void quoteListData(const platform::Notification& n);
    void kindTableData(const platform::List& list);
    void btnAction(platform::Button* sender);
    void changeButton(platform::Button* sender);
    // (H - 183) / 50 * 2, truncated.
    static int pageCountFor(double screenHeight);

    // TableViewDataSource / TableViewDelegate (both tables) and ScrollViewDelegate.
    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& t, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(platform::TableView& t, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView& s) override;
    void scrollViewDidEndDragging(platform::ScrollView& s, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& s) override;

    // State.
    platform::List titles;
    int selectIndex = 0;
    int startIndex = 0;
    int pageCount = 0;
    bool isChangeTrade = false;
    bool isIntoQuote = false;
    std::shared_ptr<LiveTradeDataHelper> helper;
    platform::List datalist = platform::Array::make();
    std::vector<std::string> titleNames;
    std::shared_ptr<MySelectedPage> mySelectedPage;

    // Views.
    std::unique_ptr<KindTabStrip> strip;
    std::shared_ptr<platform::Button> kindButton;
    std::shared_ptr<platform::View> redLine;
    std::shared_ptr<platform::Label> lableName;
    std::shared_ptr<platform::ScrollView> topHeadScrollView;
    std::shared_ptr<platform::Button> left, right;
    std::shared_ptr<platform::ScrollView> bodyBgScrollView;
    std::shared_ptr<platform::TableView> leftTableView;
    std::shared_ptr<platform::ScrollView> rightBgScrollView;
    std::shared_ptr<platform::TableView> rightTableView;

  private:
    bool onScreen() const;
    void fitTables();
    void setheight(platform::TableView& table);
    void updateArrows();
    void keepChooserOnTop();
    void bodyStopped();
    std::shared_ptr<platform::TableViewCell> nameCell(platform::TableView& t,
                                                      const platform::Dict& record);
    std::shared_ptr<platform::TableViewCell> valueCell(platform::TableView& t,
                                                       const platform::Dict& record);

    platform::NotificationCenter::ObserverId observer_ = 0;
    std::shared_ptr<platform::View> bodyViews_;
    // The codes the request in force asks for (empty: any code of the kind).
    std::set<std::string> expected_;
};
