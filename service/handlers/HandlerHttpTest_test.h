// A running stand-in and its request endpoint over HTTP, with each reply read as a value
// (a null value when there is no reply or it is not JSON).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "platform/foundation/Json.h"
#include "service/Service.h"

class HandlerHttpTest : public ::testing::Test {
  protected:
    service::Service svc;
    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }
    void TearDown() override { svc.stop(); }
    platform::Value ask(const std::string& code, const std::string& json) {
        httplib::Client client("127.0.0.1", svc.ports().http);
        auto res = client.Post("/req.aspx", httplib::Params{{"CMDId", code}, {"JSon", json}});
        if (!res) return {};
        auto v = platform::Json::parse(res->body);
        return v ? v.value() : platform::Value();
    }
};
