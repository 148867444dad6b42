// Shared set-up of the application's screen tests: a fresh loop on a virtual clock, a data
// directory of its own, the local service stand-in on 127.0.0.1, and helpers to launch the
// application object and wait for requests. Test code only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/Analytics.h"
#include "platform/kits/ShareKit.h"
#include "platform/testing/UiDriver.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "service/Service.h"

class AppTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;
    std::shared_ptr<AppDelegate> app;

    void SetUp() override {
        platform::Application::resetForTesting();
        platform::Analytics::resetForTesting();
        platform::ShareKit::resetForTesting();
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
        app.reset();
        platform::Application::resetForTesting();
        platform::Screen::main().setSize({320, 568});
    }

    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // Launches the application object as the shell does.
    void launch() {
        app = std::make_shared<AppDelegate>();
        platform::Application::shared().setDelegate(app);
        platform::Application::shared().launch();
        settle();
    }
    // A driver of the application's key window.
    platform::UiDriver ui() { return platform::UiDriver(app ? app->window() : nullptr); }
    void settle() { platform::UiDriver(app ? app->window() : nullptr).advance(0.6); }

    // Runs the loop until the stand-in has answered everything asked of it.
    void waitForReplies() {
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        loop().runUntilIdle();
        settle();
    }
    size_t countOf(const std::string& code) {
        size_t n = 0;
        for (const auto& r : svc.recorder().requests()) n += r.code == code;
        return n;
    }
    // The parameters of the last request with the code.
    platform::Dict paramsOf(const std::string& code) {
        platform::Dict out;
        for (const auto& r : svc.recorder().requests())
            if (r.code == code) {
                auto v = platform::Json::parse(r.json);
                if (v) out = v.value().asDict();
            }
        return out;
    }
};
