// Walks the account road headless against the local service stand-in: log in from the me
// tab, edit the profile (nickname, sex, birthday, head picture, interests) and log out. Each
// screen is kept as a PNG in <build>/account-walk/, and none may draw a placeholder where a
// picture was asked for.
#include <filesystem>
#include <sstream>

#include "app/ScreenWalkFixture.h"
#include "platform/foundation/CredentialStore.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/ImagePickerController.h"

namespace {

class AccountWalkTest : public ScreenWalk {
  protected:
    AccountWalkTest() : ScreenWalk("account-walk") {}

    void SetUp() override {
        ScreenWalk::SetUp();
        platform::ImagePickerController::setLibrary(
            {platform::Image::withColor(platform::Color::rgb(46, 157, 72), {120, 120})});
    }
    void TearDown() override {
        platform::ImagePickerController::useAlbumFolder();
        ScreenWalk::TearDown();
    }
    void tapRow(const char* title) {
        ASSERT_TRUE(ui().tap(title)) << title;
        settle();
    }
    void type(const std::string& text) { ASSERT_TRUE(ui().type(text)); }
};

TEST_F(AccountWalkTest, LoginProfileEditsAndLogout) {
    defaults().setInteger(1, "isFirstKey");
    launch();
    ASSERT_TRUE(ui().tap(ui().findTag(4)));
    screen("me-guest");

    // Log in with name and password.
    ASSERT_TRUE(ui().tap("登录"));
    settle();
    screen("login");
    ASSERT_TRUE(ui().tap("账号"));
    type("13800138001");
    ASSERT_TRUE(ui().tap("密码"));
    type("abc123");
    screen("login-filled");
    ASSERT_TRUE(ui().tap(ui().findAll([](platform::View& v) {
                                 return v.displayText() == "登录" && v.frame().width() > 100;
                             })
                             .front()));
    waitForReplies();
    ui().advance(1.6);
    EXPECT_EQ(defaults().stringForKey("UserId"), "100001");
    screen("me-logged-in");

    // The profile and its editors.
    ASSERT_TRUE(ui().tap("编辑资料"));
    screen("profile");
    tapRow("昵称");
    screen("nickname-editor");
    type("新昵称");
    ASSERT_TRUE(ui().tap("保存"));
    waitForReplies();
    ui().advance(1.1);
    screen("profile-nickname");
    EXPECT_TRUE(ui().exists("新昵称"));

    tapRow("性别");
    screen("sex-sheet");
    ASSERT_TRUE(ui().tap("女"));
    waitForReplies();
    ui().advance(1.1);

    tapRow("生日");
    screen("birthday-sheet");
    ASSERT_TRUE(ui().tap("确认"));
    waitForReplies();
    ui().advance(1.1);

    tapRow("头像");
    ASSERT_TRUE(ui().tap("从手机相册选择"));
    settle();
    screen("image-picker");
    ASSERT_TRUE(ui().tap("@相册1"));
    waitForReplies();
    ui().advance(1.1);
    screen("profile-head");
    EXPECT_NE(defaults().stringForKey("UserHeadImage").find("100001-1"), std::string::npos);

    tapRow("投资领域");
    screen("interests");
    ASSERT_TRUE(ui().tap("基金"));
    settle();
    ASSERT_TRUE(ui().tap("确认"));
    waitForReplies();
    ui().advance(1.1);
    screen("profile-edited");
    EXPECT_TRUE(ui().exists("黄金,股票,基金"));
    EXPECT_TRUE(ui().exists("女"));

    // Log out: back at the me tab as a guest.
    ASSERT_TRUE(ui().tap("注销"));
    waitForReplies();
    ui().advance(0.6);
    screen("me-logged-out");
    EXPECT_FALSE(defaults().hasKey("UserId"));
    EXPECT_FALSE(platform::CredentialStore::shared().has("LoginToken"));
    EXPECT_TRUE(ui().exists("您还没有登录喔~"));
}

}  // namespace
