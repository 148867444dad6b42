// Two clients, each a process of its own with its own data folder and headless screen, sit in
// one live room and chat through the stand-in: text, voice and a cropped picture each way.
// The parent runs the stand-in, starts this binary twice in the client role (the disabled
// test below), B only once A is in the room, and finally reads the room's kept history.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/ChildTest.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ImagePickerController.h"
#include "room/CropTestViewController.h"
#include "room/GroupTalkView.h"
#include "room/LookLineNewViewController.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

extern char** environ;

namespace {

std::string roomEnv(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- The client role ----

class RoomClient {
  public:
    explicit RoomClient(const std::string& me) {
        using platform::Value;
        platform::AudioInput::setDefaultConfig({platform::AudioSourceKind::Wav, ""});
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavManual, "", 1.0, true});
        RequestManage::setEndpointURL(roomEnv("FL_ROOMCHAT_ENDPOINT"));
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(Value(roomEnv("FL_ROOMCHAT_MAIN_PORT")), "TCP_KLINE_PORT");
        d.setObject(Value("127.0.0.1"), "TCP_AUDIO_HOST");
        d.setObject(Value(roomEnv("FL_ROOMCHAT_AUDIO_PORT")), "TCP_AUDIO_PORT");
        d.setObject(Value(me), "UserId");
        d.setObject(Value("用户" + me), "NickName");
        AudioLiveManager::initAudioLive();
        // Registered before the room is presented, so that the first history cannot slip by
        // uncounted.
        platform::NotificationCenter::defaultCenter().addObserver(
            owner_, "GROUNTALK_HISTORY", [this](const platform::Notification&) { ++histories_; });
        root_ = std::make_shared<platform::ViewController>();
        scope_.show(root_);
        room = std::make_shared<LookLineNewViewController>();
        // The same room number is given as LiveSoundRoomId below, and the parent reads the kept
        // history of 50001 at the end.
        room->setRoomId("50001");
        room->setDicts(platform::Dictionary::make({{"LiveId", Value(30001)},
                                                   {"LiveSoundRoomId", Value("50001")},
                                                   {"AnalystId", Value(2001)},
                                                   {"mode", Value(0)}}));
        root_->presentViewController(room, false);
        ui().runUntilIdle();
    }
    ~RoomClient() {
        // The observer's callback captures this, so it is taken off before anything else is torn
        // down.
        platform::NotificationCenter::defaultCenter().removeObserver(owner_);
        RecordAndPlayViewController::sharedInstance()->playerStop();
        if (room) room->deleteVoice();
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
    }

