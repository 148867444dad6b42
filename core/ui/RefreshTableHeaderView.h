// RefreshTableHeaderView: the pull-to-refresh header that sits above the first
// row of a list (BaseTableView). It follows the list's scrolling: past 65
// points of pull it offers "释放立即刷新", released there it starts a refresh
// ("加载中", the list held 60 points down) and tells its delegate; it shows
// when the list was last refreshed and keeps that time in the settings store
// under its time key. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class RefreshTableHeaderView;

class RefreshTableHeaderDelegate {
  public:
    virtual ~RefreshTableHeaderDelegate() = default;
    virtual void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView& view) = 0;
    virtual bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& view) = 0;
    // Seconds since 1970 of the last update.
    virtual double refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView& view) = 0;
};

class RefreshTableHeaderView : public platform::View {
  public:
    enum class State { Normal, Pulling, Loading };
    static constexpr const char* kDefaultTimeKey = "RefreshTableView_LastRefresh";
    // Pull (points) past which a release starts a refresh; the list's top inset while loading.
    static constexpr double kTriggerPull = 65;
    static constexpr double kLoadingInset = 60;

    explicit RefreshTableHeaderView(const platform::Rect& frame);

    void setDelegate(RefreshTableHeaderDelegate* d) { delegate_ = d; }
    RefreshTableHeaderDelegate* delegate() const { return delegate_; }
    const std::string& timeKey() const { return timeKey_; }
    void setTimeKey(const std::string& key) { timeKey_ = key; }

    State state() const { return state_; }
    void setState(State s);
    // Asks the delegate for the last update, shows it and stores it under the time key.
    void refreshLastUpdatedDate();
    // The last-update text shown now.
    std::string lastUpdatedText() const { return lastUpdatedLabel_->text(); }
    std::string statusText() const { return statusLabel_->text(); }

    // Told by the list.
    void refreshScrollViewDidScroll(platform::ScrollView& scrollView);
    void refreshScrollViewDidEndDragging(platform::ScrollView& scrollView);
    void refreshScrollViewDataSourceDidFinishedLoading(platform::ScrollView& scrollView);

    const char* className() const override { return "RefreshTableHeaderView"; }

  private:
    void showStoredTime();
    bool delegateIsLoading();

    RefreshTableHeaderDelegate* delegate_ = nullptr;  // the list that owns this header
    std::string timeKey_ = kDefaultTimeKey;
    State state_ = State::Normal;
    std::shared_ptr<platform::Label> lastUpdatedLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::ImageView> arrow_;
    std::shared_ptr<platform::ActivityIndicator> spinner_;
};
