// Application: the process's application object and its delegate interface
// (launch, active/background transitions, open URL, remote notifications).
// The shell creates the delegate, calls launch() and forwards the desktop's
// events; tests drive the same calls. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Application;
class Window;

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application&, const Dict& options) {
        (void)options;
        return true;
    }
    virtual void willResignActive(Application&) {}
    virtual void didEnterBackground(Application&) {}
    virtual void willEnterForeground(Application&) {}
    virtual void didBecomeActive(Application&) {}
    virtual void willTerminate(Application&) {}
    virtual void didReceiveMemoryWarning(Application&) {}
    // An address handed to the app by another app; true when handled.
    virtual bool openURL(Application&, const std::string& url, const std::string& source) {
        (void)url;
        (void)source;
        return false;
    }
    virtual void didRegisterForRemoteNotifications(Application&, const Bytes& deviceToken) {
        (void)deviceToken;
    }
    virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& error) {
        (void)error;
    }
    virtual void didReceiveRemoteNotification(Application&, const Dict& userInfo) {
        (void)userInfo;
    }
    // The window whose tree is shown (the delegate's window property).
    virtual std::shared_ptr<Window> window() const { return nullptr; }
};

class Application {
  public:
    enum class State { NotRunning, Active, Inactive, Background };

    static Application& shared();
    // Forgets the delegate and state (tests).
    static void resetForTesting();

    // The delegate lives as long as the application.
    void setDelegate(std::shared_ptr<ApplicationDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<ApplicationDelegate>& delegate() const { return delegate_; }
    State state() const { return state_; }
    std::shared_ptr<Window> keyWindow() const;

    // --- Driven by the shell ---
    bool launch(const Dict& options = nullptr);  // didFinishLaunching, then didBecomeActive
    void resignActive();
    void enterBackground();  // resigns first when active
    void enterForeground();  // willEnterForeground, then didBecomeActive
    void becomeActive();
    void terminate();
    void memoryWarning();
    bool openURL(const std::string& url, const std::string& source = {});
    void deliverDeviceToken(const Bytes& token);
    void deliverRemoteNotification(const Dict& userInfo);

    // Posted (no object) on the default notification centre when the application is about to
    // become inactive, after the delegate's willResignActive.
    static constexpr const char* kWillResignActiveNotification =
        "UIApplicationWillResignActiveNotification";

    // --- Called by the app ---
    // The idle timer lets the device sleep; a screen that must stay awake disables it.
    bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
    void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
    int applicationIconBadgeNumber() const { return badge_; }
    void setApplicationIconBadgeNumber(int n) { badge_ = n; }
    StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
    void setStatusBarStyle(StatusBarStyle s) { statusBarStyle_ = s; }
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool h) { statusBarHidden_ = h; }
    bool isNetworkActivityIndicatorVisible() const { return networkIndicator_; }
    void setNetworkActivityIndicatorVisible(bool v) { networkIndicator_ = v; }
    // Registration asks the push kit; the shell or a test answers with deliverDeviceToken().
    void registerForRemoteNotifications() { registeredForRemote_ = true; }
    bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }
    // Opening an outside address (a web page, another app): recorded, not followed.
    bool openExternalURL(const std::string& url);
    const std::vector<std::string>& openedExternalURLs() const { return openedExternal_; }

  private:
    std::shared_ptr<ApplicationDelegate> delegate_;
    State state_ = State::NotRunning;
    int badge_ = 0;
    StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
    bool statusBarHidden_ = false;
    bool networkIndicator_ = false;
    bool registeredForRemote_ = false;
    bool idleTimerDisabled_ = false;
    std::vector<std::string> openedExternal_;
};

}  // namespace platform
