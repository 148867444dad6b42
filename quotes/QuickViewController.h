// QuickViewController: the news-flash tab ("快讯"). Four pages side by side in one paged
// scroll view, chosen by a strip of four buttons: the analysts' market forecasts (the
// directory's forecast list, through ForecastListView), the news scoops, the finance calendar
// under its day bar and the radio news with the radio bar (the item read, previous, play/stop,
// next). The tab owns the speech client and drives reading aloud: it starts and stops the
// speech, swallows the completion of a reading it stopped itself, and lets the radio news list
// advance when a reading ends on its own. Made once by the tab frame; main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/SpeechSynthesizer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "quotes/QuickTable.h"

class BaseTableView;
class FanaceCalendar;
class MengLiaoTable;

class QuickViewController : public platform::ViewController,
                            public platform::ScrollViewDelegate,
                            public platform::SpeechSynthesizerDelegate,
                            public QuickTableDelegate {
  public:
    static constexpr int kStripTagBase = 300;
    static constexpr int kPreviousTag = 1404;
    static constexpr int kPlayTag = 1405;
    static constexpr int kNextTag = 1406;
    static constexpr const char* kSpeechTimeout = "20000";

    QuickViewController();
    ~QuickViewController() override;

    void viewDidLoad() override;

    // --- Views and state ---
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::ImageView> buttonImageView;
    std::shared_ptr<QuickTable> quickTableView;
    std::shared_ptr<platform::View> quickViews;
    std::shared_ptr<platform::Label> contentLabel;
    std::shared_ptr<platform::Button> playButton;
    std::shared_ptr<platform::ImageView> gifImageView;
    std::shared_ptr<platform::ImageView> imageStatic;
    std::shared_ptr<platform::SpeechSynthesizer> speechSynthesizerPtr;
    bool playIsOver = false;
    std::shared_ptr<BaseTableView> forecastTableView;
    std::shared_ptr<MengLiaoTable> mengLiaoTable;
    std::shared_ptr<FanaceCalendar> fananceCal;
    std::shared_ptr<platform::Label> dateLabel;
    int goCount = 0;

    // --- What the radio news list calls ---
    void viewContentLabel(const std::string& text) override;
    void viewFirstText(const std::string& text) override;
    std::shared_ptr<platform::SpeechSynthesizer> speechSynthesizer() override {
        return speechSynthesizerPtr;
    }

    // --- Operations ---
    void resulePlay(const std::string& text);
    void stopPlay();
    void actionPaly(platform::Button& sender);
    void switchTableViewAction(platform::Button& sender);
    void buttonFrame(int page);
    void lastFanace();
    void nextFanace();
    void quickScrollToTop();
    // The day n days from now: "yyyy-MM-dd 星期X" in Asia/Shanghai.
    static std::string getDataWeek(int dayOffset);
    // 1 (Sunday) .. 7 -> "星期日" .. "星期六"; "" outside.
    static std::string weekdayStringFromDate(int weekday);

    // --- Speech client callbacks ---
    void onSpeakBegin() override;
    void onSpeakPaused() override;
    void onSpeakResumed() override;
    void onSpeakCancel() override;
    void onCompleted(int errorCode) override;

    // --- Pager ---
    void scrollViewDidEndDecelerating(platform::ScrollView& s) override;

  private:
    void initViews();
    void buildRadioBar(double W);
    void buildScoopsPage(double W, double pagerH);
    void buildCalendarPage(double W, double H, double pagerH);
    void selectStripButton(int page);
    void showSpeaking(bool speaking);

    platform::NotificationCenter::ObserverId pushObserver_{};
    platform::NotificationCenter::ObserverId stopObserver_{};
    platform::ScheduledCall pendingReading_;
};
