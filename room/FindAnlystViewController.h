// FindAnlystViewController: the page "选择分析师" on which a viewer gives one of the props
// owned to an analyst of the live room: the room's analysts (32218), each with a "赠送" button
// (32250). The room presents it, inside a navigation container, when a prop tile of its
// wallet panel is tapped; on success the room's wallet panel reloads its props, the gift line
// goes to the room chat and the page closes. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LookLineNewViewController;

class FindAnlystViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
  public:
    static constexpr int kHeadTag = 1413;
    static constexpr int kGiveTagBase = 1429;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void initBackButton();
    // Closes the page.
    void backAction();
    // Keeps the room number and loads the analysts (32218 with the room's analyst as owner).
    void requestAnalyst(const platform::Value& analystId, const std::string& roomid);
    // A row's "赠送": gives the prop to that row's analyst.
    void giveProp(platform::Button& sender);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& table, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 80;
    }

    platform::Dict propDic;
    std::string orgid;
    std::weak_ptr<LookLineNewViewController> delegate;
    std::shared_ptr<platform::TableView> tableView;
    platform::List datalist = platform::Array::make();
    std::string roomID;
};
