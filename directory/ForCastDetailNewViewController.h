// ForCastDetailNewViewController: the forecast detail ("预测详情"). The forecast list pushes
// it with the tapped row; it shows the row at once in its header (ForcastHeaderView), asks
// the service for the forecast again (190362), lists the comments (CommentTableViewCell),
// and has a bottom bar with praise (131123) and share (the sharing kit's sheet) and a comment
// input row (60095; after a posted comment, the count 60096 and the list 60097). Praising and
// commenting need a logged-in user; without one the login page opens. Main thread.
#pragma once

#include <memory>
#include <string>

#include "directory/ForcastHeaderView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class ForCastDetailNewViewController : public platform::ViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate,
                                       public platform::TextViewDelegate {
  public:
    static constexpr int kPraiseButtonTag = 1736;
    static constexpr int kShareButtonTag = 1737;
    static constexpr int kPraiseLabelTag = 1011;
    static constexpr int kShareLabelTag = 1012;
    static constexpr double kBarHeight = 49;
    static constexpr double kInputRowHeight = 50;
    static constexpr double kInputHeight = 35;
    static constexpr double kAnimationSeconds = 0.25;
    static constexpr double kReloadAfterComment = 0.2;
    static constexpr double kToastSeconds = 0.5;
    // The share text, filled with the download address.
    static constexpr const char* kShareText =
        "我在观看“行情预判”，视频、互动、交友、看盘，透析市场的秘密，研判投资的意义，众多精彩尽在"
        "这里（APP下载链接：%s）";
    // The application's name, the shared content's title.
    static constexpr const char* kAppDisplayName = "朔衡直播";

    std::string foreCastId;
    platform::Dict detailDict;
    std::string userHeadImage;
    platform::List arrayList;

    void backAction();
    void requestDetail();
    void requestCommentCount();
    void requestComment();
    void initTab();
    void showText();
    void hideText();
    // The view of the bottom bar with that tag when it is a label.
    std::shared_ptr<platform::Label> getLabelWithTag(int tag);
    void buttonAction(int tag);
    void sendButton();
    void sendComment();
    static std::string returnStringWithTime(const std::string& time, const std::string& content);

    // Keyboard notifications.
    void keyboardWillShow(const platform::Notification& n);
    void keyboardWillHide(const platform::Notification& n);

    const std::shared_ptr<ForcastHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<platform::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<platform::View>& bottomTab() const { return bottomTab_; }
    const std::shared_ptr<platform::View>& tabTopView() const { return tabTopView_; }
    const std::shared_ptr<platform::View>& tabEndView() const { return tabEndView_; }
    const std::shared_ptr<platform::TextView>& textview() const { return textview_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The navigation controller sizes the view after it loaded: the table and the bar follow.
    void viewDidLayoutSubviews() override;

    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    bool shouldChangeTextInRange(platform::TextView&, platform::TextRange range,
                                 const std::string& text) override;
    void textViewDidChange(platform::TextView&) override;

  private:
    void presentLogin();
    // Moves the bar so its bottom edge sits at `bottom` (in the view), over 0.25 s.
    void placeBarBottom(double bottom);
    double viewHeight();
    std::shared_ptr<ForCastDetailNewViewController> self();

    std::shared_ptr<ForcastHeaderView> headerView_;
    std::shared_ptr<platform::TableView> _tableView;
    std::shared_ptr<platform::View> bottomTab_;
    std::shared_ptr<platform::View> tabTopView_;
    std::shared_ptr<platform::TextView> textview_;
    std::shared_ptr<platform::View> tabEndView_;
    bool observing_ = false;
    double laidOutHeight_ = 0;
};
