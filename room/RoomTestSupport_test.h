// Shared set-up of the live room's screen tests: a UI test scope on a virtual clock, a scratch
// data folder holding a guest identity and the link addresses of the service stand-in, which
// runs in-process on 127.0.0.1, and helpers to present the room over a plain root page and to
// read the room packets the stand-in received.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/ui/Pages.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "room/LookLineNewViewController.h"
#include "room/TopAndBottomView.h"
#include "service/Service.h"

class RoomTest : public ::testing::Test {
  protected:
    platform::UiTestScope scope;
    platform::TestDataDir dataDir;
    service::Service svc;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<LookLineNewViewController> room;
    platform::AudioOutputConfig savedAudio;

    void SetUp() override {
        savedAudio = platform::AudioOutputQueue::defaultConfig();
        platform::AudioOutputConfig audio;
        audio.kind = platform::AudioSinkKind::WavUnpaced;
        audio.capture = true;
        platform::AudioOutputQueue::setDefaultConfig(audio);
        platform::resetAudioOutputTotals();
        ASSERT_TRUE(svc.start().ok());
        auto& d = defaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(std::to_string(svc.ports().main)), "TCP_KLINE_PORT");
        d.setObject(platform::Value("127.0.0.1"), "TCP_AUDIO_HOST");
        d.setObject(platform::Value(std::to_string(svc.ports().audio)), "TCP_AUDIO_PORT");
        d.setObject(platform::Value("900001"), "TempUserId");
        d.setObject(platform::Value("游客900001"), "TempUserName");
        AudioLiveManager::initAudioLive();
        LookLineNewViewController::setVideoBaseURL(
            "http://127.0.0.1:" + std::to_string(svc.ports().http) + "/live/");
        root = std::make_shared<platform::ViewController>();
        scope.show(root);
    }
    void TearDown() override {
        if (room && room->stage().liveAudio()) room->deleteVoice();
        platform::MediaPlayer::sharedInstance()->unSetupPlayer();
        LookLineNewViewController::setVideoBaseURL("");
        platform::MediaPlayer::setRealTimeForTesting(true);
        platform::MediaPlayer::setCaptureAudioForTesting(false);
        platform::Application::resetForTesting();
        room.reset();
        root.reset();
        CommonObject::resetForTesting();
        svc.stop();
        Pages::resetForTesting();
        platform::AudioOutputQueue::setDefaultConfig(savedAudio);
        platform::Application::shared().setIdleTimerDisabled(false);
    }

    platform::RunLoop& loop() { return scope.loop().loop(); }
    platform::UiDriver& ui() { return scope.ui(); }
    platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }

    // A room row as the room lists hand it over.
    static platform::Dict row(int mode, int stareIsOpen = 0, const std::string& items = "") {
        return platform::Dictionary::make({{"LiveId", platform::Value(30001)},
                                           {"id", platform::Value(2001)},
                                           {"LiveSoundRoomId", platform::Value("50001")},
                                           {"Title", platform::Value("黄金早盘直播")},
                                           {"AnalystId", platform::Value(2001)},
                                           {"AnalystNickName", platform::Value("金牛老李")},
                                           {"LineUserCount", platform::Value(356)},
                                           {"mode", platform::Value(mode)},
                                           {"StareIsOpen", platform::Value(stareIsOpen)},
                                           {"LiveItems", platform::Value(items)}});
    }

    // Presents a new room over the root page and waits for its enter command.
    void open(const platform::Dict& dicts, const std::string& roomId = "50001") {
        room = std::make_shared<LookLineNewViewController>();
        room->setRoomId(roomId);
        room->setDicts(dicts);
        root->presentViewController(room, false);
        loop().runUntilIdle();
        waitForCommand(1, 3, 1);
    }

    // The 10005 bodies the stand-in received, parsed.
    std::vector<platform::Dict> roomPackets() {
        std::vector<platform::Dict> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain))
            if (p.packet.type == 10005)
                out.push_back(platform::Json::parse(p.packet.body).value().asDict());
        return out;
    }
    std::vector<std::string> roomBodies(int kind, int command) {
        std::vector<std::string> out;
        for (const auto& p : svc.recorder().packets(service::Link::kMain)) {
            if (p.packet.type != 10005) continue;
            auto d = platform::Json::parse(p.packet.body).value().asDict();
            if (d->intForKey("SendKind") == kind && d->intForKey("SendCommand") == command)
                out.push_back(p.packet.body);
        }
        return out;
    }
    // How many HTTP requests of a code the stand-in received, and the parameters of the last.
    size_t sent(const std::string& code) {
        size_t n = 0;
        for (const auto& r : svc.recorder().requests()) n += r.code == code ? 1 : 0;
        return n;
    }
    platform::Dict paramsOf(const std::string& code) {
        platform::Dict out;
        for (const auto& r : svc.recorder().requests())
            if (r.code == code) out = platform::Json::parse(r.json).value().asDict();
        return out;
    }
    // Turns the loop until the stand-in holds `count` commands of that kind and number.
    void waitForCommand(int kind, int command, size_t count) {
        ASSERT_TRUE(loop().runUntil([&] { return roomBodies(kind, command).size() >= count; }))
            << "command " << kind << "/" << command;
    }
    // Posts a room push as the links do.
    void push(const std::string& name, int room = 50001) {
        platform::NotificationCenter::defaultCenter().postNotificationName(
            name,
            platform::Value(platform::Dictionary::make({{"SendKind", platform::Value(1)},
                                                        {"SendCommand", platform::Value(4)},
                                                        {"RoomNumber", platform::Value(room)}})));
    }
};

// A room test whose HTTP requests go to the stand-in.
class RoomRequestsTest : public RoomTest {
  protected:
    void SetUp() override {
        RoomTest::SetUp();
        RequestManage::setEndpointURL(svc.endpoint());
    }
    void TearDown() override {
        RequestManage::resetForTesting();
        RoomTest::TearDown();
    }
};
