// AppDelegate: the application object. Sets up the kits, the main link's receive buffer, the
// window and the five-tab frame; shows the guide pages until "isFirstKey" is set; registers
// for remote notifications and uploads the push token (request 170701); routes tapped pushes
// to a tab; closes and reopens the main link around the background; runs the version check
// (request 190322); hands opened addresses to the payment kit. It owns the window, the tab
// bar and the receive buffer for the life of the process. Created by main() through the
// shell; reached by the pages below the composition root as their AppShell. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/RootTabBarController.h"
#include "core/net/ReceiveBuffer.h"
#include "core/pages/LeaderPageViewController.h"
#include "core/ui/AppShell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/kits/ShareKit.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class AppDelegate : public platform::ApplicationDelegate,
                    public platform::AlertViewDelegate,
                    public AppShell,
                    public platform::WeiboDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    // This build's version number, sent as "VersionDesNo" and compared with the reply.
    static constexpr int kVersionNumber = 17;
    // What the image loader keeps of decoded network pictures in memory.
    static constexpr size_t kPictureMemoryBytes = 12u << 20;
    // The application's short version string.
    static const char* shortVersion();

    // The application object's delegate when it is an AppDelegate (null otherwise).
    static std::shared_ptr<AppDelegate> shared();

    AppDelegate();
    ~AppDelegate() override;

    // --- Application delegate ---
    bool didFinishLaunching(platform::Application& app, const platform::Dict& options) override;
    void didEnterBackground(platform::Application& app) override;
    void willEnterForeground(platform::Application& app) override;
    void willTerminate(platform::Application& app) override;
    bool openURL(platform::Application& app, const std::string& url,
                 const std::string& source) override;
    void didRegisterForRemoteNotifications(platform::Application& app,
                                           const platform::Bytes& deviceToken) override;
    void didReceiveRemoteNotification(platform::Application& app,
                                      const platform::Dict& userInfo) override;
    std::shared_ptr<platform::Window> window() const override { return window_; }

    // Registers for remote notifications (the notification settings were granted).
    void didRegisterUserNotificationSettings();
    // Stores a token by its textual description ("<...>" with spaces) and uploads it.
    void storeDeviceToken(const std::string& description);
    // Request 170701 when "DeviceToken" and "UserId" are both stored and non-empty.
    void sendToken() override;
    // Switches to the messages tab unless it is shown.
    void showmessage();
    // The version check: kind 2 is the silent automatic one, kind 1 the user's.
    void checkVision(int kind) override;
    void checkVisionEnterprs(int kind);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
    // Registers the sharing kit and its connectors.
    void initShare();
    // The microblog connector: requests are ignored; a share's outcome counts only while
    // isSinaShare is set: a failure shows "分享失败，请重试!" for 2 s, success posts
    // "shareSinaSuccess" (object: the application object).
    void didReceiveWeiboRequest() override {}
    void didReceiveWeiboResponse(int statusCode) override;
    // The page the user sees in the frontmost window.
    std::shared_ptr<platform::ViewController> getCurrentVC() const;
    // Makes the tab frame the window's root (the guide pages are left).
    void showTabFrame() override;
    void setIsAppearVedioRoom(bool appear) override { isAppearVedioRoom = appear; }

    // --- The recharge road (account/payment/RechargeRoad) ---
    void sendPayRequest(int32_t payType, const std::string& amount) override;
    void aliPayActionByOrderId(const std::string& tradeNo, const std::string& amount,
                               std::string privateKey);
    void wxActionWithAmount(const std::string& amount, const std::string& prepareId,
                            std::string key);
    std::string generateTradeNO();
    std::string createMd5Sign(const std::map<std::string, std::string>& pairs,
                              const std::string& spKey);

    // --- Properties ---
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<RootTabBarController> rootTabBarController;
    std::shared_ptr<ReceiveBuffer> _cacheBuff;
    std::shared_ptr<LeaderPageViewController> leaderPage;
    std::string visionNewUrl;
    bool isAppearVedioRoom = false;
    bool isSinaShare = false;
    int32_t payType = 0;

  private:
    platform::ScheduledCall showMessageCall_;
    std::shared_ptr<platform::Timer> pushInbox_;
    std::weak_ptr<platform::AlertView> versionAlert_;
};
