// The main road headless: launch, guide pages, one-key login, the tab frame, the me tab and
// the settings page, driven like a user against the local service stand-in. Each screen is
// written as a PNG into <build>/app-road/.
#include <filesystem>

#include "app/AppTestFixture.h"
#include "core/pages/LeaderPageViewController.h"
#include "core/pages/SetViewController.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/ui/Switch.h"

namespace {

// The steps share one launch, so each starts from the screen the last one left. ASSERT guards what
// the next step needs, while EXPECT lets the walk go on.
TEST_F(AppTest, MainRoadFromTheGuideToTheSettingsPage) {
    const std::string dir = std::string(FL_BINARY_DIR) + "/app-road";
    std::filesystem::create_directories(dir);
    auto shot = [&](const std::string& name) {
        EXPECT_TRUE(ui().snapshot(dir + "/" + name + ".png")) << name;
    };

    launch();
    shot("1-guide");
    // Two taps take the page control from the first page to the third, where the start button is.
    // Settling after each lets the page change finish before the next tap.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kPageControlTag)));
        settle();
    }
    shot("2-guide-last");
    ASSERT_TRUE(ui().tap(ui().findTag(LeaderPageViewController::kStartButtonTag)));
    waitForReplies();
    ASSERT_EQ(app->window()->rootViewController(), app->rootTabBarController);
    EXPECT_FALSE(platform::CredentialStore::shared().get("Token").empty());
    shot("3-tabs");

    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    settle();
    const std::string nick = defaults().stringForKey("NickName");
    ASSERT_FALSE(nick.empty());
    EXPECT_TRUE(ui().find(nick));
    EXPECT_TRUE(ui().find("账号：" + defaults().stringForKey("NickNum")));
    shot("4-me");

    ASSERT_TRUE(ui().tap("功能设置"));
    waitForReplies();
    EXPECT_TRUE(ui().find("清除缓存"));
    // The cast gives null when tag 47 is absent or belongs to another class, so the assertion must
    // come before isOn() is called.
    auto vibration = std::dynamic_pointer_cast<platform::Switch>(ui().findTag(47));
    ASSERT_TRUE(vibration);
    EXPECT_TRUE(vibration->isOn());
    ASSERT_TRUE(ui().tap(vibration));
    waitForReplies();
    // The switch is looked up again instead of reusing the earlier pointer, so the check reads the
    // one on screen after the replies, even if the page has rebuilt its rows.
    EXPECT_FALSE(std::dynamic_pointer_cast<platform::Switch>(ui().findTag(47))->isOn());
    shot("5-settings");

    ASSERT_TRUE(ui().tap(ui().findAccessibility("back")));
    settle();
    EXPECT_TRUE(ui().find(nick));
    for (const char* name : {"1-guide", "2-guide-last", "3-tabs", "4-me", "5-settings"})
        EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".png")) << name;
}

}  // namespace
