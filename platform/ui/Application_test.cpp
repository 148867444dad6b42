/*
 * Checks the order of delegate calls through the application's transitions, and that repeated
 * calls add nothing. The application object is shared by the process, so each test resets it at
 * its start and its end.
 */
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/testing/UiTestScope.h"

using namespace platform;

TEST(Application, DrivesTheDelegateThroughItsStates) {
    UiTestScope t;
    Application::resetForTesting();
    // Writes each callback as a word into one log, so that a single comparison checks both the
    // order and the absence of extra calls.
    struct D : ApplicationDelegate {
        std::vector<std::string> log;
        bool didFinishLaunching(Application&, const Dict&) override {
            log.push_back("launch");
            return true;
        }
        void willResignActive(Application&) override { log.push_back("resign"); }
        void didEnterBackground(Application&) override { log.push_back("background"); }
        void willEnterForeground(Application&) override { log.push_back("foreground"); }
        void didBecomeActive(Application&) override { log.push_back("active"); }
        bool openURL(Application&, const std::string& url, const std::string&) override {
            log.push_back("open " + url);
            return true;
        }
        void didReceiveRemoteNotification(Application&, const Dict& info) override {
            log.push_back("push " + info->stringForKey("type"));
        }
    };
    auto d = std::make_shared<D>();
    auto& app = Application::shared();
    app.setDelegate(d);
    EXPECT_TRUE(app.launch());
    EXPECT_EQ(app.state(), Application::State::Active);
    app.enterBackground();
    app.enterBackground();  // already there: nothing
    EXPECT_EQ(app.state(), Application::State::Background);
    app.enterForeground();
    EXPECT_TRUE(app.openURL("wx123://pay"));
    auto info = Dictionary::make();
    // The delegate reads this back by key and logs it as "push 1".
    info->setObject(Value("1"), "type");
    app.deliverRemoteNotification(info);
    // The one enterBackground that takes effect gives both "resign" and "background", and
    // enterForeground gives "foreground" and then the second "active". The repeated
    // enterBackground leaves no entry.
    EXPECT_EQ(d->log,
              (std::vector<std::string>{"launch", "active", "resign", "background", "foreground",
                                        "active", "open wx123://pay", "push 1"}));
    app.setApplicationIconBadgeNumber(3);
    EXPECT_EQ(app.applicationIconBadgeNumber(), 3);
    Application::resetForTesting();
}

TEST(Application, AnnouncesResignActiveOnceAndKeepsTheIdleTimerSwitch) {
    UiTestScope t;
    Application::resetForTesting();
    Application& app = Application::shared();
    int resigned = 0;
    // Counts the posted notification rather than the delegate's call; no delegate is set here, and
    // the posting does not depend on one.
    auto id = NotificationCenter::defaultCenter().addObserver(
        Application::kWillResignActiveNotification, [&](const Notification&) { ++resigned; });
    app.launch();
    app.resignActive();
    app.resignActive();     // inactive already: nothing more
    app.enterBackground();  // resigned already
    EXPECT_EQ(resigned, 1);
    app.enterForeground();
    app.enterBackground();  // active again: resigns first
    EXPECT_EQ(resigned, 2);
    // The observer holds a reference to the local counter, so it must be removed before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(id);
    EXPECT_FALSE(app.isIdleTimerDisabled());
    app.setIdleTimerDisabled(true);
    EXPECT_TRUE(app.isIdleTimerDisabled());
    Application::resetForTesting();
}
