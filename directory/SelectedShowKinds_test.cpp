// The room-category chooser inside the live-rooms tab: the header for five and for no
// categories, dragging to reorder (stored at once, by the ids shown), the quote categories'
// loading, and the tabs rebuilt on closing.
#include "directory/SelectedShowKinds.h"

#include <filesystem>

#include "core/store/SaveRoom.h"
#include "core/ui/AssetView.h"
#include "core/ui/XXNavigationController.h"
#include "directory/DirectoryTestSupport_test.h"
#include "directory/HomePlayViewController.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/SystemSound.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Ids 1 to 5 carry the names A to E, so a stored order such as 3, 2, 1 reads directly as tiles C,
// B, A.
constexpr const char* kFiveKinds =
    R"({"Code":0,"Data":[{"CategoryId":1,"CategoryName":"A"},{"CategoryId":2,"CategoryName":"B"},)"
    R"({"CategoryId":3,"CategoryName":"C"},{"CategoryId":4,"CategoryName":"D"},)"
    R"({"CategoryId":5,"CategoryName":"E"}]})";

// Drives the chooser through the real tab: openTab() shows the controller and lets the stored
// choice settle, then openChooser() lays the panel over it. A test that needs another choice
// writes it between the two calls, because the panel reads the stored ids when it is made.
class SelectedShowKindsTest : public DirectoryTest {
  protected:
    std::shared_ptr<HomePlayViewController> home;
    std::shared_ptr<SelectedShowKinds> chooser;

    void SetUp() override {
        DirectoryTest::SetUp();
        // Clears the record of played sounds, so the vibration checked after a drag comes from
        // this test alone.
        SystemSound::resetForTesting();
        svc.setCannedReply("50534", kFiveKinds);
    }
    void settleAll() {
        // Work started by one round's replies, such as a new layout or a further request, is
        // carried on in the next round.
        for (int i = 0; i < 3; ++i) {
            scope.window().layoutIfNeeded();
            ui().advance(1);
            settleRequests();
        }
    }
    void openTab() {
        home = std::make_shared<HomePlayViewController>();
        home->typeList = 2;
        scope.show(std::make_shared<XXNavigationController>(home));
        settleAll();
    }
    void openChooser() {
        ASSERT_TRUE(ui().tap(ui().findAccessibility("选择分类")));
        settleAll();
        // Looked up again at each opening, as closing takes the earlier panel out of the window.
        chooser = ui().findClass<SelectedShowKinds>();
        ASSERT_TRUE(chooser);
    }
    static std::string showRoomKind() {
        return UserDefaults::standardUserDefaults().stringForKey("ShowRoomKind");
    }
    std::vector<std::string> tileNames() {
        std::vector<std::string> out;
        for (const auto& t : chooser->editor->rectArray) out.push_back(t->name->text());
        return out;
    }
    std::vector<std::string> tabTitles() {
        std::vector<std::string> out;
        // Tabs carry consecutive tags, so the first tag without a button marks the end and no
        // count is needed.
        for (int i = 0;; ++i) {
            auto b = std::dynamic_pointer_cast<Button>(
                home->titleScrollView()->viewWithTag(HomePlayViewController::kTabTagBase + i));
            if (!b) break;
            out.push_back(b->currentTitle());
        }
        return out;
    }
    // The target is in window coordinates. The 0.6-second hold lets the long press begin before
    // the finger moves; a 2-point step then comes ahead of the jump to the target, and the final
    // run lets the swap finish.
    void drag(const AssetView& tile, Point to) {
        const Point from = UiDriver::centerOf(tile);
        ui().press(from);
        ui().advance(0.6);
        ui().moveTo({from.x + 2, from.y});
        ui().moveTo(to);
        ui().release();
        ui().runUntilIdle();
    }
};

TEST_F(SelectedShowKindsTest, HeaderHeights) {
    // The counts sit on both sides of each step: 3 fill one row (45 + 108 = 153), 4 need a second
    // (198) and 7 a third (243). Zero is given the height of one row.
    const std::pair<std::size_t, double> cases[] = {{0, 153}, {1, 153}, {3, 153}, {4, 198},
                                                    {5, 198}, {6, 198}, {7, 243}};
    for (const auto& [n, h] : cases) EXPECT_EQ(SelectedShowKinds::headerHeight(n), h) << n;
}

