// AnaSquareViewController: the analyst square ("分析师广场"), opened from the "me" tab. Three
// tabs, "最佳人气", "最活跃排行" and "分析师广场", over a paged area with one
// AnaSquareTableView each; the third list has a search bar ("分析师名字") above it. Main thread.
#pragma once

#include <memory>

#include "directory/AnaSquareTableView.h"
#include "directory/PageTabs.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

class AnaSquareViewController : public platform::ViewController,
                                public platform::SearchBarDelegate,
                                public platform::ScrollViewDelegate {
  public:
    static constexpr double kTabHeight = 46;
    static constexpr double kAreaY = 50;
    static constexpr double kSearchBarHeight = 40;
    static constexpr const char* kSearchPlaceholder = "分析师名字";

    std::shared_ptr<platform::SearchBar> searchBar;
    std::shared_ptr<AnaSquareTableView> zuijiarenqi;
    std::shared_ptr<AnaSquareTableView> zuihuoyue;
    std::shared_ptr<AnaSquareTableView> fenxishiguangchang;
    const std::unique_ptr<PageTabs>& tabs() const { return tabs_; }

    void switchTableViewAction(int index);
    void backAction();

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarTextDidBeginEditing(platform::SearchBar&) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    void viewDidLoad() override;

  private:
    std::shared_ptr<AnaSquareTableView> makeList(int status, const platform::Rect& frame);
    std::unique_ptr<PageTabs> tabs_;
};
