// Shared set-up of the chat screen's tests: a UI test scope on a virtual clock, a scratch
// data folder, the service stand-in in-process on 127.0.0.1 with the main link connected
// and identified as user 100001, headless audio, and helpers to open a chat, let a list
// load, read what the stand-in received, and hand over, hold back or push group-management
// packets.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/LinkBodies.h"
#include "core/net/RequestManage.h"
#include "core/store/wines_model.h"
#include "core/ui/Pages.h"
#include "core/voice/RecordAndPlayViewController.h"
#include "messages/ManageGroupPackage.h"
#include "messages/TalkViewController.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "service/Service.h"

class ChatTest : public ::testing::Test {
  protected:
    static constexpr const char* kOwn = "100001";
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;
    std::shared_ptr<platform::NavigationController> nav;

    void SetUp() override {
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavManual, "", 1.0, true});
        wines_model::resetForTesting();
        ASSERT_TRUE(svc.start().ok());
        RequestManage::setEndpointURL(svc.endpoint());
        auto& d = defaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
        d.setObject(platform::Value(kOwn), "UserId");
        d.setObject(platform::Value("稳健投资者"), "NickName");
        d.setObject(platform::Value("http://127.0.0.1:1/me.png"), "UserHeadImage");
        CommonObject::sharedInstance()->initTcp();
        // The stand-in takes the identity before it records the packet that carried it: only
        // once the packet is recorded too does the clear below leave nothing of the start-up.
        ASSERT_TRUE(loop().runUntil([this] {
            auto open = svc.recorder().openConnections(service::Link::kMain);
            if (open.empty() || open[0].identity != kOwn) return false;
            for (const auto& p : svc.recorder().packets(service::Link::kMain))
                if (p.packet.type == 10001) return true;
            return false;
        }));
        svc.recorder().clear();
        nav = std::make_shared<platform::NavigationController>(
            std::make_shared<platform::ViewController>());
        scope.show(nav);
    }
    void TearDown() override {
        CommonObject::groupManageHandler = nullptr;
        auto voice = RecordAndPlayViewController::sharedInstance();
        voice->playerStop();
        voice->setRecordView(nullptr);
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
        svc.stop();
        Pages::resetForTesting();
        wines_model::resetForTesting();
        platform::AudioInput::setDefaultConfig({});
        platform::AudioOutputQueue::setDefaultConfig({});
    }

    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UiDriver& ui() { return scope.ui(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
    std::shared_ptr<wines_model> store() { return wines_model::shareObject(); }

    // Pushes a chat as the analyst page does (private, room id as given).
    std::shared_ptr<TalkViewController> open(const std::string& peer, const std::string& room,
                                             bool group = false) {
        auto chat = std::make_shared<TalkViewController>();
        chat->setTalkAnaId(peer);
        chat->setAnaHeadNickName("分析师" + peer);
        chat->setAnaHeadImage("http://127.0.0.1:1/" + peer + ".png");
        chat->setRoomId(room);
        chat->setIsGroup(group);
        if (group)
            chat->setGroupDict(platform::Dictionary::make({{"Id", peer}, {"GroupName", "群"}}));
        chat->setHidesBottomBarWhenPushed(true);
        nav->pushViewController(chat, false);
        ui().advance(0.5);
        return chat;
    }
    // Turns the loop until the stand-in has answered every request.
    void settle() {
        ASSERT_TRUE(loop().runUntil([] { return RequestManage::requestsInFlight() == 0; }));
        loop().runUntilIdle();
        ui().advance(0.5);
    }
    // Lets a pushed page's list load: it asks after its first layout and the refresh header's
    // animation.
    void loadList() {
        for (int i = 0; i < 2; ++i) {
            scope.window().layoutIfNeeded();
            ui().advance(1);
            settle();
        }
    }

    // The main link hands group-management packets to this subsystem, as the composition root
    // wires it (until the test ends).
    static void handGroupPackets() {
        CommonObject::groupManageHandler = [](std::span<const uint8_t> body) {
            ManageGroupPackage::groupInfoResult(body);
        };
    }
    // The stand-in takes group-management packets and answers none: the test pushes the
    // answers. Called before this fixture's SetUp.
    void holdGroupAnswers() {
        svc.handlers().addPacket(service::Link::kMain, ManageGroupPackage::kPacketType,
                                 [](const service::LinkCall&, service::Service&) {});
    }
    // The stand-in's answer, late, to the creation of a group by user 100001: group 7301 made.
    static constexpr const char* kLateCreateAnswer =
        R"({"Type":1,"GroupId":7301,"GroupName":"迟到的群","GroupImage":"","FromId":100001,)"
        R"("Nick":"稳健投资者","Info":"1","Time":1700000000})";
    // The group-management packet `body` pushed to this user over the main link.
    void pushGroupPacket(const std::string& body) {
        ASSERT_EQ(svc.pushToIdentity(service::Link::kMain, kOwn,
                                     {.type = ManageGroupPackage::kPacketType, .body = body}),
                  1u);
    }
    // Turns the loop until the stand-in has `count` packets of `type` from us. Virtual time moves
    // on in small steps meanwhile: a typed message waits until the peer's host acknowledged the
    // one before, which the link asks after on a quiet timer, and the host may acknowledge only
    // after the link last asked (a busy machine). Short of `count`, the test fails and the
    // bodies missing are empty.
    std::vector<std::string> waitForBodies(int type, size_t count) {
        std::vector<std::string> out;
        auto enough = [&] {
            out.clear();
            for (const auto& p : svc.recorder().packets(service::Link::kMain))
                if (p.packet.type == type) out.push_back(p.packet.body);
            return out.size() >= count;
        };
        for (int step = 0; step < 3000 && !enough(); ++step) {
            if (loop().runUntil(enough, std::chrono::milliseconds(10))) break;
            ui().advance(0.005);
        }
        if (out.size() < count) {
            ADD_FAILURE() << out.size() << " packets of type " << type << " came, not " << count;
            out.resize(count);
        }
        return out;
    }
    std::vector<int> sentTypes() {
        std::vector<int> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type > 0 && p.packet.type != kFlush) out.push_back(p.packet.type);
        return out;
    }
    // The bodies of `type` received so far, once everything written before has arrived (a
    // packet of our own goes last and is waited for).
    static constexpr int kFlush = 9999;
    std::vector<std::string> bodiesNow(int type) {
        CommonObject::sharedInstance()->postData(Utils::packageWithBody({}, kFlush, 1));
        flushes_ += 1;
        waitForBodies(kFlush, flushes_);
        std::vector<std::string> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == type) out.push_back(p.packet.body);
        return out;
    }
    size_t flushes_ = 0;
    size_t countOf(const std::string& code) {
        size_t n = 0;
        for (const auto& r : svc.recorder().requests()) n += r.code == code;
        return n;
    }
    // The message JSON of a sent 10013/10041 body.
    static platform::Value messageOf(const std::string& body) {
        const platform::Bytes bytes(body.begin(), body.end());
        const size_t first = size_t(uint16_t(Utils::byteToShort(bytes, 0)));
        const size_t second = size_t(uint16_t(Utils::byteToShort(bytes, 2 + first)));
        auto text = Utils::byteToLongString(bytes, 4 + first + second);
        if (!text) return {};
        auto v = platform::Json::parse(*text);
        return v ? v.value() : platform::Value();
    }
    PrivateData storedRow(const std::string& room, const std::string& peer, const char* issend,
                          const std::string& content) {
        PrivateData r;
        r.userid = peer;
        r.issend = issend;
        r.isvoice = "1";
        r.content = content;
        r.createTime = "1700000000000";
        r.roomId = room;
        return r;
    }
};
