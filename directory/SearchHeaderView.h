// SearchHeaderView: a 44-point search bar over a room list that reports the typed key to
// its delegate (SearchHeadViewDelegate): every edit as setSearchKey, the search button
// and the cancel button as goToSearchWithKey. Created by the live-rooms screen's
// one-list modes. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/View.h"

// Both operations are optional: the header calls only what a delegate overrides.
class SearchHeadViewDelegate {
  public:
    virtual ~SearchHeadViewDelegate() = default;
    // Search with this key now.
    virtual void goToSearchWithKey(const std::string& key) { (void)key; }
    // The key has changed; the next load uses it.
    virtual void setSearchKey(const std::string& key) { (void)key; }
};

class SearchHeaderView : public platform::View, public platform::SearchBarDelegate {
  public:
    explicit SearchHeaderView(const platform::Rect& frame);

    std::shared_ptr<platform::SearchBar> searchBar;
    std::weak_ptr<SearchHeadViewDelegate> delegate;
    std::shared_ptr<platform::Label> seachLabel;
    std::shared_ptr<platform::SearchBar> searchBarView;

    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarTextDidBeginEditing(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;
    void cancelBtn();
    void searchBtn();

    void didMoveToWindow() override;
    const char* className() const override { return "SearchHeaderView"; }

  private:
    void wire();
};
