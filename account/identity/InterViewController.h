// InterViewController ("兴趣爱好"): the investment interests as a multiple-choice list of six
// fields; saving writes them joined by "," in the order chosen (110046 "KeyEnum" "14").
// Pushed from the profile page with the current "Investment" text. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class InterViewController : public platform::ViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate {
  public:
    InterViewController();
    void viewDidLoad() override;

    void setIntever(std::string text) { intever = std::move(text); }
    void save();
    void backAction();
    // "Investment" as it would be sent now.
    std::string joinedChoice() const;

    int numberOfRowsInSection(platform::TableView&, int) override { return int(interArray.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return 20; }
    double heightForFooterInSection(platform::TableView&, int) override { return 10; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::View> viewForFooterInSection(platform::TableView&, int) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    const std::vector<std::string> interArray{"黄金", "白银", "外汇", "股票", "基金", "期货"};
    std::map<std::string, std::string> dict;
    std::vector<std::string> selectArray;
    std::string intever;
    std::shared_ptr<platform::TableView> tableView;
};
