// The radio news list against the stand-in: its pages and their footer, the radio bar's text
// after a first page, the pushes (10015) during a reading and without one, the cursor's moves
// and both ends, and the cursor after a refresh that shortened the list.
#include "quotes/QuickTable.h"

#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "quotes/NewsTestSupport_test.h"

using namespace platform;

namespace {

// Stands in for the tab: it records what the list hands over instead of showing or reading it.
// Texts to be read aloud land in read, texts that are merely displayed land in shown. No speech
// starts by itself here, so a test that needs a reading in progress starts one on this
// synthesizer.
struct RadioBar : QuickTableDelegate {
    std::vector<std::string> read, shown;
    std::shared_ptr<SpeechSynthesizer> speech = std::make_shared<SpeechSynthesizer>();
    void viewContentLabel(const std::string& text) override { read.push_back(text); }
    void viewFirstText(const std::string& text) override { shown.push_back(text); }
    std::shared_ptr<SpeechSynthesizer> speechSynthesizer() override { return speech; }
};

class QuickTableTest : public NewsTest {
  protected:
    std::shared_ptr<QuickTable> list;
    std::shared_ptr<RadioBar> bar = std::make_shared<RadioBar>();
    int stops = 0;
    NotificationCenter::ObserverId stopObserver = 0;
    NotificationCenter::ObserverId pushObserver = 0;

    void SetUp() override {
        NewsTest::SetUp();
        list = std::make_shared<QuickTable>(Rect{0, 0, 320, 400});
        list->setQuickDelegate(bar);
        scope.window().addSubview(list);
        stopObserver = NotificationCenter::defaultCenter().addObserver(
            "STOPSPEAK", [this](const Notification&) { ++stops; });
        // As the tab does: the list itself observes the pushes.
        pushObserver = NotificationCenter::defaultCenter().addObserver(
            "QiuckNewsPush", [this](const Notification& n) { list->recvNews(n); });
    }
    // Both observer callbacks capture the fixture, so they are removed before it goes away. A
    // later post would otherwise call into a destroyed test.
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(stopObserver);
        NotificationCenter::defaultCenter().removeObserver(pushObserver);
        bar->speech->stopSpeaking();
        NewsTest::TearDown();
    }
    void load(int items) {
        setNewsFlash(items);
        list->sentRequest();
        settle();
    }
    // Asks the list for the cell as its data source, so the text colour reflects the cursor at the
    // moment of the call. The result is null if the tagged view is no Label.
    std::shared_ptr<Label> rowLabel(int row) {
        auto cell = list->cellForRowAtIndexPath(*list, IndexPath::forRow(row, 0));
        return std::dynamic_pointer_cast<Label>(
            cell->contentView().viewWithTag(QuickTable::kTextTag));
    }
};

TEST_F(QuickTableTest, TwentyItemsOfferAnotherPageNineteenDoNot) {
    for (auto [items, more] : {std::pair{19, false}, std::pair{20, true}}) {
        load(items);
        EXPECT_EQ(list->data->count(), size_t(items));
        EXPECT_EQ(list->isMore, more) << items;
        EXPECT_EQ(!list->moreButton()->isHidden(), more) << items;
    }
}

TEST_F(QuickTableTest, FirstPageIndexIsTextLaterPagesAreNumbers) {
    // 45 items arrive as pages of 20, 20 and 5, and the short third page turns isMore off. The
    // first request quotes its index as "1", while the third sends a bare 3.
    load(45);
    list->sentMoreRequest();
    settle();
    list->sentMoreRequest();
    settle();
    const auto sent = requestJsons("160601");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[0].find("\"PageIndex\":\"1\""), std::string::npos) << sent[0];
    EXPECT_NE(sent[2].find("\"PageIndex\":3"), std::string::npos) << sent[2];
    EXPECT_EQ(list->pages, 3);
    EXPECT_EQ(list->data->count(), 45u);
    EXPECT_FALSE(list->isMore);
}

TEST_F(QuickTableTest, AFirstPageOfOneItemLeavesTheRadioBarAlone) {
    load(1);
    EXPECT_TRUE(bar->shown.empty());
    list->setCurrentNum(0);
    load(3);
    EXPECT_EQ(bar->shown, std::vector<std::string>{"快讯0"});
}

