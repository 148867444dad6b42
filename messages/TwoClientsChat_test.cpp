// Two clients, each a process of its own with its own data folder and headless screen,
// chat privately through the stand-in: text and voice both ways, each message stored in the
// sender's and the receiver's message database. The parent runs the stand-in and starts
// this test binary twice in the client role (the disabled test below), then reads both
// databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/store/wines_model.h"
#include "messages/IntoTalkCell.h"
#include "messages/TalkViewController.h"
#include "platform/audio/AudioInput.h"
#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/ChildTest.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/NavigationController.h"
#include "service/Service.h"

// Plays one scripted conversation from both ends and compares what each end stored. In a child
// process the disabled test builds a ChatClient, which takes its settings from environment
// variables and drives the chat page by taps. Each side waits for the other's rows before it
// answers, which fixes the order of the stored messages. The parent needs the service running
// before it starts the children, and reads the databases after both have exited. storedIn reduces
// each row to a Stored value, with markers in place of audio, so whole lists can be compared
// exactly.
extern char** environ;

namespace {

constexpr const char* kUserA = "100001";
constexpr const char* kUserB = "100002";

// An unset variable reads as an empty string, because a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- The client role ----

class ChatClient {
  public:
    ChatClient(const std::string& me, const std::string& peer) : me_(me) {
        platform::AudioInput::setDefaultConfig({platform::AudioSourceKind::Wav, ""});
        platform::AudioOutputQueue::setDefaultConfig(
            {platform::AudioSinkKind::WavManual, "", 1.0, true});
        RequestManage::setEndpointURL(env("FL_CHAT_ENDPOINT"));
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(env("FL_CHAT_MAIN_PORT")), "TCP_KLINE_PORT");
        d.setObject(platform::Value(me), "UserId");
        d.setObject(platform::Value("用户" + me), "NickName");
        auto link = CommonObject::sharedInstance();
        // Set before initTcp, so that the first answer is counted too. The callback captures this
        // and must not run once the client is gone.
        link->reslutDelegate = [this](const platform::Bytes&) { ++received_; };
        link->initTcp();
        nav_ = std::make_shared<platform::NavigationController>(
            std::make_shared<platform::ViewController>());
        scope_.show(nav_);
        chat = std::make_shared<TalkViewController>();
        chat->setTalkAnaId(peer);
        chat->setAnaHeadNickName("用户" + peer);
        chat->setRoomId("");
        nav_->pushViewController(chat, false);
        ui().advance(0.5);
    }
    // The body runs before the members are destroyed, so playback, connection and requests are
    // reset while the page and the screen still exist.
    ~ChatClient() {
        RecordAndPlayViewController::sharedInstance()->playerStop();
        CommonObject::resetForTesting();
        RequestManage::resetForTesting();
    }

    platform::UiDriver& ui() { return scope_.ui(); }
    bool waitFor(const std::function<bool()>& done) {
        // The condition is tested before the clock moves: if it already holds, no UI time passes.
        // Otherwise each poll advances the UI by 0.1, so pages and timers keep working during the
        // wait.
        return scope_.loop().loop().runUntil([&] {
            if (done()) return true;
            ui().advance(0.1);
            return false;
        });
    }
    // Waits until the room shows a received row with the content (or, for "", a voice).
    bool waitForReceived(const std::string& content) {
        // Scans the whole conversation, not just new rows, so an older match ends the wait at
        // once. The script therefore has each side receive a given text, or a voice, only once.
        return waitFor([&] {
            for (const auto& row : chat->talkArray) {
                if (row->issend.value_or("") != "1") continue;
                if (content.empty() ? row->isvoice.value_or("") == "2"
                                    : row->content.value_or("") == content)
                    return true;
            }
            return false;
        });
    }
    void sendText(const std::string& text) {
        // A failing ASSERT leaves only this helper. The test body carries on with its next step,
        // though the test still counts as failed.
        ASSERT_TRUE(ui().tap(chat->messageTextField));
        ASSERT_TRUE(ui().type(text));
        ASSERT_TRUE(ui().tap("发送"));
    }
    void sendVoice() {
        ASSERT_TRUE(ui().tap(chat->changeButton));
        ui().press(platform::UiDriver::centerOf(*chat->sendAudioButton));
        ui().advance(1.5);
        ui().release();
        ui().runUntilIdle();
        // The second tap undoes the first, so that sendText can use the text field again: B sends
        // a text after its voice.
        ASSERT_TRUE(ui().tap(chat->changeButton));
    }
    // Plays the newest received voice and checks that it plays.
    void playReceivedVoice() {
        // The index is signed so that the loop can end below zero. An empty conversation starts at
        // -1, skips the loop and reaches the failure at the end.
        for (int row = int(chat->talkArray.size()) - 1; row >= 0; --row) {
            const auto& data = *chat->talkArray[size_t(row)];
            if (data.issend.value_or("") != "1" || data.isvoice.value_or("") != "2") continue;
            // The bubble is looked up on screen by its tag, the base tag plus the row, so the row
            // is scrolled into view and the UI settles before the tap.
            chat->talkTableView->scrollToRowAtIndexPath(platform::IndexPath::forRow(row, 0),
                                                        platform::TableViewScrollPosition::Bottom,
                                                        false);
            ui().runUntilIdle();
            ASSERT_TRUE(ui().tap(ui().findTag(IntoTalkCell::kVoiceBubbleTag + row)));
            EXPECT_TRUE(RecordAndPlayViewController::sharedInstance()->isPlaying());
            // Stopped at once, since A records its own voice right after this.
            RecordAndPlayViewController::sharedInstance()->playerStop();
            return;
        }
        ADD_FAILURE() << "no received voice";
    }
    // Everything written so far has reached the stand-in: it answers an identify sent after.
    bool flush() {
        // Read before the identify goes out, so that its answer shows as an increase.
        const int before = received_;
        CommonObject::sharedInstance()->initTcp();
        return waitFor([&] { return received_ > before; });
    }

