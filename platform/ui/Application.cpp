/*
 * Keeps the application's state and passes each event on to the delegate, if one is set. The
 * transitions are built on one another: enterBackground goes through resignActive, while launch
 * and enterForeground end in becomeActive. Guards on the state make repeated calls harmless to the
 * delegate, which hears of each change once.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
std::unique_ptr<Application>& slot() {
    static std::unique_ptr<Application> a;
    return a;
}
}  // namespace

Application& Application::shared() {
    if (!slot()) slot() = std::make_unique<Application>();
    return *slot();
}

// References taken earlier from shared() dangle after this; the next call to shared() makes a
// fresh object.
void Application::resetForTesting() {
    slot().reset();
}

std::shared_ptr<Window> Application::keyWindow() const {
    return Window::keyWindow();
}

bool Application::launch(const Dict& options) {
    state_ = State::Inactive;
    bool ok = true;
    if (delegate_) ok = delegate_->didFinishLaunching(*this, options);
    // Becomes active even when the delegate returned false; that answer only goes back to the
    // caller.
    becomeActive();
    return ok;
}

void Application::resignActive() {
    if (state_ != State::Active) return;
    // Set before the calls below, so the delegate and the observers already see Inactive.
    state_ = State::Inactive;
    if (delegate_) delegate_->willResignActive(*this);
    NotificationCenter::defaultCenter().postNotificationName(kWillResignActiveNotification);
}

void Application::enterBackground() {
    if (state_ == State::Background) return;
    // Does nothing when the application is inactive already, so no second resign is announced.
    resignActive();
    state_ = State::Background;
    if (delegate_) delegate_->didEnterBackground(*this);
    // The settings changed in this turn are written now, not at its end.
    UserDefaults::writePendingChangesOfStandardUserDefaults();
}

void Application::enterForeground() {
    if (state_ != State::Background) return;
    state_ = State::Inactive;
    if (delegate_) delegate_->willEnterForeground(*this);
    becomeActive();
}

void Application::becomeActive() {
    if (state_ == State::Active) return;
    state_ = State::Active;
    if (delegate_) delegate_->didBecomeActive(*this);
}

void Application::terminate() {
    if (delegate_) delegate_->willTerminate(*this);
    // Written after willTerminate, so settings the delegate changes there are saved too.
    UserDefaults::writePendingChangesOfStandardUserDefaults();
    state_ = State::NotRunning;
}

void Application::memoryWarning() {
    if (delegate_) delegate_->didReceiveMemoryWarning(*this);
}

bool Application::openURL(const std::string& url, const std::string& source) {
    return delegate_ && delegate_->openURL(*this, url, source);
}

void Application::deliverDeviceToken(const Bytes& token) {
    if (delegate_) delegate_->didRegisterForRemoteNotifications(*this, token);
}

void Application::deliverRemoteNotification(const Dict& userInfo) {
    if (delegate_) delegate_->didReceiveRemoteNotification(*this, userInfo);
}

bool Application::openExternalURL(const std::string& url) {
    openedExternal_.push_back(url);
    return true;
}

}  // namespace platform
