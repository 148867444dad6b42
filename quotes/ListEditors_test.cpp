// The tile view and the two list editors: the watchlist editor against the stand-in's kinds
// tree, and the quote tab chooser inside the quotes tab: the header geometry, adding,
// deleting, dragging to swap, and the strip after closing.
#include "core/store/SaveZixuan.h"
#include "core/ui/AssetView.h"
#include "core/ui/CandidateCell.h"
#include "core/ui/CodeListEditor.h"
#include "platform/render/RecordingGraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "quotes/ChangeZiXuanViewController.h"
#include "quotes/QuoteKind.h"
#include "quotes/QuotesListViewController.h"
#include "quotes/QuotesTestSupport_test.h"
#include "quotes/SelecteKinds.h"

using namespace platform;

namespace {

// The raw stored text, with codes joined by ",,,"; the tests expect an empty string once the list
// is emptied.
std::string stored(const char* key) {
    return UserDefaults::standardUserDefaults().stringForKey(key);
}

// Adds the codes one by one through the app's own store, so their order here is the order of the
// tiles. Call it before open, since the tests expect the page to show these codes from the start.
void storeList(const char* key, std::initializer_list<const char*> codes) {
    for (const char* c : codes) SaveZixuan::addZixuan(Value(c), key);
}

// The candidate tile showing a name (not a chosen tile of the header).
std::shared_ptr<AssetView> candidate(UiDriver& ui, const std::string& name) {
    // Once a code is chosen, its name is on two tiles, one in the header and one below. The tap
    // style tells them apart: 0 is a candidate. No match gives null.
    auto all = ui.findAll([&](View& v) {
        auto* t = dynamic_cast<AssetView*>(&v);
        return t && t->tapActionStyle() == 0 && t->name->text() == name;
    });
    return all.empty() ? nullptr : std::static_pointer_cast<AssetView>(all.front());
}

// Presses a tile long enough for its long press, moves to a point and lifts.
void drag(UiDriver& ui, const AssetView& tile, Point to) {
    // The centre is read before the press, because the tile moves with the finger. The wait of 0.6
    // s lets the long press begin, and the two-point step reports a small move before the jump to
    // the target.
    const Point from = UiDriver::centerOf(tile);
    ui.press(from);
    ui.advance(0.6);
    ui.moveTo({from.x + 2, from.y});
    ui.moveTo(to);
    ui.release();
    ui.runUntilIdle();
}

// Adds nothing to its base; it gives the gesture test a window without opening an editor page.
class ListEditorTest : public QuotesTest {};

class ChangeZiXuanTest : public QuotesTest {
  protected:
    std::shared_ptr<ChangeZiXuanViewController> page;
    // Builds a new page on each call, so a second call within a test shows what was really stored.
    void open() {
        page = std::make_shared<ChangeZiXuanViewController>();
        scope.show(std::make_shared<XXNavigationController>(page));
        settle();
    }
    // The label showing the text inside the page's header.
    std::shared_ptr<View> inHeader(const std::string& text) {
        // Looks only at the header's direct subviews and returns null when none shows the text, so
        // callers assert before using it.
        for (const auto& v : page->header->subviews())
            if (v->displayText() == text) return v;
        return nullptr;
    }
};

TEST_F(ChangeZiXuanTest, AnEmptyWatchlistHasTheShortHeader) {
    open();
    EXPECT_EQ(page->title(), "编辑自选");
    ASSERT_TRUE(page->header);
    // No entries take the same height as a single row: 45 + 134 = 179.
    EXPECT_EQ(page->header->frame().height(), 179);
    ASSERT_TRUE(inHeader("点击添加自选"));
    EXPECT_EQ(inHeader("点击添加自选")->frame().y(), 95);
    EXPECT_EQ(page->strip->topView->frame().y(), 135);
    EXPECT_EQ(page->strip->buttons.size(), 3u);
    EXPECT_EQ(page->strip->buttons[0]->tag(), 9999);
    // The candidates of the first kind, "贵金属".
    EXPECT_EQ(page->optionZixuan.size(), 18u);
}

// Four codes need a second row, so the header is 2 * 45 + 134 = 224 high and the fourth tile
// starts that row at y 100. Tile tags count from 100000, so index 3 has 100003.
TEST_F(ChangeZiXuanTest, FourCodesMakeTwoRowsAndTheTallerHeader) {
    storeList(QuoteKind::kZixuanKey, {"PMAU", "PMAG", "XAU", "XAG"});
    open();
    EXPECT_EQ(page->header->frame().height(), 224);
    ASSERT_EQ(page->editor->rectArray.size(), 4u);
    EXPECT_EQ(page->editor->rectArray[3]->frame().y(), 100);
    EXPECT_EQ(page->editor->rectArray[2]->name->text(), "伦敦金");
    EXPECT_EQ(page->editor->rectArray[3]->tag(), 100003);
    // The second hint and the strip both lie inside the header.
    EXPECT_LE(page->strip->topView->frame().maxY(), 224);
    EXPECT_GE(inHeader("点击添加自选")->frame().y(), page->editor->rectArray[3]->frame().maxY());
}

// Follows one code through adding, a repeated tap and deletion. The second tap on a highlighted
// candidate must neither store the code twice nor remove it; only the header's tile removes it.
TEST_F(ChangeZiXuanTest, TapsAddAndDeleteCodes) {
    open();
    auto xau = candidate(ui(), "伦敦金");
    ASSERT_TRUE(xau);
    ASSERT_TRUE(ui().tap(xau));
    settle(0.1);
    EXPECT_EQ(stored(QuoteKind::kZixuanKey), "XAU");
    // Looked up again after the change, so the colour is read from the tile now on screen, not
    // from one a reload may have replaced.
    xau = candidate(ui(), "伦敦金");
    EXPECT_EQ(xau->backgroundColor(), Color::rgb(200, 131, 36));
    ASSERT_TRUE(ui().tap(xau));
    settle(0.1);
    EXPECT_EQ(stored(QuoteKind::kZixuanKey), "XAU");
    ASSERT_EQ(page->editor->rectArray.size(), 1u);
    ASSERT_TRUE(ui().tap(page->editor->rectArray[0]));
    settle(0.1);
    EXPECT_EQ(stored(QuoteKind::kZixuanKey), "");
    EXPECT_EQ(candidate(ui(), "伦敦金")->backgroundColor(), Color::rgb(23, 27, 31));
}

TEST_F(ChangeZiXuanTest, DraggingATileOntoAnotherSwapsTheirCodes) {
    storeList(QuoteKind::kZixuanKey, {"PMAU", "PMAG", "XAU", "XAG"});
    open();
    // A copy of the list: after the swap its first entry is still the dragged tile, while the
    // page's own list has the new order.
    auto tiles = page->editor->rectArray;
    // Onto the gap between two tiles: nothing moves.
    const Rect a = tiles[0]->frameInWindow(), b = tiles[1]->frameInWindow();
    // The target lies halfway between the facing edges of two neighbours, so it is inside neither.
    // The order must stay and the tile must return to its starting rectangle.
    drag(ui(), *tiles[0], {(a.maxX() + b.minX()) / 2, a.center().y});
    EXPECT_EQ(stored(QuoteKind::kZixuanKey), "PMAU,,,PMAG,,,XAU,,,XAG");
    EXPECT_EQ(tiles[0]->frame(), page->editor->spaceR);
    // Onto the third tile: the two codes swap, the tiles follow.
    drag(ui(), *tiles[0], tiles[2]->frameInWindow().center());
    EXPECT_EQ(stored(QuoteKind::kZixuanKey), "XAU,,,PMAG,,,PMAU,,,XAG");
    // The tile objects move along with their codes, and the dragged one takes the tag of its new
    // position.
    EXPECT_EQ(page->editor->rectArray[2].get(), tiles[0].get());
    EXPECT_EQ(tiles[0]->tag(), 100002);
    EXPECT_EQ(tiles[0]->backgroundColor(), Color::rgb(23, 27, 31));
    // Reopened, the tiles come in the new order.
    open();
    EXPECT_EQ(page->editor->rectArray[0]->code, "XAU");
}

// The first kind's 18 candidates give way to 3, while the header must remain the very same object.
// Tapping the selected kind again must not deselect it or change the index.
TEST_F(ChangeZiXuanTest, ChoosingAKindChangesTheCandidatesAndKeepsTheHeader) {
    open();
    auto header = page->header;
    ASSERT_TRUE(ui().tap("原油"));
    settle(0.2);
    EXPECT_EQ(page->selectIndex, 1);
    EXPECT_EQ(page->optionZixuan.size(), 3u);
    EXPECT_EQ(page->header, header);
    EXPECT_TRUE(page->strip->buttons[1]->isSelected());
    ASSERT_TRUE(ui().tap("原油"));
    settle(0.2);
    EXPECT_EQ(page->selectIndex, 1);
    EXPECT_TRUE(page->strip->buttons[1]->isSelected());
}

// Opens the chooser the way a user does, through the button of the quotes tab, so the tests can
// also check what closing it does to the tab's strip.
class SelecteKindsTest : public QuotesTest {
  protected:
    std::shared_ptr<QuotesListViewController> tab;
    std::shared_ptr<SelecteKinds> chooser;
    void open() {
        tab = std::make_shared<QuotesListViewController>();
        scope.show(std::make_shared<XXNavigationController>(tab));
        settle();
        ASSERT_TRUE(ui().tap(ui().findAccessibility("kinds")));
        settle();
        chooser = ui().findClass<SelecteKinds>();
        ASSERT_TRUE(chooser);
    }
    std::vector<std::string> tabs() {
        std::vector<std::string> out;
        for (const auto& b : tab->strip->buttons) out.push_back(b->currentTitle());
        return out;
    }
};

TEST_F(SelecteKindsTest, ChoosingAndClosingRebuildsTheStrip) {
    open();
    EXPECT_EQ(chooser->frame(), Rect(0, 0, 320, 451));
    // 153 is the height with nothing chosen; four kinds need one more row of 45, hence 198.
    EXPECT_EQ(chooser->header->frame().height(), 153);
    EXPECT_EQ(SelecteKinds::headerHeight(4), 198);
    auto second = ui().find("点击添加交易所");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame().y(), 95);
    // The headings' texts start off the screen's left edge.
    RecordingGraphicsContext drawn;
    scope.window().paint(drawn);
    for (const char* heading : {"点击删除，长按拖动排序", "点击添加交易所"}) {
        auto op = drawn.findText(heading);
        ASSERT_TRUE(op) << heading;
        EXPECT_GE(op->bounds.x(), 8) << heading;
    }
    ASSERT_TRUE(ui().tap(candidate(ui(), "原油")));
    settle(0.1);
    EXPECT_EQ(stored(QuoteKind::kKindsKey), "2");
    EXPECT_EQ(candidate(ui(), "原油")->backgroundColor(), Color::rgb(200, 131, 36));
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    settle();
    EXPECT_FALSE(ui().findClass<SelecteKinds>());
    // "自选" is in the strip although it was not chosen; the chosen kind follows it.
    EXPECT_EQ(tabs(), (std::vector<std::string>{"自选", "原油"}));
}

