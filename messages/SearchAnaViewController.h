// SearchAnaViewController: the contacts page "联系人" of the messages tab. A segmented control
// switches between the followed analysts ("我的分析师", by pinyin initial, searchable by name in
// the bar above them) and the user's groups ("群组"); rows open the private or group chat. The
// right bar button creates a group of users chosen in the user picker (GroupCreation: a timely
// answer brings the user back to the tab's root page); every group created while the page
// exists joins its group list. Main thread.
#pragma once

#include <memory>

#include "messages/GroupListTableView.h"
#include "messages/SearchAnaTableView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"

class SearchAnaViewController : public platform::ViewController,
                                public platform::SearchBarDelegate {
  public:
    // What the analysts' search matches: their names.
    static constexpr const char* kSearchPlaceholder = "分析师名字";

    SearchAnaViewController();
    ~SearchAnaViewController() override;

    std::shared_ptr<SearchAnaTableView> searchTableView;
    std::shared_ptr<GroupListTableView> groupTable;
    std::shared_ptr<platform::SearchBar> search;
    std::shared_ptr<platform::SegmentedControl> segment;

    void viewDidLoad() override;
    void segmentChanged();
    void createGroup();
    void dealResult(const platform::Notification& note);
    void openChat(const platform::Dict& analyst);
    void openGroupChat(const platform::Dict& group);

    void searchBarTextDidBeginEditing(platform::SearchBar&) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;

  private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
