/*
 * Drives the share sheet through a test window and checks both ends: a tapped platform reaches
 * ShareKit once, while cancelled and failed shares reach only the caller. The fixture resets the
 * static state of both kits before a test and collects what the callback hears in results.
 */
#include "platform/kits/ShareSheet.h"

#include <gtest/gtest.h>

#include "platform/kits/ShareKit.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

class ShareSheetTest : public ::testing::Test {
  protected:
    UiTestScope scope;
    std::vector<std::pair<std::string, ShareState>> results;
    void SetUp() override {
        ShareKit::resetForTesting();
        ShareSheet::resetForTesting();
        scope.show(std::make_shared<ViewController>());
    }
    // The callback made in show() captures the fixture, so a sheet left open must be dropped
    // before the fixture is destroyed.
    void TearDown() override { ShareSheet::resetForTesting(); }
    void show() {
        ShareContent c;
        c.content = "正文";
        c.title = "标题";
        c.url = "http://127.0.0.1/app";
        c.mediaType = ShareContent::kMediaTypeNews;
        ShareSheet::show(
            c, true, [this](const std::string& p, ShareState s) { results.emplace_back(p, s); });
    }
};

TEST_F(ShareSheetTest, APickedPlatformReceivesTheContentOnce) {
    show();
    ASSERT_TRUE(ShareSheet::showing());
    ASSERT_TRUE(scope.ui().tap("新浪微博"));
    scope.ui().settle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, "weibo");
    EXPECT_EQ(results[0].second, ShareState::Success);
    ASSERT_EQ(ShareKit::shared().size(), 1u);
    EXPECT_EQ(ShareKit::shared()[0].text, "正文");
    EXPECT_EQ(ShareKit::shared()[0].url, "http://127.0.0.1/app");
    EXPECT_FALSE(ShareSheet::showing());
    EXPECT_FALSE(scope.ui().exists("新浪微博"));
    ShareSheet::deliverResult(ShareState::Fail);  // nothing open: nobody hears it
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(ShareSheetTest, CancelAndFailureReachTheCallerWithoutSharing) {
    show();
    ASSERT_TRUE(scope.ui().tap("取消"));
    show();
    // The failure is delivered directly because no button leads to it. The platform name comes
    // back with it, although ShareKit received nothing.
    ShareSheet::deliverResult(ShareState::Fail, "qq");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].second, ShareState::Cancel);
    EXPECT_EQ(results[1], std::make_pair(std::string("qq"), ShareState::Fail));
    EXPECT_TRUE(ShareKit::shared().empty());
    // Both sheets count as shown, whatever their outcome was.
    EXPECT_EQ(ShareSheet::shown().size(), 2u);
    EXPECT_EQ(ShareSheet::shown()[1].mediaType, 2);
}

}  // namespace
}  // namespace platform
