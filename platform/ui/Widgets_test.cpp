/*
 * Drives the stock widgets through simulated taps, typing and clock steps, then checks their state
 * and what their delegates or actions were told. Each test opens a UiTestScope first, which
 * supplies the window, the input helper and the run loop. Views are added to the window before
 * they are tapped, while alerts and sheets are shown through their own calls. Counters and
 * recorded indexes in small local delegates show whether a callback came, and how often.
 */
#include <gtest/gtest.h>

#include "platform/testing/UiTestScope.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform;

TEST(Widgets, SwitchSegmentsAndPages) {
    UiTestScope t;
    auto sw = std::make_shared<Switch>(Rect{10, 10, 0, 0});
    int changes = 0;
    sw->addAction(ControlEventValueChanged, [&](Control&) { ++changes; });
    auto seg = std::make_shared<SegmentedControl>(Rect{10, 60, 200, 30},
                                                  std::vector<std::string>{"我的收藏", "最近收听"});
    // The selection is set before the action is added, so segChanges counts only what the taps
    // cause.
    seg->setSelectedSegmentIndex(0);
    int segChanges = 0;
    seg->addAction(ControlEventValueChanged, [&](Control&) { ++segChanges; });
    auto pages = std::make_shared<PageControl>(Rect{0, 100, 320, 37});
    pages->setNumberOfPages(3);
    t.window().addSubview(sw);
    t.window().addSubview(seg);
    t.window().addSubview(pages);

    t.ui().tap(sw);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(changes, 1);
    // The control spans x 10 to 210, so two equal segments meet at 110 and x = 160 is the middle
    // of the second.
    t.ui().tapAt({160, 75});  // second segment
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    t.ui().tapAt({160, 75});  // already selected: no change
    EXPECT_EQ(segChanges, 1);
    // A tap in the right half moves on by one page, from 0 to 1, and does not jump to the end.
    t.ui().tapAt({300, 118});
    EXPECT_EQ(pages->currentPage(), 1);
    // An index past the end is clamped: with three pages, 9 becomes 2.
    pages->setCurrentPage(9);
    EXPECT_EQ(pages->currentPage(), 2);
}

