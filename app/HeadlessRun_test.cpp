// The application run by the shell without a display and without pictures written: it lays
// its pages out, loads its lists and answers a script as it does in its window.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/AppTestFixture.h"
#include "core/pages/LeaderPageViewController.h"
#include "core/ui/Pages.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/shell/Shell.h"
#include "room/LookLineNewViewController.h"

namespace {

class HeadlessRunTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        if (const char* v = std::getenv("FL_HEADLESS")) headlessBefore_ = v;
    }
    void TearDown() override {
        platform::MediaPlayer::sharedInstance()->unSetupPlayer();
        // The shell's word to the audio kits holds for this run only.
        if (headlessBefore_) {
            ::setenv("FL_HEADLESS", headlessBefore_->c_str(), 1);
        } else {
            ::unsetenv("FL_HEADLESS");
        }
        AppTest::TearDown();
    }
    std::optional<std::string> headlessBefore_;
    // Virtual time for the script's steps, real time for the stand-in's replies.
    void runFor(platform::Shell& shell, double seconds) {
        for (double t = 0; t < seconds && !shell.hasQuit(); t += 0.05) {
            loop().advance(platform::milliseconds(50));
            (void)loop().runUntil([] { return RequestManage::requestsInFlight() == 0; },
                                  std::chrono::seconds(5));
        }
    }
};

TEST_F(HeadlessRunTest, ScriptWithoutShotsEntersARoomFromTheList) {
    defaults().setInteger(1, "isFirstKey");  // past the guide
    const std::string script = dataDir.path() + "/walk.txt";
    std::ofstream(script) << "wait 3\ntap 油价周评\nwait 1\nquit\n";
    platform::ShellOptions options;
    options.headless = true;  // and no --shots
    options.scriptFile = script;
    platform::Shell shell(options, [this] {
        app = std::make_shared<AppDelegate>();
        return app;
    });
    ASSERT_TRUE(shell.start());
    // The room the list opens, kept to look at (after the launch registered the pages).
    std::shared_ptr<LookLineNewViewController> room;
    Pages::registerPage("LookLineNewViewController", [&room] {
        room = std::make_shared<LookLineNewViewController>();
        return room;
    });

    // While the script still waits, before any step has looked for a view, the list of the
    // first tab has asked for its first page and shows its rooms.
    runFor(shell, 2.5);
    EXPECT_GE(countOf("51521"), 1u);
    ASSERT_TRUE(ui().find("油价周评"));

    runFor(shell, 10);
    ASSERT_TRUE(shell.hasQuit());
    EXPECT_EQ(shell.exitCode(), 0);
    ASSERT_TRUE(room);
    EXPECT_TRUE(app->isAppearVedioRoom);
}

// On a fresh data folder the guide comes first: a script swipes to its third page, where the
// start button is, and passes it.
TEST_F(HeadlessRunTest, ScriptSwipesThroughTheGuide) {
    ASSERT_EQ(defaults().integerForKey("isFirstKey"), 0);
    const std::string script = dataDir.path() + "/guide.txt";
    std::ofstream(script) << "wait 1\nswipe left\nwait 2\nswipe right\nwait 2\nswipe left\n"
                             "wait 1\nswipe left\nwait 1\ntap #1602\nwait 3\nquit\n";
    platform::ShellOptions options;
    options.headless = true;
    options.scriptFile = script;
    platform::Shell shell(options, [this] {
        app = std::make_shared<AppDelegate>();
        return app;
    });
    ASSERT_TRUE(shell.start());
    auto guide = [this] {
        return std::dynamic_pointer_cast<LeaderPageViewController>(
            app->window()->rootViewController());
    };
    ASSERT_TRUE(guide());
    const double page = guide()->scrollView->bounds().width();
    // Each swipe moves one page, the way its finger went.
    runFor(shell, 2.5);
    EXPECT_DOUBLE_EQ(guide()->scrollView->contentOffset().x, page);
    runFor(shell, 2.0);
    EXPECT_DOUBLE_EQ(guide()->scrollView->contentOffset().x, 0);
    runFor(shell, 2.7);
    EXPECT_DOUBLE_EQ(guide()->scrollView->contentOffset().x, 2 * page);
    EXPECT_EQ(guide()->pageControl->currentPage(), 2);

    runFor(shell, 15);
    ASSERT_TRUE(shell.hasQuit());
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_EQ(defaults().integerForKey("isFirstKey"), 1);
    EXPECT_FALSE(guide());
}

}  // namespace
