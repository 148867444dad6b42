// TableViewController: a group's settings page "群设置": the name and icon, the members page,
// clearing the stored history and, in a red row, dissolving the group (owner) or quitting it
// (member). Only the owner renames. Follows "ResultSuccess" for its group: a done dissolve or
// quit, a removal of the user or a dissolution leaves for the tab's root page with the
// group's history wiped. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/render/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class TableViewController : public platform::ViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public platform::ImagePickerControllerDelegate {
  public:
    TableViewController();
    ~TableViewController() override;

    platform::Dict groupDict;  // shared with the chat that opened the page
    bool isOwner = false;
    std::shared_ptr<platform::TableView> tableView;

    void viewDidLoad() override;
    void dealResult(const platform::Notification& note);
    // The title of a row (section 1 has one row).
    std::string rowTitle(int section, int row) const;
    void clearHistory();
    void leaveGroup();
    // The owner's icon row: "修改头像" with the camera, the photo library and cancel.
    void changeIcon();
    // A picture was chosen (edited): uploads it as the new icon (request 140416).
    void imagePicked(const platform::ImagePtr& edited);
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker,
        const platform::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

    int numberOfSectionsInTableView(platform::TableView&) override { return 2; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 44;
    }
    double heightForHeaderInSection(platform::TableView&, int section) override {
        return section == 0 ? 10 : 200;
    }
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

  private:
    void wipeAndLeave();
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
