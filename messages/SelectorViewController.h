// SelectorViewController: the user picker "选择用户". The user ticks users from the analysts
// they follow or from a search of all users and confirms with "邀请(n)"; the opener's finish
// action receives the chosen entries and decides what they are for (a new group, an
// invitation). The page stays open with the indicator "邀请中..." until the opener acts on
// the result. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "messages/SelectorTable.h"
#include "platform/ui/Button.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/ViewController.h"

class SelectorViewController : public platform::ViewController, public platform::SearchBarDelegate {
  public:
    using FinishAction = std::function<void(const platform::List& chosen)>;

    SelectorViewController();

    platform::List selectArray = platform::Array::make();
    FinishAction finishAction;
    std::shared_ptr<SelectorTable> tableview;
    std::shared_ptr<platform::SearchBar> search;
    std::shared_ptr<platform::Button> rightButton;

    void viewDidLoad() override;
    // The confirm button's title "邀请(n)" (the argument is not used).
    void setRightItemTitle(const std::string& ignored = "");
    void confirm();

    // "userId", else "UId", of each entry as decimal integers joined by ",".
    static std::string joinedIds(const platform::List& entries);

    void searchBarTextDidBeginEditing(platform::SearchBar&) override;
    void searchBarTextDidChange(platform::SearchBar&, const std::string& text) override;
    void searchBarSearchButtonClicked(platform::SearchBar&) override;
    void searchBarCancelButtonClicked(platform::SearchBar&) override;
};
