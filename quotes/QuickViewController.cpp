/*
 * Builds a four-page pager with a button strip and turns the radio news list into a chain of
 * spoken readings. The list owns the cursor: a tapped row, a previous or next step, or an
 * automatic advance comes back through viewContentLabel, which shows the text and starts the
 * speech. When a reading completes, onCompleted asks the list for the next item, unless playIsOver
 * says the tab stopped that reading itself. The flag must therefore be set before the speech
 * client is stopped and cleared before a new reading starts. Views must exist before the observers
 * and the speech client are connected.
 */
#include "quotes/QuickViewController.h"

#include <algorithm>
#include <chrono>

#include "BuildSettings.h"
#include "core/ui/ForecastListView.h"
#include "core/util/Notifications.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Log.h"
#include "platform/render/Image.h"
#include "platform/ui/Screen.h"
#include "quotes/FanaceCalendar.h"
#include "quotes/MengLiaoTable.h"

using namespace platform;

namespace {

// The order is the page order: an index here is also the page number and the offset from
// kStripTagBase.
constexpr const char* kStripTitles[] = {"行情预判", "新闻猛料", "财经日历", "电台快讯"};
// The silence between stopping one reading and starting the one that replaces it.
constexpr auto kRestartDelay = std::chrono::milliseconds(500);

// Each page is one screen wide, so this width converts between page numbers and scroll offsets.
double quickScreenW() {
    return Screen::main().size().width;
}
double quickScreenH() {
    return Screen::main().size().height;
}

}  // namespace

QuickViewController::QuickViewController() = default;

// Ends both notification subscriptions and drops a reading still waiting for its pause, so neither
// outlives the tab.
QuickViewController::~QuickViewController() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(pushObserver_);
    center.removeObserver(stopObserver_);
    pendingReading_.cancel();
}

void QuickViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Comes first because the push observer below takes a weak copy of quickTableView. Taken
    // before the list exists, that copy would stay empty and pushes would be dropped.
    initViews();
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<QuickTable> list = quickTableView;
    pushObserver_ = center.addObserver(Notifications::QiuckNewsPush, [list](const Notification& n) {
        if (auto l = list.lock()) l->recvNews(n);
    });
    // The notification center holds just a weak pointer, so the subscription does not keep the tab
    // alive.
    std::weak_ptr<QuickViewController> weak = selfAs<QuickViewController>();
    stopObserver_ = center.addObserver(Notifications::STOPSPEAK, [weak](const Notification&) {
        if (auto self = weak.lock()) self->stopPlay();
    });
    setTitle("快讯");
    (void)SpeechUtility::createUtility(FL_SPEECH_APP_ID, kSpeechTimeout);  // once per process
    // The client is shared, so the settings below apply to whoever else uses it. As its delegate,
    // the tab receives the begin, pause and completion callbacks that drive the icons and the
    // advance.
    speechSynthesizerPtr = SpeechSynthesizer::sharedInstance();
    speechSynthesizerPtr->setDelegate(selfAs<SpeechSynthesizerDelegate>());
    speechSynthesizerPtr->setParameter("50", SpeechSynthesizer::kSpeed);
    speechSynthesizerPtr->setParameter("50", SpeechSynthesizer::kVolume);
    speechSynthesizerPtr->setParameter("xiaoyan", SpeechSynthesizer::kVoiceName);
    speechSynthesizerPtr->setParameter("8000", SpeechSynthesizer::kSampleRate);
    speechSynthesizerPtr->setParameter("", SpeechSynthesizer::kAudioPath);
}

