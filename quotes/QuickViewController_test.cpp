// The news-flash tab against the stand-in: reading aloud every item in order into the WAV
// sink, a row tapped during a reading, the play/stop button, "STOPSPEAK", the pager and its
// strip, and the day bar.
#include "quotes/QuickViewController.h"

#include <algorithm>
#include <cstdlib>

#include "core/ui/ForecastListView.h"
#include "platform/foundation/Dates.h"
#include "quotes/FanaceCalendar.h"
#include "quotes/MengLiaoTable.h"
#include "quotes/NewsTestSupport_test.h"

using namespace platform;

namespace {

class QuickViewTest : public NewsTest {
  protected:
    std::shared_ptr<QuickViewController> tab;
    std::shared_ptr<XXNavigationController> nav;

    void open() {
        tab = std::make_shared<QuickViewController>();
        nav = std::make_shared<XXNavigationController>(tab);
        scope.show(nav);
        settle();
        // The radio page, where the radio bar is.
        EXPECT_TRUE(ui().tap("电台快讯"));
        ui().settle();
    }
    std::shared_ptr<SpeechSynthesizer> speech() { return tab->speechSynthesizer(); }
    void tapTag(int tag) {
        auto b = std::dynamic_pointer_cast<Button>(tab->view()->viewWithTag(tag));
        ASSERT_TRUE(b) << tag;
        ASSERT_TRUE(ui().tap(b)) << tag;
    }
    bool selected(int tag) {
        auto b = std::dynamic_pointer_cast<Button>(tab->view()->viewWithTag(tag));
        return b && b->isSelected();
    }
};

TEST_F(QuickViewTest, ReadsEveryItemAloudInOrderIntoTheWavSink) {
    setNewsFlash(3);
    open();
    EXPECT_EQ(tab->title(), "快讯");
    ASSERT_EQ(tab->quickTableView->data->count(), 3u);
    EXPECT_EQ(tab->contentLabel->text(), "快讯0");
    int stops = 0;
    auto id = NotificationCenter::defaultCenter().addObserver(
        "STOPSPEAK", [&](const Notification&) { ++stops; });
    tapTag(QuickViewController::kPlayTag);
    EXPECT_TRUE(selected(QuickViewController::kPlayTag));
    // Each reading that ends leaves its audio behind; the list then moves on by itself.
    std::vector<std::string> readTexts;
    std::vector<size_t> audioEnds;
    uint64_t seen = 0;
    ASSERT_TRUE(loop().runUntil(
        [&] {
            const uint64_t done = speech()->readingsCompleted();
            if (done > seen) {
                seen = done;
                audioEnds.push_back(audioOutputTotals().captured.size());
                readTexts.push_back(tab->contentLabel->text());
            }
            return stops > 0;
        },
        std::chrono::seconds(60)));
    NotificationCenter::defaultCenter().removeObserver(id);
    // The label moved on after each of the first two readings and stayed on the last.
    EXPECT_EQ(readTexts, (std::vector<std::string>{"快讯1", "快讯2", "快讯2"}));
    EXPECT_EQ(tab->quickTableView->currentNum, 2);
    EXPECT_FALSE(speech()->isSpeaking());
    EXPECT_FALSE(selected(QuickViewController::kPlayTag));
    EXPECT_TRUE(ui().exists("已经播放到最后一条了..."));
    const auto audio = audioOutputTotals().captured;
    ASSERT_EQ(audioEnds.size(), 3u);
    size_t from = 0;
    for (size_t end : audioEnds) {
        int loudest = 0;
        for (size_t i = from; i < end; ++i) loudest = std::max(loudest, std::abs(int(audio[i])));
        EXPECT_GT(loudest, 1000) << "reading ending at " << end;
        from = end;
    }
}

TEST_F(QuickViewTest, ARowTappedDuringAReadingIsReadAfterThePause) {
    setNewsFlash(5);
    open();
    setAudio(AudioSinkKind::WavManual);  // readings never end by themselves
    tapTag(QuickViewController::kPlayTag);
    ASSERT_TRUE(speech()->isSpeaking());
    tab->quickTableView->didSelectRowAtIndexPath(*tab->quickTableView, IndexPath::forRow(3, 0));
    // Stopped at once, its completion swallowed: the list does not advance.
    EXPECT_FALSE(speech()->isSpeaking());
    EXPECT_FALSE(tab->playIsOver);
    EXPECT_EQ(tab->contentLabel->text(), "快讯3");
    EXPECT_TRUE(selected(QuickViewController::kPlayTag));
    ui().advance(0.4);
    EXPECT_FALSE(speech()->isSpeaking());
    ui().advance(0.2);
    EXPECT_TRUE(speech()->isSpeaking());
    EXPECT_EQ(tab->quickTableView->currentNum, 3);
    // Two taps inside the pause: only the last one is read.
    tab->quickTableView->didSelectRowAtIndexPath(*tab->quickTableView, IndexPath::forRow(1, 0));
    tab->quickTableView->didSelectRowAtIndexPath(*tab->quickTableView, IndexPath::forRow(4, 0));
    EXPECT_TRUE(speech()->isSpeaking());
    ui().advance(0.6);
    EXPECT_TRUE(speech()->isSpeaking());
    EXPECT_EQ(tab->quickTableView->currentNum, 4);
    EXPECT_EQ(tab->contentLabel->text(), "快讯4");
}

TEST_F(QuickViewTest, PlayStopAndAnotherTabStopTheReading) {
    setNewsFlash(3);
    open();
    setAudio(AudioSinkKind::WavManual);
    tapTag(QuickViewController::kPlayTag);
    ASSERT_TRUE(speech()->isSpeaking());
    ASSERT_TRUE(loop().runUntil([&] { return !tab->gifImageView->isHidden(); }));
    EXPECT_TRUE(tab->imageStatic->isHidden());
    tapTag(QuickViewController::kPlayTag);  // stop
    EXPECT_FALSE(speech()->isSpeaking());
    EXPECT_FALSE(selected(QuickViewController::kPlayTag));
    EXPECT_TRUE(tab->gifImageView->isHidden());
    tapTag(QuickViewController::kPlayTag);  // the radio bar's text again
    EXPECT_TRUE(speech()->isSpeaking());
    EXPECT_EQ(tab->quickTableView->currentNum, 0);
    // Choosing another tab posts "STOPSPEAK".
    NotificationCenter::defaultCenter().postNotificationName("STOPSPEAK");
    EXPECT_FALSE(speech()->isSpeaking());
    EXPECT_FALSE(selected(QuickViewController::kPlayTag));
    EXPECT_FALSE(tab->imageStatic->isHidden());
    // A row tapped just before "STOPSPEAK" is not read after the pause either.
    tapTag(QuickViewController::kPlayTag);
    tab->quickTableView->didSelectRowAtIndexPath(*tab->quickTableView, IndexPath::forRow(2, 0));
    NotificationCenter::defaultCenter().postNotificationName("STOPSPEAK");
    ui().advance(1);
    EXPECT_FALSE(speech()->isSpeaking());
    // Previous and next move the cursor and read.
    tapTag(QuickViewController::kPreviousTag);
    EXPECT_EQ(tab->quickTableView->currentNum, 1);
    EXPECT_TRUE(speech()->isSpeaking());
    tapTag(QuickViewController::kNextTag);
    ui().advance(0.6);
    EXPECT_EQ(tab->contentLabel->text(), "快讯2");
}

TEST_F(QuickViewTest, PagerStripAndDayBar) {
    scope.loop().clock().setWallTime(WallTime(std::chrono::seconds(1710475200)));  // 12:00 Shanghai
    open();
    const double W = 320;
    ASSERT_TRUE(selected(303));
    EXPECT_FALSE(selected(300));
    ASSERT_TRUE(ui().tap("财经日历"));
    ui().settle();
    EXPECT_TRUE(selected(302));
    EXPECT_FALSE(selected(300));
    EXPECT_EQ(tab->buttonImageView->frame().origin.x, W / 2);
    EXPECT_EQ(tab->scrollView->contentOffset().x, 2 * W);
    // A swipe that comes to rest on the scoops page.
    tab->scrollView->setContentOffset(Point{W, 0});
    tab->scrollViewDidEndDecelerating(*tab->scrollView);
    ui().settle();
    EXPECT_TRUE(selected(301));
    EXPECT_FALSE(selected(302));
    EXPECT_EQ(tab->buttonImageView->frame().origin.x, W / 4);
    // The day bar counts days from today.
    EXPECT_EQ(tab->dateLabel->text(), "2024-03-15 星期五");
    tab->lastFanace();
    tab->lastFanace();
    EXPECT_EQ(tab->dateLabel->text(), "2024-03-13 星期三");
    EXPECT_EQ(tab->goCount, -2);
    EXPECT_EQ(QuickViewController::weekdayStringFromDate(1), "星期日");
    EXPECT_EQ(QuickViewController::weekdayStringFromDate(8), "");
}

TEST_F(QuickViewTest, TheBackToTopButtonLeavesTheLastRowClear) {
    // A full page (another page offered below it) and a last page (nothing more to load).
    for (int items : {20, 12}) {
        setNewsFlash(items);
        open();
        auto& list = *tab->quickTableView;
        ASSERT_EQ(list.data->count(), size_t(items));
        // The back-to-top button, known by its picture.
        const auto found = ui().findAll([](View& v) {
            auto* b = dynamic_cast<Button*>(&v);
            auto img = b ? b->imageForState(ControlStateNormal) : nullptr;
            return img && img->name() == "alerts_top_nor";
        });
        ASSERT_EQ(found.size(), 1u);
        const auto top = found.front();
        const double end = list.contentSize().height - list.bounds().height();
        ASSERT_GT(end, 0) << items;
        list.setContentOffset({0, end});
        scope.window().layoutIfNeeded();
        const Rect last =
            list.convertRect(list.rectForRowAtIndexPath(IndexPath::forRow(items - 1, 0)), nullptr);
        EXPECT_LE(last.maxY(), top->frameInWindow().y()) << items;
        // Its date is on screen, above the button.
        auto cell =
            static_cast<TableView&>(list).cellForRowAtIndexPath(IndexPath::forRow(items - 1, 0));
        ASSERT_TRUE(cell) << items;
        auto time = cell->contentView().viewWithTag(QuickTable::kTimeTag);
        ASSERT_TRUE(time);
        EXPECT_LE(time->frameInWindow().maxY(), top->frameInWindow().y()) << items;
        EXPECT_LE(time->frameInWindow().maxY(), list.frameInWindow().maxY()) << items;
        // The button still takes the list to its top.
        ASSERT_TRUE(ui().tap(top));
        ui().settle();
        EXPECT_EQ(list.contentOffset().y, 0) << items;
    }
}

TEST_F(QuickViewTest, TheForecastPageComesFromTheRegisteredMaker) {
    int made = 0;
    ForecastListView::registerMaker([&](const Rect& frame, int status) {
        ++made;
        EXPECT_EQ(status, 0);
        return std::make_shared<BaseTableView>(frame);
    });
    open();
    ForecastListView::registerMaker(nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(tab->forecastTableView);
    EXPECT_EQ(tab->forecastTableView->superview(), tab->scrollView);
    EXPECT_EQ(tab->mengLiaoTable->frame().origin.x, 320);
    EXPECT_EQ(tab->fananceCal->superview()->frame().origin.x, 640);
}

}  // namespace