TEST(Widgets, AlertButtonIndexesAndDelegate) {
    UiTestScope t;
    struct D : AlertViewDelegate {
        std::vector<int> clicked;
        void alertViewClickedButtonAtIndex(AlertView&, int i) override { clicked.push_back(i); }
    };
    auto d = std::make_shared<D>();
    auto a = std::make_shared<AlertView>("提示", "确定退出吗？", d, "取消",
                                         std::vector<std::string>{"确定"});
    // Cancel takes index 0 and the other titles follow from 1, so confirming below reports 1.
    EXPECT_EQ(a->cancelButtonIndex(), 0);
    EXPECT_EQ(a->buttonTitleAtIndex(1), "确定");
    a->show();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(AlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(t.ui().find("确定退出吗？"));
    ASSERT_TRUE(t.ui().tap("确定"));
    EXPECT_EQ(d->clicked, std::vector<int>{1});
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(AlertView::visibleAlerts().empty());

    // A single-button alert with no delegate.
    auto single = std::make_shared<AlertView>("提示", "网络不给力",
                                              std::weak_ptr<AlertViewDelegate>(), "确定");
    single->show();
    ASSERT_TRUE(t.ui().tap("确定"));
    EXPECT_FALSE(single->isVisible());

    // Text input style.
    auto login =
        std::make_shared<AlertView>("进入密码", "", d, "取消", std::vector<std::string>{"确定"});
    // The style is set before show(). The field must then exist and already have the focus, since
    // the typing below is not preceded by a tap.
    login->alertViewStyle = AlertViewStyle::SecureTextInput;
    login->show();
    ASSERT_TRUE(login->textFieldAtIndex(0));
    EXPECT_TRUE(login->textFieldAtIndex(0)->isFirstResponder());
    t.ui().type("1234");
    EXPECT_EQ(login->textFieldAtIndex(0)->text(), "1234");
    t.ui().tap("取消");
    // Cancel is reported to the delegate like other buttons. The alert without a delegate added
    // nothing, so the list is now 1, 0.
    EXPECT_EQ(d->clicked.back(), 0);
}

TEST(Widgets, ActionSheetAndAlertController) {
    UiTestScope t;
    struct D : ActionSheetDelegate {
        // Starts at a value that matches no button index used here, so a callback that never came
        // would fail the check.
        int clicked = -2;
        void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override { clicked = i; }
    };
    auto d = std::make_shared<D>();
    auto s = std::make_shared<ActionSheet>("", d, "取消", "",
                                           std::vector<std::string>{"拍照", "从相册选择"});
    // In a sheet the cancel button comes after the others: they take 0 and 1, cancel takes 2. In
    // an alert it comes first.
    EXPECT_EQ(s->cancelButtonIndex(), 2);
    s->showInView(nullptr);
    ASSERT_TRUE(t.ui().tap("从相册选择"));
    EXPECT_EQ(d->clicked, 1);
    // The same sheet is shown a second time, so closing it must leave it ready for use again.
    s->showInView(nullptr);
    t.ui().tapAt({160, 50});  // the dimmed part: cancel
    EXPECT_EQ(d->clicked, 2);

    // Declared before the controller, so it outlives the handlers that capture it by reference.
    int which = -1;
    AlertController c("分享", "", AlertControllerStyle::Alert);
    c.addAction({"微信", AlertActionStyle::Default, [&] { which = 0; }});
    c.addAction({"取消", AlertActionStyle::Cancel, [&] { which = 1; }});
    c.present();
    ASSERT_TRUE(t.ui().tap("微信"));
    EXPECT_EQ(which, 0);
}

TEST(Widgets, SearchBarDelegate) {
    UiTestScope t;
    struct D : SearchBarDelegate {
        std::string searched;
        int cancels = 0;
        std::string changed;
        void searchBarSearchButtonClicked(SearchBar& b) override { searched = b.text(); }
        void searchBarCancelButtonClicked(SearchBar&) override { ++cancels; }
        void searchBarTextDidChange(SearchBar&, const std::string& s) override { changed = s; }
    };
    auto d = std::make_shared<D>();
    auto bar = std::make_shared<SearchBar>(Rect{0, 64, 320, 44});
    bar->setPlaceholder("搜索房间");
    bar->setDelegate(d);
    bar->setShowsCancelButton(true);
    t.window().addSubview(bar);
    // The placeholder is the text the tap helper looks for, which works while the field is empty.
    // The tap also gives the field the focus that type() needs.
    ASSERT_TRUE(t.ui().tap("搜索房间"));
    t.ui().type("abc");
    EXPECT_EQ(d->changed, "abc");
    // A newline acts as the search key: it triggers the search callback and does not become part
    // of the text, which stays "abc".
    t.ui().type("\n");
    EXPECT_EQ(d->searched, "abc");
    t.ui().tap("取消");
    EXPECT_EQ(d->cancels, 1);
}

TEST(Widgets, CollectionFlowLayoutReuseAndSelection) {
    UiTestScope t;
    struct Grid : CollectionViewDataSource, CollectionViewDelegate {
        int items = 40;
        int made = 0;
        std::vector<IndexPath> selected;
        int numberOfItemsInSection(CollectionView&, int) override { return items; }
        std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv,
                                                                   const IndexPath& ip) override {
            auto c = cv.dequeueReusableCell("tile", ip);
            // A reused cell still has the label from its earlier item. Looking it up by tag avoids
            // stacking a second one, and made counts only the cells that had to be filled from
            // scratch.
            auto l = std::dynamic_pointer_cast<Label>(c->contentView().viewWithTag(5));
            if (!l) {
                ++made;
                l = std::make_shared<Label>(Rect{0, 0, 90, 20});
                l->setTag(5);
                c->contentView().addSubview(l);
            }
            // Set for new and reused cells alike, as a reused label still shows its previous
            // item's text.
            l->setText("格" + std::to_string(ip.row));
            return c;
        }
        std::shared_ptr<View> viewForSupplementaryElement(CollectionView&, const std::string&,
                                                          const IndexPath&) override {
            auto h = std::make_shared<Label>();
            h->setText("头部");
            return h;
        }
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath& ip) override {
            selected.push_back(ip);
        }
    };
    auto grid = std::make_shared<Grid>();
    CollectionViewFlowLayout layout;
    layout.itemSize = {90, 100};
    layout.minimumInteritemSpacing = 10;
    layout.minimumLineSpacing = 10;
    layout.sectionInset = {10, 10, 10, 10};
    layout.headerReferenceSize = {320, 40};
    auto cv = std::make_shared<CollectionView>(Rect{0, 0, 320, 500}, layout);
    cv->registerClass<CollectionViewCell>("tile");
    cv->setDataSource(grid);
    cv->setDelegate(grid);
    t.window().addSubview(cv);
    t.window().layoutIfNeeded();
    // Three per line, the spare width shared: x = 10, 115, 220.
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 0}), Rect(10, 50, 90, 100));
    // The insets leave 300 points, and three items use 270. The spare 30 is split over two gaps of
    // 15, more than the minimum of 10, so the second item starts at 10 + 90 + 15 = 115.
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 1}), Rect(115, 50, 90, 100));
    // Item 3 opens the second line: 50 + 100 + 10 = 160. The first line is at 50 because the
    // header takes 40 and the top inset 10.
    EXPECT_EQ(cv->frameForItemAtIndexPath({0, 3}), Rect(10, 160, 90, 100));
    EXPECT_EQ(cv->frameForHeaderInSection(0), Rect(0, 0, 320, 40));
    // 40 items at three per line need 14 lines with 13 gaps, so the height is 1590.
    EXPECT_DOUBLE_EQ(cv->contentSize().height, 40 + 10 + 14 * 100 + 13 * 10 + 10);
    EXPECT_TRUE(t.ui().find("头部"));
    int first = grid->made;
    for (int y = 0; y <= 1200; y += 100) cv->setContentOffset({0, double(y)});
    // The scroll passes nearly the whole grid, so without reuse the count would climb towards 40.
    // Six extra cells, two lines' worth, are allowed for lines that are partly visible.
    EXPECT_LE(grid->made, first + 6);
    cv->setContentOffset({0, 0});
    // Item 4 is on the second line, so the grid has to be back at the top before its text can be
    // tapped.
    ASSERT_TRUE(t.ui().tap("格4"));
    ASSERT_EQ(grid->selected.size(), 1u);
    EXPECT_EQ(grid->selected[0], (IndexPath{0, 4}));
}

