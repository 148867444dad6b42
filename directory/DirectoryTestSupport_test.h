// Shared set-up of the directory's screen tests: a UI test scope on a virtual clock, a
// scratch data folder, the service stand-in started in-process on 127.0.0.1, and a page of
// the tests' own registered as the live-room screen that the lists open.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/ui/Pages.h"
#include "core/ui/RoomScreen.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/Reachability.h"
#include "platform/testing/CapturedList.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "service/Service.h"

// Stands for the live-room screen: keeps what the lists hand it; its "关闭" button
// dismisses it.
class TestRoomPage : public platform::ViewController, public RoomScreen {
  public:
    void viewDidLoad() override {
        platform::ViewController::viewDidLoad();
        auto close = std::make_shared<platform::Button>(platform::Rect{100, 120, 120, 40});
        close->setTitle("关闭");
        close->addAction(
            platform::ControlEventTouchUpInside,
            [this](platform::Control&) { dismissViewController(true); }, this);
        view()->addSubview(close);
    }
    void setRoomId(const std::string& roomId) override { roomId_ = roomId; }
    const std::string& roomId() const { return roomId_; }
    void setDicts(const platform::Dict& dicts) override { dicts_ = dicts; }
    const platform::Dict& dicts() const { return dicts_; }

  private:
    std::string roomId_;
    platform::Dict dicts_;
};

class DirectoryTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override {
        platform::Reachability::setForcedForTesting(true);
        Pages::registerPage("LookLineNewViewController",
                            [] { return std::make_shared<TestRoomPage>(); });
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
        platform::Reachability::setForcedForTesting(std::nullopt);
        Pages::resetForTesting();
    }
    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UiDriver& ui() { return scope.ui(); }

    // Turns the loop until every request has its reply, then lets `seconds` of virtual
    // time pass (the lists reload 0.5 s after a reply).
    void settleRequests(double seconds = 0.6) {
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
            loop().runUntilIdle();
            ui().advance(seconds);
            if (RequestManage::requestsInFlight() == 0) break;
        }
    }
    // The parameters of every request sent with `code`, in order.
    platform::CapturedList<platform::Value> sent(const std::string& code) {
        platform::CapturedList<platform::Value> out;
        for (const auto& r : svc.recorder().requests()) {
            if (r.code != code) continue;
            auto v = platform::Json::parse(r.json);
            out.push_back(v ? v.value() : platform::Value());
        }
        return out;
    }
    size_t countOf(const std::string& code) { return sent(code).size(); }
};