    platform::UiDriver& ui() { return scope_.ui(); }
    GroupTalkView& panel() { return *room->chat().table(); }
    // Tests the condition first and then moves the UI on by 0.1 s for each failed try, so a
    // condition that already holds costs no UI time. The result must be checked: false means the
    // loop gave up.
    bool waitFor(const std::function<bool()>& done) {
        return scope_.loop().loop().runUntil([&] {
            if (done()) return true;
            ui().advance(0.1);
            return false;
        });
    }
    // Entered: the history has come.
    bool entered() {
        return waitFor([&] { return histories_ > 0; });
    }
    // Waits for someone else's record of that pattern (and, for text, that message).
    bool waitForReceived(int pattern, const std::string& text = "") {
        return waitFor([&] {
            // Scans all the records each time, so a message that came before the wait began is
            // found too. Text is compared because B sends two texts, and the first would otherwise
            // satisfy the wait for the second; voice and pictures count only once their data or
            // address is there.
            for (const auto& r : panel().groupTalkArray)
                if (r->status == "1" && r->pattern == pattern &&
                    (pattern != 1 || r->chatMsg == text) && (pattern != 3 || !r->imgUrl.empty()) &&
                    (pattern != 2 || !r->voiceData.empty()))
                    return true;
            return false;
        });
    }
    // Does nothing when the panel is already open, since another tap on the button could close it.
    // An ASSERT that fails in these helpers leaves only the helper; the calling test goes on with
    // the failure recorded.
    void openChat() {
        if (!room->isChatPanelOpen()) {
            ASSERT_TRUE(ui().tap(room->leftBar().chatButton()));
        }
    }
    void sendText(const std::string& text) {
        openChat();
        ASSERT_TRUE(ui().tap(panel().messageTextField));
        ASSERT_TRUE(ui().type(text));
        ASSERT_TRUE(ui().tap(panel().sendButton));
    }
    void sendVoice() {
        openChat();
        ASSERT_TRUE(ui().tap(panel().actionBtn));
        ui().press(platform::UiDriver::centerOf(*panel().recordBtn));
        // The time has to pass between press and release, so that the button is held for 1.5 s and
        // there is something to record.
        ui().advance(1.5);
        ui().release();
        ui().runUntilIdle();
        // The second tap undoes the first, leaving the panel in the text mode that sendText relies
        // on.
        ASSERT_TRUE(ui().tap(panel().actionBtn));
    }
    void sendPicture(const platform::Color& colour) {
        openChat();
        // The library is replaced before the picker opens and holds a single picture, the one
        // tapped below by its label.
        platform::ImagePickerController::setLibrary(
            {platform::Image::withColor(colour, {320, 240})});
        ASSERT_TRUE(ui().tap(panel().pictureBtn));
        ui().settle();
        ASSERT_TRUE(panel().picker);
        ASSERT_TRUE(ui().tap(ui().findAccessibility("相册1")));
        ui().settle();
        auto crop =
            std::dynamic_pointer_cast<CropTestViewController>(panel().picker->topViewController());
        ASSERT_TRUE(crop);
        crop->imageCropper->setCropRect({0, 0, 200, 120});
        ASSERT_TRUE(ui().tap("发送"));
        // Looking only at the last row works because the other client is waiting for this very
        // picture and sends nothing meanwhile. The row may appear before its address does, hence
        // both conditions.
        ASSERT_TRUE(waitFor([&] {
            const auto& rows = panel().groupTalkArray;
            return !rows.empty() && rows.back()->pattern == 3 && !rows.back()->imgUrl.empty();
        }));
    }
    // Everything sent has been taken by the stand-in: it answers a new enter with the
    // history after it.
    bool flush() {
        // The count is taken before the new enter, so even a quick answer is seen. entered() has
        // already brought it to at least 1, so a test for more than 0 would pass at once.
        const int before = histories_;
        room->intoPlayNow();
        return waitFor([&] { return histories_ > before; });
    }

    std::shared_ptr<LookLineNewViewController> room;

  private:
    platform::UiTestScope scope_;
    std::shared_ptr<platform::ViewController> root_;
    // Serves only as the observer's identity for adding and removing; its value is not used.
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
    int histories_ = 0;
};

// The DISABLED_ prefix keeps it out of ordinary runs. Started without the parent's environment it
// fails at the role check, as the role is then empty.
TEST(TwoClientsRoomChat, DISABLED_Client) {
    const std::string role = roomEnv("FL_ROOMCHAT_ROLE");
    ASSERT_TRUE(role == "A" || role == "B");
    // The folder and the fresh defaults come before the RoomClient, whose constructor writes its
    // settings into those defaults.
    platform::Paths::setDataDir(roomEnv("FL_ROOMCHAT_DIR"));
    platform::UserDefaults::resetStandardUserDefaults();
    const bool a = role == "A";
    RoomClient client(a ? "100001" : "100002");
    ASSERT_TRUE(client.entered());
    // The two branches are one conversation in lockstep: each side sends only after receiving the
    // other's previous message, which fixes the order the parent checks. A changed step on one
    // side needs its counterpart on the other, or both wait in vain.
    if (a) {
        ASSERT_TRUE(client.waitForReceived(1, "你好，A"));
        client.sendText("你好，B");
        ASSERT_TRUE(client.waitForReceived(2));
        client.sendPicture(platform::Color::rgb(200, 40, 40));
        ASSERT_TRUE(client.waitForReceived(3));
        client.sendVoice();
        ASSERT_TRUE(client.waitForReceived(1, "再见"));
    } else {
        client.sendText("你好，A");
        ASSERT_TRUE(client.waitForReceived(1, "你好，B"));
        client.sendVoice();
        ASSERT_TRUE(client.waitForReceived(3));
        client.sendPicture(platform::Color::rgb(40, 40, 200));
        ASSERT_TRUE(client.waitForReceived(2));
        client.sendText("再见");
        // No reply follows the last text, so B makes sure it was taken before the process ends. A
        // needs no such step: B's farewell already shows that A's voice arrived.
        ASSERT_TRUE(client.flush());
    }
}

