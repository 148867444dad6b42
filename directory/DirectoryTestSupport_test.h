// Shared set-up of the directory's screen tests: a UI test scope on a virtual clock, a
// scratch data folder, and the service stand-in started in-process on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/Reachability.h"
#include "platform/testing/UiTestScope.h"
#include "service/Service.h"

class DirectoryTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override {
        platform::Reachability::setForcedForTesting(true);
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
        platform::Reachability::setForcedForTesting(std::nullopt);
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
    std::vector<platform::Value> sent(const std::string& code) {
        std::vector<platform::Value> out;
        for (const auto& r : svc.recorder().requests()) {
            if (r.code != code) continue;
            auto v = platform::Json::parse(r.json);
            out.push_back(v ? v.value() : platform::Value());
        }
        return out;
    }
    size_t countOf(const std::string& code) { return sent(code).size(); }
};
