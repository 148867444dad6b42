// The chat page as other subsystems reach it: made through the page factory, handed its
// peer through TalkScreen and pushed; the application object's background and foreground
// calls reach it while it is the top of the messages tab.
#include "app/AppTestFixture.h"
#include "app/RootTabBarController.h"
#include "core/ui/Pages.h"
#include "core/ui/TalkScreen.h"
#include "messages/TalkViewController.h"
#include "platform/ui/NavigationController.h"

namespace {

size_t packetsOf(service::Service& svc, int type) {
    size_t n = 0;
    for (const auto& p : svc.recorder().packets(service::Link::kMain)) n += p.packet.type == type;
    return n;
}

TEST_F(AppTest, ChatOpensThroughThePageFactoryAndFollowsTheApp) {
    defaults().setInteger(1, "isFirstKey");
    defaults().setObject(platform::Value("100001"), "UserId");
    launch();
    waitForReplies();
    ASSERT_TRUE(loop().runUntil([this] { return CommonObject::connected(); }));

    auto page = Pages::make("TalkViewController");
    auto screen = std::dynamic_pointer_cast<TalkScreen>(page);
    ASSERT_TRUE(screen);
    screen->setTalkAnaId("2001");
    screen->setAnaHeadNickName("分析师");
    screen->setAnaHeadImage("");
    screen->setRoomId("");
    page->setHidesBottomBarWhenPushed(true);
    app->rootTabBarController->setSelectedIndex(3);
    auto nav = app->rootTabBarController->shoppingCartNav();
    nav->pushViewController(page, false);
    settle();

    // Identify and fetch, then the room id, then the read mark.
    ASSERT_TRUE(loop().runUntil([this] { return packetsOf(svc, 10018) == 1; }));
    EXPECT_GE(packetsOf(svc, 10001), 2u);
    EXPECT_EQ(packetsOf(svc, 10012), 1u);
    EXPECT_EQ(countOf("50086"), 1u);
    auto chat = std::dynamic_pointer_cast<TalkViewController>(page);
    EXPECT_EQ(chat->roomId, "80001");

    // Foreground again: the chat marks its room read once more.
    platform::Application::shared().enterBackground();
    platform::Application::shared().enterForeground();
    ASSERT_TRUE(loop().runUntil([this] { return packetsOf(svc, 10018) == 2; }));
}

}  // namespace