TEST(Widgets, ImageViewFramesAndPlaceholder) {
    UiTestScope t;
    auto iv = std::make_shared<ImageView>(Rect{0, 0, 30, 30});
    iv->setImage("no_such_picture_here");
    // A name that cannot be found gives a placeholder image, not null.
    ASSERT_TRUE(iv->image());
    EXPECT_TRUE(iv->image()->isPlaceholder());
    auto a = Image::withColor(Color::red(), {10, 10});
    auto b = Image::withColor(Color::blue(), {10, 10});
    iv->setAnimationImages({a, b});
    iv->setAnimationDuration(1.0);
    iv->setAnimationRepeatCount(1);
    iv->startAnimating();
    EXPECT_EQ(iv->displayedImage(), a);
    // One second over two images gives each half a second, so the second is due now.
    t.ui().advance(0.5);
    EXPECT_EQ(iv->displayedImage(), b);
    // The clock is now at 1.1 seconds, past the single one-second round, so the animation must
    // have stopped by itself.
    t.ui().advance(0.6);
    EXPECT_FALSE(iv->isAnimating());
    // The smaller ratio wins: 100 / 20 is 5 and 50 / 20 is 2.5, so the image becomes 50 by 50 and
    // is centred at x = (100 - 50) / 2 = 25.
    EXPECT_EQ(contentRect(ContentMode::ScaleAspectFit, {0, 0, 100, 50}, {20, 20}),
              Rect(25, 0, 50, 50));
}

TEST(Widgets, DatePickerSteps) {
    UiTestScope t;
    // Fixes the clock, so the result does not depend on the day the test runs.
    t.loop().clock().setUnixTime(1700000000);
    auto p = std::make_shared<DatePicker>(Rect{0, 300, 320, 216});
    p->datePickerMode = DatePickerMode::Date;
    p->setDate(1700000000);
    // Read back from the picker, so the step is measured from the date it really holds.
    double before = p->date();
    int changes = 0;
    p->addAction(ControlEventValueChanged, [&](Control&) { ++changes; });
    t.window().addSubview(p);
    t.ui().tapAt({300, 500});  // day column, lower half: one day on
    // A day is 86400 seconds. The hour of tolerance also accepts a day of 23 or 25 hours at a
    // clock change.
    EXPECT_NEAR(p->date() - before, 86400, 3600);
    EXPECT_EQ(changes, 1);
    // The limit is now the current date, so the same tap has nowhere to go and must not report a
    // change.
    p->maximumDate = p->date();
    t.ui().tapAt({300, 500});
    EXPECT_EQ(changes, 1);
}
