// SetViewController: the settings page ("功能设置"). Three switches the service keeps per user
// (pushed messages, alert sound, vibration), read with request 110058 and written one at a
// time with request 110049, and the row "清除缓存", which empties the settings store, the
// credential store and the caches folder, then posts "getUserHost" so the start-up chain runs
// again; its "finishLoading" shows "清理缓存成功" while the page is shown. Pushed by the me
// tab. Main thread; the caches folder is deleted on a thread of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SetViewController : public platform::ViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate {
  public:
    // Switch tags of rows 0 to 2.
    static constexpr int kSwitchTagBase = 45;

    SetViewController();
    ~SetViewController() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void initBackButton();
    void backAction();

    int numberOfRowsInSection(platform::TableView&, int section) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;

    // The switches' value-changed action: request 110049.
    void sendMessage(platform::Switch* sender);
    void clearUserDefault();
    void clearCache();
    void clearCacheSuccess();
    // Removes every key of the settings store one by one (nothing calls it).
    void resetDefaults();

    std::vector<std::string> textArray;
    std::vector<std::string> swtichStatus;
    std::shared_ptr<platform::TableView> systemSetTableView;

  private:
    void stopObserving();
    platform::NotificationCenter::ObserverId finishObserver_{};
    bool observing_ = false;
};
