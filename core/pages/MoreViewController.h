// MoreViewController: the me tab's root page. Its header shows the user (avatar, nickname,
// account number) or an invitation to log in; below it seven rows lead to the analyst square,
// the wallet, the settings page, the feedback, help and about pages, and the version check.
// Pages that need a logged-in user present the login page instead. Created once by the tab
// bar; rebuilt on every appearance. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MoreViewController : public platform::ViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate {
  public:
    MoreViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    // Header actions.
    void login();
    void intoChangePage();
    void changMyMessage();
    void registButtonAction();
    void anaSquare();
    void checkTelephone();
    void userMessage();

    // The version row's text for a screen width.
    static std::string versionRowText(double screenWidth);

    std::shared_ptr<platform::Button> loginButton;
    std::shared_ptr<platform::Button> registButton;
    std::shared_ptr<platform::Button> editButton;
    std::shared_ptr<platform::Button> userHeadButton;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Label> userMoreNameLabel;
    std::shared_ptr<platform::ImageView> bgImage;
    std::shared_ptr<platform::TableView> moreTableView;
    std::vector<std::string> moreArray;

  private:
    void pushPage(const std::shared_ptr<platform::ViewController>& page, bool showBar);
    void pushWebPage(const std::string& title, const std::string& address);
};
