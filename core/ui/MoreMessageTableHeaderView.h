// MoreMessageTableHeaderView: a pull-up twin of the refresh header, meant to
// sit under the last row: past 65 points of pull beyond the end it offers
// "松开加载更多...", released there it tells its delegate and holds the list
// 65 points up while loading ("加载中..."). Kept for lists that want it; no
// list uses it at present. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class MoreMessageTableHeaderView;

class MoreMessageTableHeaderDelegate {
  public:
    virtual ~MoreMessageTableHeaderDelegate() = default;
    virtual void moreTableHeaderDidTriggerRefresh(MoreMessageTableHeaderView& view) = 0;
    virtual bool moreTableHeaderDataSourceIsLoading(MoreMessageTableHeaderView& view) = 0;
    // Seconds since 1970 of the last update.
    virtual double moreTableHeaderDataSourceLastUpdated(MoreMessageTableHeaderView& view) = 0;
};

class MoreMessageTableHeaderView : public platform::View {
  public:
    enum class State { Normal, Pulling, Loading };
    static constexpr double kTriggerPull = 65;

    explicit MoreMessageTableHeaderView(const platform::Rect& frame);

    void setDelegate(MoreMessageTableHeaderDelegate* d) { delegate_ = d; }
    State state() const { return state_; }
    void setState(State s);
    void refreshLastUpdatedDate();
    std::string statusText() const { return statusLabel_->text(); }
    std::string lastUpdatedText() const { return lastUpdatedLabel_->text(); }
    // "yyyy/MM/dd hh:mm:a" with "上午"/"下午", in the device's time zone.
    static std::string formatDate(double unixTime);

    void moreScrollViewDidScroll(platform::ScrollView& scrollView);
    void moreScrollViewDidEndDragging(platform::ScrollView& scrollView);
    void moreScrollViewDataSourceDidFinishedLoading(platform::ScrollView& scrollView);

    const char* className() const override { return "MoreMessageTableHeaderView"; }

  private:
    bool loading();
    double pullPastEnd(platform::ScrollView& sv) const;

    MoreMessageTableHeaderDelegate* delegate_ = nullptr;
    State state_ = State::Normal;
    std::shared_ptr<platform::Label> lastUpdatedLabel_;
    std::shared_ptr<platform::Label> statusLabel_;
    std::shared_ptr<platform::ImageView> arrow_;
    std::shared_ptr<platform::ActivityIndicator> spinner_;
};