void QuickViewController::initViews() {
    const double W = quickScreenW(), H = quickScreenH();
    // Existing subviews are removed first, so building again would not stack a second set of views
    // on the old one.
    auto root = view();
    while (!root->subviews().empty()) root->subviews().back()->removeFromSuperview();

    buttonImageView = std::make_shared<ImageView>(Rect{0, 40, W / 4, 4});
    buttonImageView->setBackgroundColor(Color::red());
    root->addSubview(buttonImageView);
    std::weak_ptr<QuickViewController> weak = selfAs<QuickViewController>();
    for (int i = 0; i < 4; ++i) {
        auto b = std::make_shared<Button>(Rect{i * W / 4, 0, W / 4, 40});
        b->setTitle(kStripTitles[i]);
        b->titleLabel().setFont(Font::system(14));
        b->setTitleColor(Color::black());
        b->setTitleColor(Color::red(), ControlStateSelected);
        b->setTag(kStripTagBase + i);
        b->setSelected(i == 0);
        // The tab owns its view, which holds the button and its action. A strong capture would
        // close that ring and keep the tab from being freed.
        b->addAction(ControlEventTouchUpInside, [weak](Control& c) {
            if (auto self = weak.lock()) self->switchTableViewAction(static_cast<Button&>(c));
        });
        root->addSubview(b);
    }

    const double pagerH = H - 157;
    scrollView = std::make_shared<ScrollView>(Rect{0, 44, W, pagerH});
    scrollView->setBackgroundColor(Color::clear());
    // Four widths of content with paging on make the pager rest at whole multiples of W, which
    // scrollViewDidEndDecelerating relies on to find the page.
    scrollView->setContentSize(Size{4 * W, pagerH});
    scrollView->pagingEnabled = true;
    scrollView->bounces = false;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->setDelegate(selfAs<ScrollViewDelegate>());
    root->addSubview(scrollView);

    // Gives a list its pull gestures: down asks for the first page again, up for the next one. The
    // blocks receive the list as an argument and capture nothing, so a list does not hold itself.
    auto wire = [](BaseTableView& list) {
        list.setPullDownBlock([](BaseTableView& l) { l.sentRequest(); });
        list.setPullUpBlock([](BaseTableView& l) { l.sentMoreRequest(); });
        list.setFirstLoad(true);
    };

    // Page 0: the forecasts of all analysts.
    forecastTableView = ForecastListView::make(Rect{0, 0, W, pagerH}, 0);
    wire(*forecastTableView);
    scrollView->addSubview(forecastTableView);

    // Page 1: the news scoops.
    buildScoopsPage(W, pagerH);
    if (mengLiaoTable) wire(*mengLiaoTable);

    // Page 2: the finance calendar under its day bar.
    buildCalendarPage(W, H, pagerH);
    if (fananceCal) wire(*fananceCal);

    // Page 3: the radio news.
    auto radio = std::make_shared<View>(Rect{3 * W, 0, W, H - 135});
    radio->setBackgroundColor(Color::clear());
    scrollView->addSubview(radio);
    // Creates quickViews, so it has to run before the next line adds that view to the page.
    buildRadioBar(W);
    radio->addSubview(quickViews);
    quickTableView = std::make_shared<QuickTable>(Rect{0, 40, W, pagerH - 40});
    wire(*quickTableView);
    quickTableView->setQuickDelegate(selfAs<QuickTableDelegate>());
    radio->addSubview(quickTableView);
    const Rect rb = radio->bounds();
    // The radio page is H - 135 high, so the button spans H - 215 to H - 175. That keeps it inside
    // the pager, which shows only the first H - 157 of the page.
    auto top = std::make_shared<Button>(Rect{rb.size.width - 60, rb.size.height - 80, 40, 40});
    top->setImage("alerts_top_nor");
    top->setImage("alerts_top_press", ControlStateSelected);
    top->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->quickScrollToTop();
    });
    radio->addSubview(top);
    // Scrolled to its end, the list's last row lies clear above the button.
    quickTableView->setBottomClearance(quickTableView->frame().maxY() - top->frame().y() + 5);
}

