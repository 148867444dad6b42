// Typed messages that wait in the outbox, sent by a real process to the stand-in over a real
// socket, and the process ended while they go: by SIGTERM (the shell's quit, which gives the
// link a bounded time until the peer has what was written) or by SIGKILL, each at a moment of
// the flush counted in messages the stand-in's host has acknowledged. A clean start on the same
// data folder follows. The stand-in must then hold each message exactly once after a SIGTERM,
// and each at least once and at most one of them twice after a SIGKILL (the one under way when
// the process died, whose bytes the system still sends). The parent runs the stand-in and starts
// this test binary in the client role (the disabled test below), several at a time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/UtilsPacket.h"
#include "core/store/wines_model.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/shell/Shell.h"
#include "platform/testing/ChildTest.h"
#include "platform/ui/Application.h"
#include "service/Service.h"

namespace {

constexpr const char* kSender = "100002";
constexpr int kMessages = 200;

std::string childSetting(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

platform::Bytes waitingMessage(const std::string& text) {
    platform::Bytes body = Utils::shortStringToBytes(kSender);
    const platform::Bytes target = Utils::shortStringToBytes("100001");
    const platform::Bytes json = Utils::longStringToBytes(
        R"({"AddTime":1700000000000,"Content":")" + text + R"(","RoomId":88,"UsersId":100002})");
    body.insert(body.end(), target.begin(), target.end());
    body.insert(body.end(), json.begin(), json.end());
    return Utils::packageWithBody(body, 10013, 1);
}

// ---- The client role ----

// What the app's delegate does at launch and at a quit, for the main link alone.
class SendingDelegate : public platform::ApplicationDelegate {
  public:
    bool didFinishLaunching(platform::Application&, const platform::Dict&) override {
        auto& d = platform::UserDefaults::standardUserDefaults();
        d.setObject(platform::Value("127.0.0.1"), "TCP_KLINE_HOST");
        d.setObject(platform::Value(childSetting("FL_QUIT_PORT")), "TCP_KLINE_PORT");
        d.setObject(platform::Value(kSender), "UserId");
        CommonObject::sharedInstance()->initTcp();
        return true;
    }
    void willTerminate(platform::Application&) override {
        auto link = CommonObject::sharedInstance();
        (void)link->storeReceivedMessages();
        (void)link->finishWrites();
    }
};

// Ends the process with `signal` at the end of the first turn after which the peer has
// acknowledged `after` of the waiting messages (-1: before the link is up); SIGTERM, once all have
// gone, when no signal is asked for.
void watchTheFlush(int signal, int after) {
    static bool sent = false;
    platform::RunLoop::main().atEndOfTurn([signal, after] {
        auto link = CommonObject::sharedInstance();
        const int written = kMessages - int(link->typedWaiting());
        const bool up = link->link()->isOpen();
        const bool now =
            signal == 0 ? written >= kMessages : (after < 0 ? !up : up && written >= after);
        if (now && !sent) {
            sent = true;
            ::raise(signal == 0 ? SIGTERM : signal);
        }
        if (!sent || signal == SIGTERM) watchTheFlush(signal, after);
    });
}

TEST(DISABLED_QuitWhileSendingClient, Run) {
    const int signal = std::atoi(childSetting("FL_QUIT_SIGNAL").c_str());
    const int after = std::atoi(childSetting("FL_QUIT_AFTER").c_str());
    platform::ShellOptions options;
    options.headless = true;
    options.dataDir = childSetting("FL_QUIT_DATA");
    platform::Shell shell(options, [] { return std::make_shared<SendingDelegate>(); });
    ASSERT_TRUE(shell.start().isOk());
    watchTheFlush(signal, after);
    // Bounds a hang (the stand-in gone): the test then fails on what the stand-in holds.
    auto bound = platform::RunLoop::main().schedule(std::chrono::seconds(20), [] { ::_exit(3); });
    const int code = shell.run();
    CommonObject::resetForTesting();
    wines_model::resetForTesting();
    EXPECT_EQ(code, 0);
}

// ---- The parent ----

struct Moment {
    int signal;
    int after;  // messages the peer acknowledged before the signal; -1: before the link is up
};

class QuitWhileSendingTest : public ::testing::Test {
  protected:
    platform::TestDataDir dataDir;
    service::Service svc;

    void SetUp() override { ASSERT_TRUE(svc.start().ok()); }
    void TearDown() override { svc.stop(); }

    std::string folderOf(size_t i) { return dataDir.path() + "/client" + std::to_string(i); }
    static std::string textOf(size_t i, int m) {
        return "c" + std::to_string(i) + "-m" + std::to_string(m);
    }
    // One client process for each moment, all at once; their exit statuses.
    std::vector<int> runClients(const std::vector<Moment>& moments, bool restart) {
        std::vector<pid_t> pids;
        for (size_t i = 0; i < moments.size(); ++i) {
            const int signal = restart ? 0 : moments[i].signal;
            pids.push_back(platform::startChildTest(
                "DISABLED_QuitWhileSendingClient.Run",
                {"FL_QUIT_DATA=" + folderOf(i), "FL_QUIT_PORT=" + std::to_string(svc.ports().main),
                 "FL_QUIT_SIGNAL=" + std::to_string(signal),
                 "FL_QUIT_AFTER=" + std::to_string(moments[i].after)},
                folderOf(i)));
        }
        std::vector<int> statuses;
        for (pid_t pid : pids) {
            int status = -1;
            EXPECT_EQ(::waitpid(pid, &status, 0), pid);
            statuses.push_back(status);
        }
        return statuses;
    }
    // Runs every moment with 200 messages waiting, then a clean start of each; how many times
    // the stand-in got each message, by client.
    std::vector<std::map<std::string, int>> run(const std::vector<Moment>& moments) {
        // The files as the outbox writes them (without flushing each to the disk: quicker).
        for (size_t i = 0; i < moments.size(); ++i) {
            const std::string folder = platform::Paths::join(folderOf(i), "Documents/outbox");
            std::filesystem::create_directories(folder);
            for (int m = 0; m < kMessages; ++m) {
                char name[64];
                std::snprintf(name, sizeof name, "/%020d-1.packet", m + 1);
                const platform::Bytes packet = waitingMessage(textOf(i, m));
                std::ofstream(folder + name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(packet.data()),
                           std::streamsize(packet.size()));
            }
        }
        const auto ended = runClients(moments, false);
        for (size_t i = 0; i < moments.size(); ++i) {
            SCOPED_TRACE(i);
            if (moments[i].signal == SIGKILL) {
                EXPECT_TRUE(WIFSIGNALED(ended[i]) && WTERMSIG(ended[i]) == SIGKILL);
            } else {
                EXPECT_TRUE(WIFEXITED(ended[i]) && WEXITSTATUS(ended[i]) == 0);
            }
        }
        for (int status : runClients(moments, true))
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::map<std::string, int>> got(moments.size());
        for (const auto& p : svc.recorder().packets(service::Link::kMain)) {
            if (p.packet.type != 10013) continue;
            const auto at = p.packet.body.find("\"Content\":\"c");
            if (at == std::string::npos) continue;
            const auto start = at + 11;
            const std::string text =
                p.packet.body.substr(start, p.packet.body.find('"', start) - start);
            const size_t client = std::stoul(text.substr(1, text.find('-') - 1));
            if (client < got.size()) ++got[client][text];
        }
        return got;
    }
};

TEST_F(QuitWhileSendingTest, ATermLosesNothingAndDoublesNothing) {
    const std::vector<Moment> moments = {
        {SIGTERM, -1}, {SIGTERM, 0}, {SIGTERM, 1}, {SIGTERM, 100}, {SIGTERM, 199}};
    const auto got = run(moments);
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(moments[i].after));
        int lost = 0, doubled = 0;
        for (int m = 0; m < kMessages; ++m) {
            const auto it = got[i].find(textOf(i, m));
            const int times = it == got[i].end() ? 0 : it->second;
            lost += times == 0;
            doubled += times > 1 ? times - 1 : 0;
        }
        std::printf("SIGTERM after %d: %d lost, %d doubled\n", moments[i].after, lost, doubled);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(doubled, 0);
    }
}

TEST_F(QuitWhileSendingTest, AKillLosesNothingAndDoublesAtMostOne) {
    const std::vector<Moment> moments = {
        {SIGKILL, 0}, {SIGKILL, 1}, {SIGKILL, 100}, {SIGKILL, 199}};
    const auto got = run(moments);
    for (size_t i = 0; i < moments.size(); ++i) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(moments[i].after));
        int lost = 0, doubled = 0;
        for (int m = 0; m < kMessages; ++m) {
            const auto it = got[i].find(textOf(i, m));
            const int times = it == got[i].end() ? 0 : it->second;
            lost += times == 0;
            doubled += times > 1 ? times - 1 : 0;
        }
        std::printf("SIGKILL after %d: %d lost, %d doubled\n", moments[i].after, lost, doubled);
        EXPECT_EQ(lost, 0);
        EXPECT_LE(doubled, 1);
    }
}

}  // namespace