// Three tiles stand for four stored codes, so tile 0 belongs to stored position 1. Swapping by
// tile index would have moved "99"; swapping by code gives 99, 3, 2, 1.
TEST_F(SelecteKindsTest, ADragSwapsTheCodesOfItsTwoTiles) {
    // A stored code without a kind shows no tile and does not shift the swap.
    storeList(QuoteKind::kKindsKey, {"99", "1", "2", "3"});
    open();
    auto tiles = chooser->editor->rectArray;
    ASSERT_EQ(tiles.size(), 3u);
    drag(ui(), *tiles[0], tiles[2]->frameInWindow().center());
    EXPECT_EQ(stored(QuoteKind::kKindsKey), "99,,,3,,,2,,,1");
    ASSERT_TRUE(ui().tap(ui().findAccessibility("close")));
    settle();
    // The unknown code gets no tab, and the others follow the stored order.
    EXPECT_EQ(tabs(), (std::vector<std::string>{"自选", "外汇", "原油", "贵金属"}));
}

// The rectangle spans x 10 to 110 and y 10 to 45. A point on any of the four edges is outside,
// while (11, 11), one point in from the corner, is inside.
TEST(CodeListEditorTest, OnlyPointsStrictlyInsideCount) {
    const Rect r(10, 10, 100, 35);
    struct Case {
        Point p;
        bool inside;
    } cases[] = {{{50, 20}, true},  {{10, 20}, false}, {{110, 20}, false},
                 {{50, 10}, false}, {{50, 45}, false}, {{11, 11}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CodeListEditor::thePointInRect(c.p, r), c.inside) << c.p.x << "," << c.p.y;
}

// Tries the tile without an editor: a style 1 tile reports a tap as a delete, a style 0 tile as an
// add.
TEST_F(ListEditorTest, TileGestures) {
    auto host = std::make_shared<View>(Rect(0, 0, 320, 400));
    auto chosen = std::make_shared<AssetView>(Rect(20, 100, 90, 35), 1);
    auto plain = std::make_shared<AssetView>(Rect(150, 100, 90, 35), 0);
    // This tile gets no handlers, so tapping it must do nothing and add no entry to the list.
    auto silent = std::make_shared<AssetView>(Rect(20, 200, 90, 35), 1);
    for (const auto& t : {chosen, plain, silent}) host->addSubview(t);
    auto vc = std::make_shared<ViewController>();
    vc->setView(host);
    scope.show(vc);
    std::vector<std::string> seen;
    for (const auto& t : {chosen, plain}) {
        t->actionFinish = [&](AssetView& v, bool del) {
            seen.push_back((&v == chosen.get() ? "chosen " : "plain ") +
                           std::string(del ? "delete" : "add"));
        };
        t->actionMove = [&](AssetView&, Point p, int phase) {
            seen.push_back("move " + std::to_string(phase) + " " + std::to_string(int(p.x)));
        };
    }
    ASSERT_TRUE(ui().tap(chosen));
    ASSERT_TRUE(ui().tap(plain));
    ASSERT_TRUE(ui().tap(silent));
    EXPECT_EQ(seen, (std::vector<std::string>{"chosen delete", "plain add"}));
    // A candidate has no long press.
    seen.clear();
    ASSERT_TRUE(ui().longPress(plain));
    // Other entries are allowed here; only a move would show that the candidate reacts to a long
    // press.
    for (const auto& s : seen) EXPECT_EQ(s.rfind("move", 0), std::string::npos) << s;
    seen.clear();
    drag(ui(), *chosen, {200, 300});
    ASSERT_GE(seen.size(), 3u);
    // The tile spans x 20 to 110, so its centre is 65. Phase 0 reports the start there, phase 1
    // the two-point step to 67, and phase 2 the lift at 200.
    EXPECT_EQ(seen.front(), "move 0 65");
    EXPECT_EQ(seen[1], "move 1 67");
    EXPECT_EQ(seen.back(), "move 2 200");
    // After the lift the tile must have its normal font size and colour.
    EXPECT_EQ(chosen->name->font().size, 14);
    EXPECT_EQ(chosen->backgroundColor(), Color::rgb(23, 27, 31));
}

}  // namespace
