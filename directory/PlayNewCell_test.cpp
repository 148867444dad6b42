// Room tiles: counts by sort order, live time, state badges and the notice popup.
#include "directory/PlayNewCell.h"

#include <gtest/gtest.h>

#include "directory/SearchHeaderView.h"
#include "platform/testing/UiTestScope.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

using namespace platform;

namespace {

Dict room(std::initializer_list<Dictionary::Entry> entries) {
    auto d = Dictionary::make(entries);
    return d;
}

// Builds a cell outside any window, so nothing lays it out by itself and layoutSubviews is called
// by hand, after the rows and the flag are set. The height leaves 10 above and below the tiles,
// which are 35 higher than wide.
std::shared_ptr<PlayNewCell> cellWith(const std::vector<Dict>& rows, int flag) {
    auto cell = std::make_shared<PlayNewCell>(TableViewCellStyle::Default, "cellID");
    cell->setFrame({0, 0, 320, PlayNewCell::tileWidth() + 55});
    cell->dictArray = Array::make();
    for (auto& r : rows) cell->dictArray->addObject(r);
    cell->flag = flag;
    cell->layoutSubviews();
    return cell;
}

TEST(PlayNewCell, LiveTimeIsHoursAndMinutes) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and the seconds are dropped. 59 shows that
    // a started minute does not count, 600 that padding stops at two digits, and 360000 that hours
    // may take three.
    const std::pair<int64_t, const char*> cases[] = {
        {3725, "01:02"}, {36000, "10:00"}, {59, "00:00"}, {360000, "100:00"}, {600, "00:10"}};
    for (auto [s, text] : cases) EXPECT_EQ(PlayNewCell::liveTimeText(s), text) << s;
}

TEST(PlayNewCell, CountFollowsTheSortOrder) {
    // The row carries all three figures with different values, so a wrong choice of field shows up
    // in the text.
    auto r = room({{"Title", "黄金早盘"},
                   {"AnalystNickName", "老李"},
                   {"LineUserCount", 356},
                   {"CollectPerson", 120},
                   {"LiveTime", 3725}});
    struct Case {
        int flag;
        const char* count;
        const char* image;
    };
    // Flags 2 and 4 have their own figure and icon. 0, 1 and 3 must all fall back to the
    // listeners.
    for (const Case& c : {Case{2, "120", "icon_flag_collect"}, Case{4, "01:02", "icon_flag_time"},
                          Case{0, "356", "icon_flag_listen"}, Case{3, "356", "icon_flag_listen"},
                          Case{1, "356", "icon_flag_listen"}}) {
        auto cell = cellWith({r}, c.flag);
        auto& tile = *cell->assetArray[0];
        EXPECT_EQ(tile.intoNum->text(), c.count) << c.flag;
        EXPECT_EQ(tile.erji->image()->name(), c.image) << c.flag;
        EXPECT_EQ(tile.palyLabel->text(), "黄金早盘");
        EXPECT_EQ(tile.nameLabel->text(), "老李");
    }
}

TEST(PlayNewCell, StateAndHdBadges) {
    struct Case {
        int status, mode;
        bool live, hd;
    };
    // The HD badge needs both status 103 and mode 1. The case 104 with mode 1 proves that the mode
    // alone is not enough.
    for (const Case& c : {Case{103, 1, true, true}, Case{103, 0, true, false},
                          Case{104, 1, false, false}, Case{101, 0, false, false}}) {
        auto cell = cellWith({room({{"Status", c.status}, {"mode", c.mode}})}, 1);
        auto& tile = *cell->assetArray[0];
        EXPECT_EQ(!tile.stateLabel->isHidden(), c.live) << c.status;
        EXPECT_EQ(!tile.isHDLabel->isHidden(), c.hd) << c.status << "/" << c.mode;
        // The text is checked just for live rooms, as the label is hidden for the others.
        if (c.live) {
            EXPECT_EQ(tile.stateLabel->text(), "直播中");
        }
    }
}

// On a ranked tile of a live video room with a password, the badges cover neither the ranking
// mark nor each other.
TEST(PlayNewCell, BadgesKeepClearOfTheRankingMarkAndOfEachOther) {
    // The first room shows all four marks. The second has mode 0 and therefore no HD badge, so the
    // placing is also checked with one badge missing.
    auto cell = cellWith({room({{"Status", 103}, {"mode", 1}, {"isOpenPassword", 1}}),
                          room({{"Status", 103}, {"mode", 0}, {"isOpenPassword", 1}})},
                         1);
    // cellWith has already laid the cell out without ranking marks, so the cell must be laid out
    // again for the new flags to reach the tiles.
    cell->isSort = true;
    cell->isTop = true;
    cell->layoutSubviews();
    for (int i = 0; i < 2; ++i) {
        auto& tile = *cell->assetArray[size_t(i)];
        // If the ranking marks were hidden, the overlap checks below would pass without testing
        // anything.
        ASSERT_FALSE(tile.topNum->isHidden());
        // Hidden marks are left out, since their frames may lie anywhere without covering
        // something on screen.
        std::vector<std::shared_ptr<View>> shown;
        for (const std::shared_ptr<View>& v : {std::static_pointer_cast<View>(tile.sortImage),
                                               std::static_pointer_cast<View>(tile.stateLabel),
                                               std::static_pointer_cast<View>(tile.isHDLabel),
                                               std::static_pointer_cast<View>(tile.lockImage)})
            if (!v->isHidden()) shown.push_back(v);
        // Ranking mark, state, HD and lock make four for the first tile, and three without HD for
        // the second.
        EXPECT_EQ(shown.size(), i == 0 ? 4u : 3u);
        for (size_t a = 0; a < shown.size(); ++a) {
            // Each shown mark must lie inside the tile, and each pair is compared once: six pairs
            // for four marks, three for three.
            EXPECT_TRUE(tile.bounds().contains(shown[a]->frame())) << i << " " << a;
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(shown[a]->frame().intersects(shown[b]->frame())) << i << " " << a << b;
        }
    }
}