TEST_F(SelectedShowKindsTest, FiveChosenMakeTwoRowsAndUnknownIdsNoTile) {
    openTab();
    ASSERT_EQ(showRoomKind(), "1,,,2,,,3,,,4,,,5");
    // An id the categories file does not know shows no tile.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("1,,,2,,,99,,,3,,,4,,,5"),
                                                               "ShowRoomKind"));
    openChooser();
    const Size screen = Screen::main().size();
    EXPECT_EQ(chooser->frame(), Rect(0, 0, screen.width, screen.height - 113));
    EXPECT_EQ(tileNames(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    auto content = chooser->collection->viewWithTag(SelectedShowKinds::kHeaderContentTag);
    ASSERT_TRUE(content);
    // Two rows: the header is 2 * 45 + 108 and the content inside it 2 * 45 + 98.
    EXPECT_EQ(content->superviewPtr()->frame().height(), 198);
    EXPECT_EQ(content->frame().height(), 188);
    // Three columns and four gaps of 10 share the width. Index 4 is the middle tile of the second
    // row, so one tile and two gaps lie to its left: t + 20.
    const double t = (screen.width - 40) / 3;
    EXPECT_EQ(chooser->editor->rectArray[4]->frame(), Rect(t + 20, 104, t, 35));
    EXPECT_TRUE(ui().find("  点击进入，长按拖动排序"));
}

// As its strip says, a tap on a category opens that category's tab and closes the chooser;
// the stored order is unchanged. The tab is marked where the user can see it: one right of the
// strip's view (four tabs fill it) scrolls into view with its red bar.
TEST_F(SelectedShowKindsTest, TapOnACategoryOpensItsTab) {
    struct Case {
        std::size_t tile;
        const char* title;
    };
    // The order goes right, on to the last tab and back to the first, so the strip has to scroll
    // both ways. The recommended tab holds page 0, which is why the list offset is tile + 1
    // screens: tile 2 sits at three widths.
    const Case cases[] = {{2, "C"}, {4, "E"}, {0, "A"}};
    openTab();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        openChooser();
        ASSERT_EQ(tileNames().size(), 5u);
        ASSERT_TRUE(ui().tap(chooser->editor->rectArray[c.tile]));
        settleAll();
        EXPECT_FALSE(ui().findClass<SelectedShowKinds>());
        EXPECT_EQ(showRoomKind(), "1,,,2,,,3,,,4,,,5");
        // lastButtonTag names the tab the controller now treats as current, so this checks the
        // selection and not merely that such a tab exists.
        auto tab = std::dynamic_pointer_cast<Button>(
            home->titleScrollView()->viewWithTag(home->lastButtonTag));
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->currentTitle(), c.title);
        EXPECT_TRUE(tab->isSelected());
        // The list area shows that tab's list.
        EXPECT_EQ(home->listArea()->contentOffset().x,
                  double(c.tile + 1) * Screen::main().size().width);
        // The tab and its red bar lie inside the strip's view.
        const Rect shown = home->titleScrollView()->bounds();
        // The strip's bounds move with its scrolling, so a tab whose frame lies within them is
        // really on view.
        EXPECT_GE(tab->frame().x(), shown.x());
        EXPECT_LE(tab->frame().maxX(), shown.maxX());
        EXPECT_EQ(home->redBar()->frame().x(), tab->frame().x());
        ASSERT_TRUE(ui().find(c.title));
    }
}

TEST_F(SelectedShowKindsTest, NothingChosenGivesTheShortHeader) {
    openTab();
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value(""), "ShowRoomKind"));
    openChooser();
    EXPECT_TRUE(tileNames().empty());
    auto content = chooser->collection->viewWithTag(SelectedShowKinds::kHeaderContentTag);
    ASSERT_TRUE(content);
    // No rows would give 108 by the plain sum; the header keeps the one-row height instead.
    EXPECT_EQ(content->superviewPtr()->frame().height(), 153);
}

