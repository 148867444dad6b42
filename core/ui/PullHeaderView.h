// PullHeaderView: the pull header of a list, in one of two directions. Down (the
// pull-to-refresh header, RefreshTableHeaderView): it sits above the first row; past 65
// points of pull it offers "释放立即刷新", released there it starts a refresh ("加载中", the list
// held 60 points down) and tells its owner. Up (the load-more twin,
// MoreMessageTableHeaderView): it sits under the last row; past 65 points of pull beyond the
// end it offers "松开加载更多...", released there it tells its owner and holds the list 65
// points up while loading ("加载中..."). Either shows when the list was last updated, as the
// owner answers, and keeps that in the settings store under its time key. The owner (the
// list) answers the three questions of PullHeaderDelegate and tells the header how the list
// scrolls. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class PullHeaderView;

// What a pull header asks the list that owns it.
class PullHeaderDelegate {
  public:
    virtual ~PullHeaderDelegate() = default;
    // Pulled far enough and let go: load.
    virtual void pullHeaderDidTrigger(PullHeaderView& header) = 0;
    virtual bool pullHeaderIsLoading(PullHeaderView& header) = 0;
    // Seconds since 1970 of the last update.
    virtual double pullHeaderLastUpdated(PullHeaderView& header) = 0;
};

class PullHeaderView : public platform::View {
  public:
    enum class Direction { Down, Up };
    enum class State { Normal, Pulling, Loading };
    static constexpr const char* kDefaultTimeKey = "RefreshTableView_LastRefresh";
    // Pull (points) past which a release starts loading.
    static constexpr double kTriggerPull = 65;
    // The list's top inset while a pull down loads.
    static constexpr double kLoadingInset = 60;

    PullHeaderView(const platform::Rect& frame, Direction direction);

    Direction direction() const { return direction_; }
    const std::string& timeKey() const { return timeKey_; }
    void setTimeKey(const std::string& key) { timeKey_ = key; }

    State state() const { return state_; }
    void setState(State s);
    // Asks the owner for the last update, shows it and stores it under the time key (down:
    // the seconds since 1970 as "%f"; up: the text shown).
    void refreshLastUpdatedDate();
    // The last-update text shown now.
    std::string lastUpdatedText() const { return lastUpdatedLabel_->text(); }
    std::string statusText() const { return statusLabel_->text(); }
    // "yyyy/MM/dd hh:mm:a" with "上午"/"下午", in the device's time zone (the up direction's).
    static std::string formatDate(double unixTime);

    // The list that owns the header (not kept alive by it).
    void setDelegate(PullHeaderDelegate* delegate) { delegate_ = delegate; }
    PullHeaderDelegate* delegate() const { return delegate_; }

    // Told by the list.
    void didScroll(platform::ScrollView& scrollView);
    void didEndDragging(platform::ScrollView& scrollView);
    void didFinishLoading(platform::ScrollView& scrollView);

  private:
    // Enters the state; the normal state also refreshes the last update when asked to (not
    // while constructing: no owner can answer yet).
    void enter(State s, bool refreshTime);
    // How far the list is pulled in this header's direction (points).
    double pull(const platform::ScrollView& sv) const;
    void showStoredTime();

    Direction direction_;
    PullHeaderDelegate* delegate_ = nullptr;
    std::string timeKey_ = kDefaultTimeKey;
    State state_ = State::Normal;
    std::shared_ptr<platform::Label> lastUpdatedLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::ImageView> arrow_;
    std::shared_ptr<platform::ActivityIndicator> spinner_;
};
