// HomePlayViewController: the live-rooms tab. In its root mode (typeList 2, made by the
// tab bar at launch) it shows a strip of category tabs ("推荐" and the categories of
// "ShowRoomKind"), one room list per tab in a paging area, a sort menu with the box
// "只显示在播", a search field (emptied once its key has gone to the search page) and the
// collect button; when it first loads it starts the start-up data chain, the automatic
// version check and the categories request (50534), under the loading indicator the first
// time; when that request fails it shows "网络不给力，请稍候再试！" and the stored
// categories' lists (empty until they load).
// The same class is the collected-rooms page (typeList 1) and the search page
// (typeList 7), which the root pushes. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/ui/BaseTableView.h"
#include "directory/RoomListTableView.h"
#include "directory/SearchHeaderView.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class HomePlayViewController : public platform::ViewController,
                               public SearchHeadViewDelegate,
                               public platform::ScrollViewDelegate,
                               public platform::TextFieldDelegate {
  public:
    static constexpr int kTabTagBase = 1349;
    static constexpr int kListTagBase = 1731;
    static constexpr int kSortMenuTag = 16222;
    static constexpr const char* kShowRoomKind = "ShowRoomKind";
    static constexpr const char* kKindsFile = "NewKinds.plist";

    HomePlayViewController() = default;
    ~HomePlayViewController() override;

    // Set before the view loads.
    int typeList = 0;
    std::string keyString;
    void setTypeList(int t) { typeList = t; }
    void setKeyString(const std::string& k) { keyString = k; }

    std::shared_ptr<RoomListTableView> playRondTableView;

    // --- Lifecycle ---
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Keeps the paging area within the page once the page has its size.
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

    // --- Category tabs ---
    void requestKinds();
    void reloadTitles();
    void initTopTabbarMetal(const platform::List& titles);
    void initScrollView(double y, const std::vector<int64_t>& codes);
    void actionTab(platform::Button* sender);
    // Shows the tab of a room category (as tapping its tab does) and scrolls the strip to it
    // when it lies outside the strip's view; false when it has none.
    bool showCategory(int64_t code);
    void reloadTableView(int tag);
    void changeButton();

    // --- Sort menu ---
    void sortAction();
    void initPaixuView();
    void hideSort();
    void btnSelectAction(platform::Button* sender);
    void chexSelect(platform::Button* sender);

    // --- Buttons, search ---
    void storeAction();
    void goToSearch();
    void searchAction(platform::Button* sender);
    void setShowKind(platform::Button* sender);
    void segmentAction(platform::SegmentedControl* sender);
    void backAction();

    // SearchHeadViewDelegate.
    void setSearchKey(const std::string& key) override;
    void goToSearchWithKey(const std::string& key) override;
    // ScrollViewDelegate: the paging area came to rest.
    void scrollViewDidEndDecelerating(platform::ScrollView& sv) override;
    // TextFieldDelegate.
    bool textFieldShouldReturn(platform::TextField& field) override;
    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;

    // For tests and the chooser.
    int sortSelectIndex = 0;
    bool isShowPlaying = false;
    bool isShowSort = false;
    int lastButtonTag = kTabTagBase;
    double titleWidth = 0;
    const std::shared_ptr<platform::ScrollView>& titleScrollView() const { return titleScroll_; }
    const std::shared_ptr<platform::ScrollView>& listArea() const { return scrollView_; }
    const std::shared_ptr<platform::TextField>& searchField() const { return searchField_; }
    const std::shared_ptr<platform::ImageView>& redBar() const { return redBar_; }
    std::shared_ptr<RoomListTableView> listWithTag(int tag) const;
    // Whether the start-up work (chain, version check, categories) still has to run.
    bool startPending() const { return !started_ || !kindsLoaded_; }

    platform::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::StatusBarStyle::LightContent;
    }

  private:
    void startNetworkWork();
    void initTableView(const std::shared_ptr<RoomListTableView>& list);
    void initTitleViewSearch();
    void initNavButtons();
    std::shared_ptr<platform::Button> navButton(const std::string& image,
                                                const std::string& pressed,
                                                const std::string& title);
    std::shared_ptr<HomePlayViewController> self();

    std::shared_ptr<platform::ScrollView> titleScroll_;
    std::shared_ptr<platform::ScrollView> scrollView_;
    std::shared_ptr<platform::ImageView> redBar_;
    std::shared_ptr<platform::Button> chooserButton_;
    std::shared_ptr<platform::TextField> searchField_;
    std::shared_ptr<platform::SegmentedControl> segment_;
    bool started_ = false;      // the chain and the version check have run
    bool kindsLoaded_ = false;  // a reply to 50534 with "Code" 0 has arrived
    bool kindsInFlight_ = false;
    bool appearedOnce_ = false;
};
