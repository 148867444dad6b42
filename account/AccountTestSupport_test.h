// Shared set-up of the account pages' tests: a UI test scope on a virtual clock, a scratch
// data folder, the service stand-in in-process on 127.0.0.1, and a host page inside a
// navigation controller from which the pages are presented or pushed, as the me tab does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/TcpObject.h"
#include "core/ui/LoginPage.h"
#include "core/ui/Pages.h"
#include "core/ui/XXNavigationController.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/testing/CapturedList.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "service/Service.h"

// Counts the login page's calls.
class TestLoginDelegate : public LoginPageDelegate {
  public:
    void intoPlayNow() override { ++calls; }
    int calls = 0;
};

class AccountTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;
    std::shared_ptr<platform::ViewController> host = std::make_shared<platform::ViewController>();
    std::shared_ptr<XXNavigationController> nav;

    void SetUp() override {
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
        nav = std::make_shared<XXNavigationController>(host);
        scope.show(nav);
    }
    void TearDown() override {
        CommonObject::resetForTesting();
        TcpObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
        Pages::resetForTesting();
    }
    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UiDriver& ui() { return scope.ui(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    platform::CredentialStore& credentials() { return platform::CredentialStore::shared(); }

    // Presents a page inside its own navigation controller, as the openers of the login
    // page do.
    void present(const std::shared_ptr<platform::ViewController>& page) {
        host->presentViewController(std::make_shared<XXNavigationController>(page), true);
        ui().advance(0.6);
    }
    void push(const std::shared_ptr<platform::ViewController>& page) {
        nav->pushViewController(page, true);
        ui().advance(0.6);
    }
    // Turns the loop until every request has its reply.
    void settleRequests(double seconds = 0.1) {
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
            loop().runUntilIdle();
            ui().advance(seconds);
            if (RequestManage::requestsInFlight() == 0) break;
        }
    }
    // Types into the field one character at a time, as a keyboard does.
    void typeKeys(platform::TextField& field, const std::string& text) {
        field.becomeFirstResponder();
        for (size_t i = 0; i < text.size();) {
            size_t n = 1;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0xF0)
                n = 4;
            else if (c >= 0xE0)
                n = 3;
            else if (c >= 0xC0)
                n = 2;
            ui().type(text.substr(i, n));
            i += n;
        }
    }
    // Pastes the text (one replacement).
    void paste(platform::TextField& field, const std::string& text) {
        field.becomeFirstResponder();
        ui().type(text);
    }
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
    // The texts the view drew itself when the window was painted now (window points).
    std::vector<platform::DrawOp> textsDrawnBy(const platform::View& owner) {
        platform::RecordingGraphicsContext g;
        ui().window().paint(g);
        std::vector<platform::DrawOp> out;
        for (const auto& op : g.texts())
            if (op.owner == &owner) out.push_back(op);
        return out;
    }
    void logInAs(const std::string& userId) {
        defaults().setObject(platform::Value(userId), "UserId");
        defaults().synchronize();
    }
};