TEST_F(QuickTableTest, APushDuringAReadingKeepsTheCursorOnTheItemRead) {
    load(5);
    list->didSelectRowAtIndexPath(*list, IndexPath::forRow(2, 0));
    EXPECT_EQ(bar->read, std::vector<std::string>{"快讯2"});
    setAudio(AudioSinkKind::WavManual);  // the reading goes on until stopped
    // RadioBar just records the tapped text, so the speech is started by hand. The list then finds
    // its delegate's synthesizer busy when the push arrives.
    bar->speech->startSpeaking("快讯2");
    waitNotifications("QiuckNewsPush", 1, [&] { EXPECT_EQ(service::pushNewsFlash(svc), 1u); });
    ASSERT_EQ(list->data->count(), 6u);
    EXPECT_EQ(list->getContent(0), "现货黄金短线拉升，日内涨幅扩大至1%");
    // The pushed item goes in at index 0, which shifts the item being read from row 2 to row 3.
    // The cursor and the gray colour must shift with it.
    EXPECT_EQ(list->currentNum, 3);
    EXPECT_EQ(rowLabel(3)->textColor(), Color::gray());
    EXPECT_EQ(rowLabel(2)->textColor(), Color::black());
    EXPECT_TRUE(bar->shown.size() == 1);  // the first page's text only
    // The reading ends on its own: reading goes on with the newest item, once.
    bar->speech->stopSpeaking();
    // The push left its mark, so the first advance jumps from 3 to the new item at 0. That uses
    // the mark up, and the second advance is an ordinary step from 0 to 1.
    list->autoPlayNext();
    EXPECT_EQ(list->currentNum, 0);
    EXPECT_EQ(bar->read.back(), list->getContent(0));
    list->autoPlayNext();
    EXPECT_EQ(list->currentNum, 1);
}

TEST_F(QuickTableTest, APushWithNothingReadShowsTheNewItem) {
    load(5);
    // With no reading in progress the cursor keeps its index across the push, and the radio bar
    // shows the new text.
    list->setCurrentNum(2);
    waitNotifications("QiuckNewsPush", 1, [&] { EXPECT_EQ(service::pushNewsFlash(svc), 1u); });
    EXPECT_EQ(bar->shown.back(), "现货黄金短线拉升，日内涨幅扩大至1%");
    EXPECT_EQ(list->currentNum, 2);
    EXPECT_TRUE(list->isNew);
    // A push without its keys makes an item of empty texts.
    NotificationCenter::defaultCenter().postNotificationName("QiuckNewsPush",
                                                             Value(Dictionary::make({{"x", 1}})));
    EXPECT_EQ(list->data->count(), 7u);
    EXPECT_EQ(list->getContent(0), "");
    // The mark is checked before settling, which shows that sending the request clears it, not the
    // answer. Settling afterwards lets the request finish inside this test.
    list->sentRequest();  // a first page clears the mark
    EXPECT_FALSE(list->isNew);
    settle();
}

TEST_F(QuickTableTest, BothEndsStopReadingWithTheirToast) {
    load(3);
    // At index 0 there is no previous item, so the list posts "STOPSPEAK", shows its toast and
    // leaves the cursor alone.
    list->playLast();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(list->currentNum, 0);
    EXPECT_TRUE(ui().exists("已经播放到第一条了..."));
    ui().advance(1.6);
    EXPECT_FALSE(ui().exists("已经播放到第一条了..."));
    list->playNext();
    list->playNext();
    EXPECT_EQ(bar->read, (std::vector<std::string>{"快讯1", "快讯2"}));
    list->isNew = true;
    list->autoPlayNext();  // the last item: no next one, the mark stays
    EXPECT_EQ(stops, 2);
    EXPECT_TRUE(list->isNew);
    EXPECT_TRUE(ui().exists("已经播放到最后一条了..."));
    list->playLast();
    EXPECT_EQ(list->currentNum, 1);
    EXPECT_EQ(rowLabel(1)->textColor(), Color::gray());
}

TEST_F(QuickTableTest, TheCursorStaysInsideTheListAfterARefresh) {
    load(5);
    list->setCurrentNum(4);
    // The cursor at 4 lies outside a list of 2 and is pulled back to the last index, 1. The bar
    // shows that item's text, not the first one's.
    load(2);
    EXPECT_EQ(list->currentNum, 1);
    EXPECT_EQ(bar->shown.back(), "快讯1");
    list->playNext();  // at the end now
    EXPECT_EQ(list->currentNum, 1);
    EXPECT_TRUE(bar->read.empty());
    // An empty list puts the cursor at 0, where no item exists. Moving either way must then read
    // nothing, and getContent gives an empty text instead of failing.
    load(0);
    EXPECT_EQ(list->currentNum, 0);
    list->playNext();
    list->playLast();
    EXPECT_TRUE(bar->read.empty());
    EXPECT_EQ(list->getContent(0), "");
}

}  // namespace
