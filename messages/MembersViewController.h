// MembersViewController: a group's members page "群成员", four members to a row. Tapping a
// member opens the analyst page; the owner invites users through the user picker and
// removes a member with a long press on the avatar (after asking). Follows "ResultSuccess":
// hides the loading indicator, drops a removed member, and leaves for the tab's root page
// when the user was removed or the group dissolved. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MembersViewController : public platform::ViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
  public:
    static constexpr int kMemberTagBase = 5000;

    MembersViewController();
    ~MembersViewController() override;

    platform::Dict groupDict;  // the page's own copy
    platform::List members = platform::Array::make();
    bool isOwner = false;
    std::optional<size_t> pendingRemoval;
    std::shared_ptr<platform::TableView> tableView;

    void viewDidLoad() override;
    void sentRequest();
    void invite();
    void dealResult(const platform::Notification& note);
    void tapMember(size_t index);
    // A long press on a member's avatar began (asks before removing).
    void pressMember(size_t index, platform::View& avatar);
    void removePending();

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

  private:
    bool isOwnMember(size_t index) const;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
