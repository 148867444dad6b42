// PlayListCustomMade: a home page of the live rooms in an older layout: over a background
// picture a strip of large room cards (111001, reloaded on every appearance) with arrows, a
// button to the account-opening form and a hotline bar. A card's notice button shows the
// room's notice; a card enters its room (with the room password where there is one). It runs
// the start-up data chain and the version check like the live-rooms tab. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/net/InitDataClass.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class PlayListCustomMade : public platform::ViewController, public platform::ScrollViewDelegate {
  public:
    static constexpr int kLeftArrowTag = 1147;
    static constexpr int kRightArrowTag = 1148;
    static constexpr int kCardTagBase = 1628;
    static constexpr int kNoticeTagBase = 100;

    ~PlayListCustomMade() override;

    std::shared_ptr<platform::ScrollView> scrollBg;
    std::shared_ptr<platform::ScrollView> listScrollView;
    std::shared_ptr<platform::Button> leftArrow;
    std::shared_ptr<platform::Button> rightArrow;
    platform::List dataList = platform::Array::make();
    std::shared_ptr<platform::ViewController> look;
    // The hotline (none is given, so nothing is shown or dialled).
    std::string hotline;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void getUserHost();
    void requestList();
    void initPlayList();
    void scrollList(platform::Button* sender);
    void showNotic(platform::Button* sender);
    void intoRoom(int cardTag);
    void goinRoom(const platform::Dict& row);
    void intoLoginPage();
    void callPhone();

  private:
    std::shared_ptr<PlayListCustomMade> self();
    std::shared_ptr<InitDataClass> chain_;
    platform::NotificationCenter::ObserverId hostObserver_ = 0;
};