// Lays out the bar from left to right: icon, text, three buttons. The two icons share one
// rectangle with one of them hidden, and showSpeaking swaps them. The bar starts in its silent
// state.
void QuickViewController::buildRadioBar(double W) {
    quickViews = std::make_shared<View>(Rect{0, 0, W, 40});
    quickViews->setBackgroundColor(Color::clear());
    auto bg = std::make_shared<ImageView>(Rect{0, 0, W, 40});
    bg->setImage(Image::named("alerts_radio_bg"));
    quickViews->addSubview(bg);
    const Rect icon{5, 11, 16, 22};
    gifImageView = std::make_shared<ImageView>(icon);
    gifImageView->setImage(Image::named("flash_voice"));
    gifImageView->setHidden(true);
    quickViews->addSubview(gifImageView);
    imageStatic = std::make_shared<ImageView>(icon);
    imageStatic->setImage(Image::named("audiosuspend"));
    quickViews->addSubview(imageStatic);
    const double iconRight = icon.origin.x + icon.size.width;
    contentLabel = std::make_shared<Label>(Rect{iconRight + 10, 0, W - (iconRight + 5) - 120, 40});
    contentLabel->setFont(Font::system(12));
    contentLabel->setTextColor(Color::white());
    contentLabel->setBackgroundColor(Color::clear());
    quickViews->addSubview(contentLabel);
    const char* images[] = {"alerts_radio_back_nor", "alerts_play_nor", "alerts_radio_forward_nor"};
    const double labelRight = contentLabel->frame().origin.x + contentLabel->frame().size.width;
    std::weak_ptr<QuickViewController> weak = selfAs<QuickViewController>();
    for (int i = 0; i < 3; ++i) {
        auto b = std::make_shared<Button>(Rect{labelRight + 40 * i, 0, 40, 40});
        b->setImage(images[i]);
        // Yields 1404, 1405 and 1406, so the three tag constants must stay consecutive and in the
        // order of the images.
        b->setTag(kPreviousTag + i);
        b->addAction(ControlEventTouchUpInside, [weak](Control& c) {
            if (auto self = weak.lock()) self->actionPaly(static_cast<Button&>(c));
        });
        // The play button alone has a selected picture, for stopping. It is kept in a member
        // because the tab changes its state from outside the tap handler.
        if (i == 1) {
            b->setImage("alertssuspended_nor", ControlStateSelected);
            playButton = b;
        }
        quickViews->addSubview(b);
    }
}

// --- Page switching ---

void QuickViewController::selectStripButton(int page) {
    // Sets all four buttons, so at most one is selected. A page outside 0 to 3 would deselect them
    // all.
    for (int i = 0; i < 4; ++i)
        if (auto b = std::dynamic_pointer_cast<Button>(view()->viewWithTag(kStripTagBase + i)))
            b->setSelected(i == page);
}

// Strip, pager and underline are all moved here, without waiting for the pager's callback. On a
// 320-point screen tag 302 gives page 2 and offset 640.
void QuickViewController::switchTableViewAction(Button& sender) {
    const int page = sender.tag() - kStripTagBase;
    selectStripButton(page);
    scrollView->setContentOffset(Point{page * quickScreenW(), 0}, true);
    buttonFrame(page);
}

void QuickViewController::buttonFrame(int page) {
    auto underline = buttonImageView;
    const double W = quickScreenW();
    // The underline is captured by shared pointer, so it stays valid for the animation even if the
    // tab goes away. Page 2 at width 320 puts it at x = 160.
    View::animate(0.1, [underline, page, W] {
        Rect f = underline->frame();
        f.origin.x = page * W / 4;
        underline->setFrame(f);
    });
}

// Brings strip and underline in line after a swipe. The division truncates, so it counts on the
// pager resting on a whole page: offset 320 at width 320 is page 1.
void QuickViewController::scrollViewDidEndDecelerating(ScrollView& s) {
    if (&s != scrollView.get()) return;
    const int page = int(s.contentOffset().x / quickScreenW());
    buttonFrame(page);
    selectStripButton(page);
}

// --- Day bar ---

std::string QuickViewController::weekdayStringFromDate(int weekday) {
    static const char* kNames[] = {"星期日", "星期一", "星期二", "星期三",
                                   "星期四", "星期五", "星期六"};
    // The range check guards the array: 6 picks index 5, "星期五", while 0 and 8 give an empty text.
    return weekday >= 1 && weekday <= 7 ? kNames[weekday - 1] : "";
}

