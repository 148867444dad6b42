// RoomClassificationViewController: a home page of the live rooms in an older layout: a
// picture banner (190710) that turns every 5 s over the pages that have a picture, with a
// close button, and six category buttons that push the classification room lists. It runs
// the start-up data chain and the version check like the live-rooms tab. A banner tap opens
// its link with the system only when it is an http or https address. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/net/InitDataClass.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class RoomClassificationViewController : public platform::ViewController,
                                         public platform::ScrollViewDelegate {
  public:
    static constexpr int kButtonTagBase = 1456;
    static constexpr int kPictureTagBase = 1011;
    static constexpr int kCloseContainerTag = 1534;

    ~RoomClassificationViewController() override;

    std::shared_ptr<platform::ScrollView> scrollBg;
    std::shared_ptr<platform::ScrollView> scrollBanner;
    double bannerHight = 80;
    int curPageIndex = 0;
    std::shared_ptr<platform::Timer> timer;
    std::vector<std::string> urlArray;
    platform::List showUrlArray = platform::Array::make();

    void viewDidLoad() override;
    void getUserHost();
    void initBanner();
    void requestBanner();
    void closeBanner();
    void changeImage();
    // A tap on the banner picture with this tag.
    void showBanner(int tag);
    void tabButton(platform::Button* sender);
    void scrollViewDidEndDecelerating(platform::ScrollView& sv) override;

    platform::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::StatusBarStyle::LightContent;
    }

  private:
    std::shared_ptr<RoomClassificationViewController> self();
    void handleBanner(const platform::Value& reply);
    std::shared_ptr<InitDataClass> chain_;
    platform::NotificationCenter::ObserverId hostObserver_ = 0;
    std::vector<int> picturePages_;  // the banner pages that have a picture, in order
};
