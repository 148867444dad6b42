// ChangeMineViewController ("编辑资料"): the logged-in user's profile as a twelve-row list
// (request 110061) and the hub of the account pages. It changes sex, birthday (110046) and
// head image (110047) itself, pushes the editors for the other rows, and logs out (10009):
// the user's collected-rooms and unread files go, the followed list empties, the session
// keys and tokens are removed ("NickNum" stays) and the me tab returns to its root. Pushed
// by the me tab. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ChangeMineViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public platform::ImagePickerControllerDelegate {
  public:
    ChangeMineViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void reloadMessage();
    void changeUserKey(const std::string& keyEnum, const std::string& key,
                       const std::string& value);
    void chengUserSex();
    void changeUserAge();
    void changeUserHead();
    void touziLingyu();
    void chengeUserHeadBase64(const std::string& base64);
    void loginOut();
    void backAction();

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return 20; }
    double heightForFooterInSection(platform::TableView&, int) override { return 64; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    void imagePickerControllerDidFinishPickingMediaWithInfo(
        platform::ImagePickerController& picker,
        const platform::ImagePickerMediaInfo& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;

    bool isCanModifyUsername = true;
    std::vector<std::string> titleArray;
    bool changHead = false;
    std::vector<std::string> paramsArray;
    std::shared_ptr<platform::TableView> editTableView;
    std::shared_ptr<platform::Button> loginOutButton;
    std::shared_ptr<platform::DatePicker> picker;

  private:
    void pushPage(const std::shared_ptr<platform::ViewController>& page);
    void openPicker(platform::ImagePickerSourceType source);
};