// Shifts the current instant by whole days of 86400 seconds and takes date and weekday from that
// same instant in the same zone, so the two agree. At noon on 2024-03-15 in Shanghai, -2 gives
// "2024-03-13 星期三". The time comes from the run loop's clock, which lets a test set it.
std::string QuickViewController::getDataWeek(int dayOffset) {
    const auto wall = RunLoop::main().clock().wallNow();
    const double now =
        std::chrono::duration<double>(wall.time_since_epoch()).count() + dayOffset * 86400.0;
    const auto parts = Dates::components(now, Dates::kShanghai);
    return Dates::format(now, "yyyy-MM-dd", Dates::kShanghai) + " " +
           weekdayStringFromDate(parts.weekday);
}

void QuickViewController::quickScrollToTop() {
    const Rect b = quickTableView->bounds();
    // A rectangle as large as the visible area and placed at the origin is fully visible only when
    // the list is at its top.
    quickTableView->scrollRectToVisible(Rect{0, 0, b.size.width, b.size.height}, true);
}

// --- Reading aloud ---

void QuickViewController::showSpeaking(bool speaking) {
    gifImageView->setHidden(!speaking);
    imageStatic->setHidden(speaking);
}

// Reads a text at once if the client is silent, otherwise stops it and waits 0.5 s. If rows 1 and
// 4 are tapped in quick succession during a reading, the first tap stops the speech and schedules
// row 1. The second finds the client silent, cancels row 1 and reads row 4 immediately.
void QuickViewController::viewContentLabel(const std::string& text) {
    contentLabel->setText(text);
    pendingReading_.cancel();
    if (speechSynthesizerPtr && speechSynthesizerPtr->isSpeaking()) {
        stopPlay();
        std::weak_ptr<QuickViewController> weak = selfAs<QuickViewController>();
        pendingReading_ = RunLoop::main().schedule(kRestartDelay, [weak, text] {
            if (auto self = weak.lock()) self->resulePlay(text);
        });
    } else {
        resulePlay(text);
    }
    // Has to follow stopPlay, which deselects the button. It shows the reading as on during the
    // pause too.
    playButton->setSelected(true);
}

// Changes the text without starting speech. The play button later reads whatever stands here.
void QuickViewController::viewFirstText(const std::string& text) {
    contentLabel->setText(text);
}

// Starts a reading now, replacing one that is waiting or running.
void QuickViewController::resulePlay(const std::string& text) {
    pendingReading_.cancel();
    // A reading still running is stopped here, its completion swallowed like any stopped one.
    if (speechSynthesizerPtr->isSpeaking()) {
        // Set before the stop because the completion can arrive while stopSpeaking is still
        // running. Without the flag, onCompleted would advance the list and start an unwanted
        // reading.
        playIsOver = true;
        speechSynthesizerPtr->stopSpeaking();
    }
    // A stop with nothing to complete can leave the flag set. Cleared here, it cannot swallow the
    // new reading's own completion, which must advance the list.
    playIsOver = false;
    speechSynthesizerPtr->startSpeaking(text);
}

// Serves the play button, "STOPSPEAK" and a change of text alike. The checks below let it run
// before the speech client or the views exist.
void QuickViewController::stopPlay() {
    // A reading waiting for its 0.5 s pause is dropped as well.
    pendingReading_.cancel();
    playIsOver = true;
    if (speechSynthesizerPtr) speechSynthesizerPtr->stopSpeaking();
    if (playButton) playButton->setSelected(false);
    if (gifImageView) showSpeaking(false);
}

// Previous and next go to the list, which moves its cursor and calls viewContentLabel if there is
// an item to read.
void QuickViewController::actionPaly(Button& sender) {
    switch (sender.tag()) {
        case kPreviousTag:
            quickTableView->playLast();
            break;
        case kNextTag:
            quickTableView->playNext();
            break;
        case kPlayTag: {
            // Flipped first, so the button holds the wanted state, which is then compared with
            // what the client is doing. Starting reads the bar's text from its beginning and
            // leaves the cursor where it is.
            sender.setSelected(!sender.isSelected());
            const bool speaking = speechSynthesizerPtr->isSpeaking();
            if (sender.isSelected() && !speaking)
                resulePlay(contentLabel->text());
            else if (!sender.isSelected() && speaking)
                stopPlay();
            break;
        }
        default:
            break;
    }
}

