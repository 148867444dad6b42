// Shared set-up of the quote screens' tests: a UI test scope on a virtual clock, a scratch
// data folder, the service stand-in on 127.0.0.1 with the main link connected, and helpers
// that wait for the stand-in's replies and read what it was sent.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/ui/XXNavigationController.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Window.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

class QuotesTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override {
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
        auto& d = defaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
        d.setObject(platform::Value("900001"), "TempUserId");
        // The chooser's first-visit showing is tested on its own.
        d.setInteger(1, "isFirstComeInQuote");
        CommonObject::sharedInstance()->initTcp();
        ASSERT_TRUE(loop().runUntil([] { return CommonObject::connected(); }));
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
    }
    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UiDriver& ui() { return scope.ui(); }
    static platform::UserDefaults& defaults() {
        return platform::UserDefaults::standardUserDefaults();
    }

    // The packets of a type the stand-in got on the main link, in order.
    std::vector<std::string> bodies(int type) {
        std::vector<std::string> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == type) out.push_back(p.packet.body);
        return out;
    }
    // The request text of a 10035 body (after its 32-bit type and 16-bit length).
    static std::string requestText(const std::string& body) {
        return body.size() < 6 ? std::string() : body.substr(6);
    }
    static int requestType(const std::string& body) {
        return body.size() < 4 ? -1
                               : (uint8_t(body[0]) << 24 | uint8_t(body[1]) << 16 |
                                  uint8_t(body[2]) << 8 | uint8_t(body[3]));
    }
    std::vector<std::string> requestTexts() {
        std::vector<std::string> out;
        for (const auto& b : bodies(10035)) out.push_back(requestText(b));
        return out;
    }
    size_t countOf(const std::string& code) {
        size_t n = 0;
        for (const auto& r : svc.recorder().requests()) n += r.code == code;
        return n;
    }
    // Lets the HTTP replies through, then `seconds` of virtual time, four times over.
    void settle(double seconds = 0.6) {
        for (int i = 0; i < 4; ++i) {
            scope.window().layoutIfNeeded();
            ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
            loop().runUntilIdle();
            ui().advance(seconds);
        }
        // A list that came on the link meanwhile has its rows laid out before the test looks.
        scope.window().layoutIfNeeded();
    }
    // Waits until the stand-in got `n` packets of a type.
    void waitPackets(int type, size_t n) {
        ASSERT_TRUE(loop().runUntil([&] { return bodies(type).size() >= n; }))
            << "packets of " << type;
    }
    // Runs the loop until a notification with that name was posted `n` more times.
    void waitNotifications(const std::string& name, int n, const std::function<void()>& cause) {
        int seen = 0;
        auto id = platform::NotificationCenter::defaultCenter().addObserver(
            name, [&](const platform::Notification&) { ++seen; });
        cause();
        EXPECT_TRUE(loop().runUntil([&] { return seen >= n; })) << name;
        platform::NotificationCenter::defaultCenter().removeObserver(id);
        loop().runUntilIdle();
    }
};