// A room that asks for a password shows a lock on its tile; a reused tile of an open room
// does not.
TEST(PlayNewCell, PasswordRoomShowsALock) {
    // The third room has no isOpenPassword entry, which must count as an open room.
    auto cell =
        cellWith({room({{"isOpenPassword", 1}}), room({{"isOpenPassword", 0}}), room({})}, 1);
    EXPECT_FALSE(cell->assetArray[0]->lockImage->isHidden());
    EXPECT_TRUE(cell->assetArray[1]->lockImage->isHidden());
    EXPECT_TRUE(cell->assetArray[2]->lockImage->isHidden());
    // Reuses the same cell with an open room in the place of the locked one, so a lock left over
    // from the first filling would be noticed.
    cell->dictArray = Array::make();
    cell->dictArray->addObject(room({{"isOpenPassword", 0}}));
    cell->layoutSubviews();
    EXPECT_TRUE(cell->assetArray[0]->lockImage->isHidden());
}

TEST(PlayNewCell, NoticeButtonOpensThatRoomsNoticeAndCloses) {
    UiTestScope t;
    auto page = std::make_shared<ViewController>();
    t.show(page);
    auto cell = cellWith(
        {room({{"Title", "A"}, {"noticeCon", "今日关注非农"}}), room({{"Title", "B"}})}, 1);
    // The cell has to be inside the page's view, because the popup is shown on the view of the
    // controller found from the cell.
    page->view()->addSubview(cell);
    t.ui().settle();
    ASSERT_TRUE(t.ui().tap(cell->assetArray[0]->noticBtn));
    t.ui().settle();
    ASSERT_TRUE(t.ui().find("公告"));
    auto body = t.ui().findClass<TextView>();
    ASSERT_TRUE(body);
    // The second room has no notice, so this text can only come from the first row, the one whose
    // button was tapped.
    EXPECT_EQ(body->text(), "今日关注非农");
    // The close button is found by its accessibility label, and the overlay has to be gone before
    // the second popup is opened, or the next search might find the old text view.
    ASSERT_TRUE(t.ui().tap(t.ui().findAccessibility("公告关闭")));
    t.ui().settle();
    EXPECT_FALSE(page->view()->viewWithTag(PlayNewCell::kNoticeOverlayTag));

    // A room without a notice opens the popup with an empty text.
    ASSERT_TRUE(t.ui().tap(cell->assetArray[1]->noticBtn));
    t.ui().settle();
    ASSERT_TRUE(t.ui().findClass<TextView>());
    EXPECT_EQ(t.ui().findClass<TextView>()->text(), "");
}

// Keeps edits and searches in separate lists, so the test can tell which of the two messages the
// header sent and in what order within each.
struct KeyRecorder : SearchHeadViewDelegate {
    std::vector<std::string> keys, searches;
    void setSearchKey(const std::string& k) override { keys.push_back(k); }
    void goToSearchWithKey(const std::string& k) override { searches.push_back(k); }
};

TEST(SearchHeaderView, ReportsEditsSearchAndCancel) {
    UiTestScope t;
    auto page = std::make_shared<ViewController>();
    t.show(page);
    auto header = std::make_shared<SearchHeaderView>(Rect{0, 0, 320, 44});
    auto rec = std::make_shared<KeyRecorder>();
    header->delegate = rec;
    page->view()->addSubview(header);
    t.ui().settle();
    // The cancel button is expected once the search field has the focus.
    ASSERT_TRUE(header->searchBar->becomeFirstResponder());
    EXPECT_TRUE(header->searchBar->showsCancelButton());
    ASSERT_TRUE(t.ui().type("a"));
    ASSERT_TRUE(t.ui().type("b"));
    // Each edit reports the whole text so far, not the single character typed.
    EXPECT_EQ(rec->keys, (std::vector<std::string>{"a", "ab"}));
    // The return key starts the search with the current text and must not be added to it.
    ASSERT_TRUE(t.ui().type("\n"));
    EXPECT_EQ(rec->searches, std::vector<std::string>{"ab"});
    // Cancelling clears the field and sends a search with an empty key, which lets the page reload
    // its list without a filter.
    header->searchBarCancelButtonClicked(*header->searchBar);
    EXPECT_EQ(rec->searches, (std::vector<std::string>{"ab", ""}));
    EXPECT_EQ(header->searchBar->text(), "");

    // A delegate that answers neither message receives nothing and nothing fails.
    auto silent = std::make_shared<SearchHeadViewDelegate>();
    // The delegate type can be created on its own, so both messages have default bodies and a
    // delegate may leave either out.
    header->delegate = silent;
    header->searchBtn();
    header->cancelBtn();
}

}  // namespace