// A reading that failed does not advance the list. A stopped one uses up playIsOver, so one flag
// swallows one completion.
void QuickViewController::onCompleted(int errorCode) {
    if (errorCode != 0) return;
    log("over");
    if (playIsOver) {
        playIsOver = false;  // a reading this tab stopped
        return;
    }
    // Normally this leads back to viewContentLabel and the next reading. On the last item the list
    // posts "STOPSPEAK" instead, and stopPlay resets button and icon.
    quickTableView->autoPlayNext();
}

// The icons follow what the client reports, while the play button follows what was asked for. The
// two can differ briefly, as in the pause between readings.
void QuickViewController::onSpeakBegin() {
    showSpeaking(true);
}
void QuickViewController::onSpeakResumed() {
    showSpeaking(true);
}
void QuickViewController::onSpeakPaused() {
    showSpeaking(false);
}
void QuickViewController::onSpeakCancel() {
    showSpeaking(false);
}

// The list and the day label move separately, so goCount has to change by one for each step of the
// list. Otherwise the date shown would not match the entries below it.
void QuickViewController::lastFanace() {
    fananceCal->lastNews();
    --goCount;
    dateLabel->setText(getDataWeek(goCount));
}

// The mirror of lastFanace. The counter has no bounds here, so it can pass 0 into future days.
void QuickViewController::nextFanace() {
    fananceCal->nextNews();
    ++goCount;
    dateLabel->setText(getDataWeek(goCount));
}

void QuickViewController::buildScoopsPage(double W, double pagerH) {
    mengLiaoTable = std::make_shared<MengLiaoTable>(Rect{W, 0, W, pagerH});
    mengLiaoTable->setBackgroundColor(Color::rgb(235, 240, 245));
    scrollView->addSubview(mengLiaoTable);
}

// Page 2 has a day bar with two arrows and the date, and the list from y = 44. The smaller of the
// two heights is pagerH - 44: at H = 568 the candidates are 397 and 367, and 367 ends exactly with
// the pager.
void QuickViewController::buildCalendarPage(double W, double H, double pagerH) {
    auto page = std::make_shared<View>(Rect{2 * W, 0, W, H - 135});
    page->setBackgroundColor(Color::rgb(226, 224, 223));
    scrollView->addSubview(page);
    std::weak_ptr<QuickViewController> weak = selfAs<QuickViewController>();
    auto last = std::make_shared<Button>(Rect{0, 0, 40, 40});
    last->setImage("alerts_calendar_on_nor");
    last->setImage("alerts_calendar_on_press", ControlStateHighlighted);
    last->setImage("alerts_calendar_on_press", ControlStateSelected);
    last->setBackgroundColor(Color::clear());
    last->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->lastFanace();
    });
    page->addSubview(last);
    auto next = std::make_shared<Button>(Rect{W - 40, 0, 40, 40});
    next->setImage("alerts_calendar_down_nor");
    next->setImage("alerts_calendar_down_press", ControlStateHighlighted);
    next->setImage("alerts_calendar_down_press", ControlStateSelected);
    next->setBackgroundColor(Color::clear());
    next->addAction(ControlEventTouchUpInside, [weak](Control&) {
        if (auto self = weak.lock()) self->nextFanace();
    });
    page->addSubview(next);
    // Counter and label start together at today, since later steps compute the label from the
    // counter alone.
    goCount = 0;
    dateLabel = std::make_shared<Label>(Rect{40, 0, W - 80, 44});
    dateLabel->setTextColor(Color::black());
    dateLabel->setTextAlignment(TextAlignment::Center);
    dateLabel->setFont(Font::system(14));
    dateLabel->setText(getDataWeek(0));
    page->addSubview(dateLabel);
    // The list ends with the pager, above the tab bar, so that its last rows can be seen.
    fananceCal = std::make_shared<FanaceCalendar>(Rect{0, 44, W, std::min(H - 171, pagerH - 44)});
    fananceCal->setBackgroundColor(Color::rgb(235, 240, 245));
    page->addSubview(fananceCal);
}
