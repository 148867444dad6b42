// CallPieceHistory: the call robot's popup in the live room: a red title bar, a close button,
// two tabs on the left (the call history and the robot's introduction page) and the chosen
// one on the right. The history asks for its calls 20 at a time (90365): a further page when
// the list is scrolled past its end after a full page, the first page again when it is pulled
// to its top; never a second request while one is under way. The notice of setState covers
// the part of the list in sight, opaque, however the list is scrolled. Closing slides the
// popup out to the left and tells the room. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/CallRobotPanels.h"
#include "platform/foundation/Value.h"
#include "platform/kits/WebView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class CallPieceHistory : public CallHistoryPanel,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
  public:
    static constexpr int kPageSize = 20;
    // The settings key of the introduction page's address (nothing loads while it is empty).
    static constexpr const char* kIntroductionURLKey = "CallRobotIntroURL";

    static std::shared_ptr<CallPieceHistory> make(const platform::Rect& frame);
    explicit CallPieceHistory(const platform::Rect& frame);

    std::string roomId;
    std::string robotId;
    int workingMode = 0;
    bool isShowHistory = false;
    platform::List datalist = platform::Array::make();
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::WebView> decriptionView;

    void setRoomId(const std::string& id) override { roomId = id; }
    void setRobotId(const std::string& id) override { robotId = id; }
    void setWorkingMode(int mode) override { workingMode = mode; }
    void setIsShowHistory(bool shown) override { isShowHistory = shown; }
    void setDelegate(CallHistoryOwner* owner) override { delegate_ = owner; }
    void selectIndex(int index) override;
    void reloadDataList() override;
    void setState(int state) override;

    void closeAction();
    void actionBtn(platform::Button* sender);

    int pageIndex() const { return pageIndex_; }
    bool isLoading() const { return isLoading_; }
    const std::shared_ptr<platform::Label>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<platform::Button>& callPieceBtn() const { return callPieceBtn_; }
    const std::shared_ptr<platform::Button>& descriptionBtn() const { return descriptionBtn_; }

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView& t, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override;
    double heightForHeaderInSection(platform::TableView&, int) override { return 44; }
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& t, int) override;
    void scrollViewDidScroll(platform::ScrollView& sv) override;

    const char* className() const override { return "CallPieceHistory"; }

  private:
    void setUp();
    void loadPage();
    std::shared_ptr<platform::Button> tabButton(const std::string& title, double y, double h);

    CallHistoryOwner* delegate_ = nullptr;
    int pageIndex_ = 1;
    bool isLoading_ = false;
    int stateIndex_ = 0;
    std::size_t lastPageRows_ = 0;
    int generation_ = 0;  // a reload makes the replies of earlier requests stale
    std::shared_ptr<platform::Button> callPieceBtn_;
    std::shared_ptr<platform::Button> descriptionBtn_;
    std::shared_ptr<platform::Label> tipLabel_;
};
