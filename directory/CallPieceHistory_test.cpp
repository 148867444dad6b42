// The call robot popup's notice over its history, in pixels: with the stand-in's calls in the
// list (their texts hold entry and stop prices), the list in sight looks the same as an empty
// list under the same notice, at the top and scrolled.
#include "directory/CallPieceHistory.h"

#include <algorithm>

#include "directory/DirectoryTestSupport_test.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace callpiecehistory_test {

// The live room's page: landscape.
class LandscapePage : public ViewController {
  public:
    unsigned supportedInterfaceOrientations() const override { return OrientationMaskLandscape; }
};

class CallPieceNoticeTest : public DirectoryTest {
  protected:
    std::shared_ptr<CallPieceHistory> popup;

    void SetUp() override {
        DirectoryTest::SetUp();
        // The seed user the stand-in gives the robot's history.
        ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("100001"), "UserId"));
        auto vc = std::make_shared<LandscapePage>();
        scope.show(vc);
        ASSERT_TRUE(scope.window().isLandscape());
        // Where the room puts it: beside its left bar, (S - 80) / 4 - 15 wide.
        const Size screen = Screen::main().size();
        const double L = std::max(screen.width, screen.height);
        const double S = std::min(screen.width, screen.height);
        const double bar = (S - 80) / 4 - 15;
        popup = CallPieceHistory::make(Rect(bar, 20, L - bar, S - 20));
        popup->setRobotId("12");
        popup->setRoomId("50005");
        vc->view()->addSubview(popup);
        popup->selectIndex(1);
    }
    void loadCalls() {
        popup->reloadDataList();
        settleRequests();
        ASSERT_EQ(popup->datalist->count(), 20u);
    }
    // The list as it is in sight now, at 2x.
    Surface listShot() {
        scope.window().layoutIfNeeded();
        return scope.window().snapshot(2.0);
    }
    // The pixels of the list's rect that differ between two shots.
    int differingPixels(const Surface& a, const Surface& b) {
        const Rect r = popup->tableView->frameInWindow();
        int n = 0;
        for (int y = int(r.y() * 2); y < int(r.maxY() * 2); ++y)
            for (int x = int(r.x() * 2); x < int(r.maxX() * 2); ++x)
                n += !(a.pixel(x, y) == b.pixel(x, y));
        return n;
    }
};

TEST_F(CallPieceNoticeTest, NoticeHidesEveryCallUnderIt) {
    // What the notice alone looks like: over an empty list.
    popup->setState(1);
    const Surface empty = listShot();
    ASSERT_EQ(popup->datalist->count(), 0u);

    loadCalls();
    popup->setState(0);
    const Surface shown = listShot();
    ASSERT_TRUE(ui().exists("成功"));
    EXPECT_GT(differingPixels(shown, empty), 1000);  // the calls are there to be hidden

    popup->setState(1);
    EXPECT_EQ(differingPixels(listShot(), empty), 0);

    // The other notice's text, and still no call seen beside it.
    popup->setState(2);
    const Surface covered = listShot();
    popup->datalist->removeAllObjects();
    popup->tableView->reloadData();
    EXPECT_EQ(differingPixels(covered, listShot()), 0);

    // Scrolled down the list, the notice still covers what is in sight.
    loadCalls();
    popup->setState(1);
    popup->tableView->setContentOffset({0, 500});
    ASSERT_EQ(popup->tableView->contentOffset().y, 500);
    EXPECT_EQ(differingPixels(listShot(), empty), 0);
}

}  // namespace callpiecehistory_test