TEST_F(SelectedShowKindsTest, DraggingSwapsStoredIdsAtOnceAndClosingRebuildsTheTabs) {
    openTab();
    openChooser();
    // A copy taken before any drag: tiles[0] goes on meaning the tile A, whichever slot it is
    // moved to.
    auto tiles = chooser->editor->rectArray;
    ASSERT_EQ(tiles.size(), 5u);
    const Rect firstSlot = tiles[0]->frame();
    drag(*tiles[0], tiles[2]->frameInWindow().center());
    // The two ids trade places and the rest stay put; moving A along the row instead would have
    // stored 2, 3, 1, 4, 5.
    EXPECT_EQ(showRoomKind(), "3,,,2,,,1,,,4,,,5");
    EXPECT_EQ(SystemSound::played(), std::vector<int>{SystemSound::kVibrate});
    // The third tile took the first slot, the dragged one the third.
    EXPECT_EQ(tiles[2]->frame(), firstSlot);
    // The tag follows the slot: the dragged tile is now at index 2.
    EXPECT_EQ(tiles[0]->tag(), 100002);
    EXPECT_EQ(tiles[0]->backgroundColor(), Color::rgb(23, 27, 31));
    // Dragging it back swaps them again.
    drag(*tiles[0], tiles[2]->frameInWindow().center());
    EXPECT_EQ(showRoomKind(), "1,,,2,,,3,,,4,,,5");
    drag(*tiles[1], tiles[4]->frameInWindow().center());
    EXPECT_EQ(showRoomKind(), "1,,,5,,,3,,,4,,,2");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    settleAll();
    EXPECT_FALSE(ui().findClass<SelectedShowKinds>());
    // The tabs follow the stored ids 1, 5, 3, 4, 2, behind the recommended tab that is not part of
    // the choice.
    EXPECT_EQ(tabTitles(), (std::vector<std::string>{"推荐", "A", "E", "C", "D", "B"}));
}

// The stored swap goes by id, taking the first entry that holds each one, and not by slot.
// Dragging the second 2 onto the 5 therefore turns 2, 2, 5 into 5, 2, 2, where a swap by slot
// would give 2, 5, 2.
TEST_F(SelectedShowKindsTest, RepeatedIdSwapsByTheIdsShown) {
    openTab();
    ASSERT_TRUE(UserDefaults::standardUserDefaults().setObject(Value("2,,,2,,,5"), "ShowRoomKind"));
    openChooser();
    auto tiles = chooser->editor->rectArray;
    ASSERT_EQ(tiles.size(), 3u);
    drag(*tiles[1], tiles[2]->frameInWindow().center());
    EXPECT_EQ(showRoomKind(), "5,,,2,,,2");
    // The tile for 5 goes onto the first tile, a 2. In the stored 5, 2, 2 the first 5 is at index
    // 0 and the first 2 at index 1, so they trade to 2, 5, 2.
    drag(*tiles[2], tiles[0]->frameInWindow().center());
    EXPECT_EQ(showRoomKind(), "2,,,5,,,2");
}

TEST_F(SelectedShowKindsTest, QuoteCategoriesLoadOnlyWhenTheFileIsMissing) {
    openTab();
    // The start-up chain has stored the quote categories; without them the panel asks.
    std::filesystem::remove(Paths::join(Paths::documents(), "StoreKinds.plist"));
    ASSERT_FALSE(SaveRoom::getKindNames());
    // Start-up has already sent this request, so the test compares with a count taken here and not
    // with zero.
    const std::size_t before = countOf("150624");
    openChooser();
    EXPECT_EQ(countOf("150624"), before + 1);
    EXPECT_EQ(sent("150624").back()["edittime"], Value("0"));
    ASSERT_TRUE(SaveRoom::getKindNames());
    EXPECT_FALSE(chooser->titles.empty());
    for (const auto& k : chooser->titles)
        EXPECT_EQ(k->objectForKey("parentCode").integerValue(), -1);
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    settleAll();
    openChooser();
    // The first opening stored the file, so this one sends nothing, yet its titles are filled all
    // the same.
    EXPECT_EQ(countOf("150624"), before + 1);
    EXPECT_FALSE(chooser->titles.empty());
}

}  // namespace
