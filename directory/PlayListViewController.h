// PlayListViewController: the room lists of one classification (typeList): 0 the ranking
// with three sort segments, 1 the user's follows and collected rooms with a search header,
// 2 and 3 the precious-metals and crude-oil-and-forex markets (a tab strip of the markets of
// 50511 over one paged list per market, and a search header), 4 the rooms on air with a
// search header, 5 the recently heard rooms. Pushed by the classification home page with the
// tab bar hidden. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "directory/PlayingTableView.h"
#include "directory/SearchHeaderView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"

class PlayListViewController : public platform::ViewController,
                               public SearchHeadViewDelegate,
                               public platform::ScrollViewDelegate {
  public:
    static constexpr int kTabTagBase = 1349;
    static constexpr int kListTagBase = 1731;

    int typeList = 0;
    void setTypeList(int t) { typeList = t; }

    std::shared_ptr<PlayingTableView> playRondTableView;
    std::shared_ptr<platform::SegmentedControl> segControl;
    std::shared_ptr<platform::ScrollView> tabView;
    std::shared_ptr<platform::ImageView> highlight;
    std::shared_ptr<platform::ScrollView> scroll;
    double titleWidth = 0;
    int lastButtonTag = kTabTagBase;

    void viewDidLoad() override;
    void backAction();
    void initSeg(const std::vector<std::string>& titles);
    void segmentAction(platform::SegmentedControl* sender);
    void initTableView();
    void initTopTabbarMetal(const std::vector<std::string>& titles);
    void actionTab(platform::Button* sender);
    void changeButton();
    void initScrollView(double y, const std::vector<int64_t>& ids);
    // The list of a market page (tag 1731 + page), or null.
    std::shared_ptr<PlayingTableView> listWithTag(int tag) const;

    void scrollViewDidEndDecelerating(platform::ScrollView& sv) override;
    void setSearchKey(const std::string& key) override;
    void goToSearchWithKey(const std::string& key) override;

    platform::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::StatusBarStyle::LightContent;
    }

  private:
    std::shared_ptr<PlayListViewController> self();
    void requestMarkets(const char* ids);
    std::shared_ptr<SearchHeaderView> searchHeader(const platform::Rect& frame);
    // The list a search goes to: the market page shown, else the single list.
    std::shared_ptr<PlayingTableView> searchTarget() const;
};