// ---- The parent ----

pid_t startRoomClient(const std::string& role, const std::string& dir,
                      const service::Service& svc) {
    // The filter must match the suite and test name of the client role, and the variable names
    // those read through roomEnv.
    return platform::startChildTest("TwoClientsRoomChat.DISABLED_Client",
                                    {"FL_ROOMCHAT_ROLE=" + role, "FL_ROOMCHAT_DIR=" + dir,
                                     "FL_ROOMCHAT_ENDPOINT=" + svc.endpoint(),
                                     "FL_ROOMCHAT_MAIN_PORT=" + std::to_string(svc.ports().main),
                                     "FL_ROOMCHAT_AUDIO_PORT=" + std::to_string(svc.ports().audio)},
                                    dir);
}

int waitRoomClient(pid_t pid, const std::string& dir) {
    return platform::waitChildTest(pid, dir);
}

TEST(TwoClientsRoomChat, TextVoiceAndPictureEachWay) {
    platform::TestDataDir dirA;
    platform::TestDataDir dirB;
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    const pid_t pa = startRoomClient("A", dirA.path(), svc);
    // B comes once A is a member: room chat reaches only those in the room.
    // A's first room packet is its enter command, recorded after the stand-in took it.
    const bool aInRoom =
        svc.recorder().waitForPacketType(service::Link::kMain, 10005, std::chrono::seconds(60));
    // Only an EXPECT, so that B is still started and both children are waited for; leaving here
    // would abandon A.
    EXPECT_TRUE(aInRoom);
    const pid_t pb = startRoomClient("B", dirB.path(), svc);
    EXPECT_EQ(waitRoomClient(pa, dirA.path()), 0);
    EXPECT_EQ(waitRoomClient(pb, dirB.path()), 0);
    svc.stop();

    // The room's kept history holds the six messages, newest first, with the seed after.
    std::vector<std::pair<long long, long long>> kept;  // sender, pattern
    service::JsonDoc history;
    ASSERT_TRUE(service::parseJson(service::roomChatHistory(svc.state(), 50001), history));
    const service::Json& records = service::member(history, "chart_records");
    ASSERT_TRUE(records.IsArray());
    for (const auto& r : records.GetArray()) {
        // Records without a pattern are skipped, so positions in kept count only those that have
        // one.
        if (!r.HasMember("pattern")) continue;
        kept.emplace_back(service::intOf(service::member(r, "accountFrom")),
                          service::intOf(service::member(r, "pattern")));
    }
    // Must be fatal: with fewer than six entries, begin() + 6 below would run past the end.
    ASSERT_GE(kept.size(), 6u);
    // Read from the end of the talk backwards: B's farewell, A's voice, B's picture, A's picture,
    // B's voice, A's greeting. B's opening greeting is older than these six and is not compared.
    EXPECT_EQ(std::vector(kept.begin(), kept.begin() + 6),
              (std::vector<std::pair<long long, long long>>{
                  {100002, 1}, {100001, 2}, {100002, 3}, {100001, 3}, {100002, 2}, {100001, 1}}));
}

}  // namespace