    std::shared_ptr<TalkViewController> chat;

  private:
    std::string me_;
    platform::UiTestScope scope_;
    std::shared_ptr<platform::NavigationController> nav_;
    int received_ = 0;
};

TEST(TwoClientsChat, DISABLED_Client) {
    const std::string role = env("FL_CHAT_ROLE");
    ASSERT_TRUE(role == "A" || role == "B");
    // The data folder is chosen before the defaults are reset and before the client opens
    // anything. The parent later looks for the database in this same folder.
    platform::Paths::setDataDir(env("FL_CHAT_DIR"));
    platform::UserDefaults::resetStandardUserDefaults();
    const bool a = role == "A";
    ChatClient client(a ? kUserA : kUserB, a ? kUserB : kUserA);
    // The page starts without a room id; nothing is sent until it has one.
    ASSERT_TRUE(client.waitFor([&] { return !client.chat->roomId.empty(); }));
    if (a) {
        client.sendText("你好，B");
        ASSERT_TRUE(client.waitForReceived("你好，A"));
        ASSERT_TRUE(client.waitForReceived(""));
        client.playReceivedVoice();
        client.sendVoice();
        ASSERT_TRUE(client.waitForReceived("收到"));
    } else {
        ASSERT_TRUE(client.waitForReceived("你好，B"));
        client.sendText("你好，A");
        client.sendVoice();
        ASSERT_TRUE(client.waitForReceived(""));
        client.playReceivedVoice();
        client.sendText("收到");
        // B's process ends right after its last text, so it first makes sure the text has gone
        // out. A needs no such step, as it ends on a receipt.
        ASSERT_TRUE(client.flush());
    }
}

// ---- The parent ----

pid_t startClient(const std::string& role, const std::string& dir, const service::Service& svc) {
    // The filter must match the disabled test's name, and the variable names must match those read
    // through env().
    return platform::startChildTest(
        "TwoClientsChat.DISABLED_Client",
        {"FL_CHAT_ROLE=" + role, "FL_CHAT_DIR=" + dir, "FL_CHAT_ENDPOINT=" + svc.endpoint(),
         "FL_CHAT_MAIN_PORT=" + std::to_string(svc.ports().main)},
        dir);
}

int waitClient(pid_t pid, const std::string& dir) {
    return platform::waitChildTest(pid, dir);
}

struct Stored {
    std::string issend;
    std::string isvoice;
    std::string content;
};

std::vector<Stored> storedIn(const std::string& dir, const std::string& me) {
    auto db = wines_model::createAtPath(dir + "/Documents/userMessage.sqlite");
    std::vector<Stored> out;
    for (const auto& r : db->getPrivateOnePerson("80001", me)) {
        Stored s{r->issend.value_or(""), r->isvoice.value_or(""), r->content.value_or("")};
        if (s.isvoice == "2") {
            // A received voice keeps the Base64 AMR text; an own one the AMR file.
            const std::string& voice = r->soundName.value_or("");
            // Tried in order: the encoded prefix, then a path longer than ".amr" whose file
            // exists. Anything else becomes a marker with its first 40 bytes, which fails the
            // comparison and shows what was stored.
            s.content =
                voice.rfind("IyFBTVIK", 0) == 0 ? "<base64 amr>"
                : voice.size() > 4 && voice.ends_with(".amr") && std::filesystem::exists(voice)
                    ? "<amr file>"
                    : "<bad voice: " + voice.substr(0, 40) + ">";
        }
        out.push_back(s);
    }
    return out;
}

bool operator==(const Stored& a, const Stored& b) {
    return a.issend == b.issend && a.isvoice == b.isvoice && a.content == b.content;
}
// gtest finds this by argument lookup and uses it in failure messages, for example {0,1,收到}.
void PrintTo(const Stored& s, std::ostream* os) {
    *os << "{" << s.issend << "," << s.isvoice << "," << s.content << "}";
}

TEST(TwoClientsChat, TextAndVoiceBothWays) {
    platform::TestDataDir dirA;
    const std::string a = dirA.path();
    platform::TestDataDir dirB;
    const std::string b = dirB.path();
    service::Service svc;
    ASSERT_TRUE(svc.start().ok());
    // Both children are started before either is waited for: each needs the other's messages to
    // finish.
    const pid_t pa = startClient("A", a, svc);
    const pid_t pb = startClient("B", b, svc);
    EXPECT_EQ(waitClient(pa, a), 0);
    EXPECT_EQ(waitClient(pb, b), 0);
    svc.stop();

    // issend is "0" for an own row and "1" for a received one; isvoice is "1" for text and "2" for
    // voice.
    EXPECT_EQ(storedIn(a, kUserA), (std::vector<Stored>{{"0", "1", "你好，B"},
                                                        {"1", "1", "你好，A"},
                                                        {"1", "2", "<base64 amr>"},
                                                        {"0", "2", "<amr file>"},
                                                        {"1", "1", "收到"}}));
    // The same five messages in the same order with issend flipped: the fourth, A's voice, is a
    // file at A and encoded text here.
    EXPECT_EQ(storedIn(b, kUserB), (std::vector<Stored>{{"1", "1", "你好，B"},
                                                        {"0", "1", "你好，A"},
                                                        {"0", "2", "<amr file>"},
                                                        {"1", "2", "<base64 amr>"},
                                                        {"0", "1", "收到"}}));
}

}  // namespace
