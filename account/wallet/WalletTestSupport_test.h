// Shared set-up of the money pages' tests: the account pages' fixture with the user 100001
// (balances 100 / 80.5 / 19.5 and two owned props in the stand-in) logged in, and an
// application delegate that records the recharges started through it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "account/AccountTestSupport_test.h"
#include "core/ui/AppShell.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class RecordingShell : public platform::ApplicationDelegate, public AppShell {
  public:
    void checkVision(int) override {}
    void showTabFrame() override {}
    void sendPayRequest(int32_t payType, const std::string& amount) override {
        recharges.emplace_back(payType, amount);
    }
    std::vector<std::pair<int32_t, std::string>> recharges;
};

class WalletTest : public AccountTest {
  protected:
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    void SetUp() override {
        AccountTest::SetUp();
        platform::Application::shared().setDelegate(shell);
        logInAs("100001");
    }
    void TearDown() override {
        platform::Application::resetForTesting();
        AccountTest::TearDown();
    }
    // The button with the title (bar titles and labels share texts with buttons).
    std::shared_ptr<platform::Button> button(const std::string& title) {
        auto all = ui().findAll([&](platform::View& v) {
            auto* b = dynamic_cast<platform::Button*>(&v);
            return b && b->currentTitle() == title && !v.isHidden();
        });
        return all.empty() ? nullptr : std::dynamic_pointer_cast<platform::Button>(all.back());
    }
    bool tapButton(const std::string& title) {
        auto b = button(title);
        return b && ui().tap(b);
    }
    // A props list of n owned props for a canned reply.
    static std::string ownedPropsReply(int n, int code = 1) {
        std::string list;
        for (int i = 0; i < n; ++i) {
            if (i) list += ",";
            list += "{\"id\":" + std::to_string(i + 1) + ",\"name\":\"P" + std::to_string(i) +
                    "\",\"thumb\":\"\",\"count\":" + std::to_string(i + 1) + "}";
        }
        return "{\"Code\":" + std::to_string(code) + ",\"Data\":[" + list + "]}";
    }
};
