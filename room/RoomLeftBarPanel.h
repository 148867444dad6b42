// RoomLeftBarPanel: the live room's left bar. Its buttons are the analyst, the chat and the
// calls (radio buttons sharing one pop container that slides in beside the bar) and the
// wallet (the wallet panel over the stage). It owns the bar, the pop container with the
// analyst card and the calls list (the analyst's forecasts, request 190360, and the
// "ForecastPush" pushes), and the chat's and the calls' red marks; the chat's list view is
// the chat panel's, shown in the container. The container and the wallet panel are side
// panels of the room (RoomSidePanels): the one opened last lies over the others, and the bar
// marks the button of the one on top. The room screen makes it with the room's context and the
// chat panel, builds it when its view loads and forwards its actions. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class RoomChatPanel;
class RoomMoneyPacketDelegate;

class RoomLeftBarPanel {
  public:
    // Buttons 1359 analyst, 1360 chat, 1361 calls (radio buttons sharing the pop container)
    // and 1362 wallet.
    static constexpr int kAnalystButtonTag = 1359;
    static constexpr int kChatButtonTag = 1360;
    static constexpr int kCallsButtonTag = 1361;
    static constexpr int kWalletButtonTag = 1362;
    static constexpr int kWalletPanelTag = 11333;
    static constexpr int kCardPictureTag = 1108;
    static constexpr int kCardNameTag = 1125;

    // What the bar asks of the rest of the room.
    struct Hooks {
        // The analyst whose calls the calls button loads.
        std::function<std::string()> analystId;
        // The container came in (the bars slide away), and went again (they come back).
        std::function<void()> popShown;
        std::function<void()> popHidden;
        // The delegate of the wallet panel.
        std::weak_ptr<RoomMoneyPacketDelegate> wallet;
    };

    RoomLeftBarPanel(const RoomContext& room, RoomChatPanel& chat);
    ~RoomLeftBarPanel();

    // Builds the bar and its buttons in the room's view.
    void initLeftBar(Hooks hooks);
    // The pop container, the analyst card (its name leaves followWidth free at the right), the
    // calls list and the chat panel.
    void initLeftBarPopView(double followWidth);
    // A radio button opens its pop view, brings it back over the other side panels when one
    // lies over it, and slides it away when it is on top; the wallet button opens the wallet
    // panel, or brings back over the others the one there (or the red-packet form opened
    // from it).
    void actionLeftBar(platform::Button& sender);
    void showPopView(bool show);
    void setNoSele();
    // Marks the button of the side panel on top: a radio button while its pop view is, the
    // wallet button while the wallet panel (or its red-packet form) is; the others are not.
    void refreshMarks();
    // Loads the calls list of an analyst.
    void sentRequestForeCast(const std::string& analystId);
    // "ForecastPush": a new forecast goes to the top of the calls list.
    void recvForecast(const platform::Notification& n);
    // The rich-text markup of a calls row (time: empty for none).
    [[nodiscard]] static std::string returnStringWithTime(const std::string& time,
                                                          const std::string& content);
    // Refreshes the analyst button and the card from the room row.
    void refreshAnalyst();
    // Lights the chat's new-message mark.
    void markNewMessage();
    // The chat panel is the open pop view.
    bool isChatPanelOpen() const { return isShowPop_ && leftBarSelectTag_ == 1; }

    // --- The calls list ---
    int numberOfRowsInSection(platform::TableView& table, int section);
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& table,
                                                                   const platform::IndexPath& ip);
    double heightForRowAtIndexPath(platform::TableView& table, const platform::IndexPath& ip);

    // --- Views and state ---
    std::shared_ptr<platform::Button> leftBarButton(int tag) const;
    const std::shared_ptr<platform::View>& leftBarView() const { return leftBarView_; }
    // The pop container and its two background pieces.
    const std::shared_ptr<platform::View>& popbgView() const { return popbgView_; }
    const std::shared_ptr<platform::ImageView>& topBgImg() const { return topBgImg_; }
    const std::shared_ptr<platform::ImageView>& bottomBgImg() const { return bottomBgImg_; }
    // The analyst card.
    const std::shared_ptr<platform::View>& bigHeadImage() const { return bigHeadImage_; }
    const std::shared_ptr<platform::TableView>& foreCastTable() const { return foreCastTable_; }
    const std::shared_ptr<platform::Label>& noForeCast() const { return noForeCast_; }
    // The chat's new-message mark and the calls' new-forecast mark.
    const std::shared_ptr<platform::ImageView>& msgNew() const { return msgNew_; }
    const std::shared_ptr<platform::ImageView>& forecastNew() const { return forecastNew_; }
    const std::shared_ptr<platform::Button>& chatButton() const { return chatButton_; }
    bool isShowPop() const { return isShowPop_; }
    int leftBarSelectTag() const { return leftBarSelectTag_; }
    // The calls list's rows (the same shared list the table shows).
    platform::List& foreCastData() { return foreCastData_; }

  private:
    class CallsList;
    // The wallet panel in the room's view, or the red-packet form shown in its place; null
    // when there is none.
    std::shared_ptr<platform::View> walletShown() const;
    // Sizes the container (keeping its x) and puts the seam of its background pieces at the
    // height of button `index`'s centre.
    void layoutPop(int index, bool square);

    const RoomContext& room_;
    RoomChatPanel& chat_;
    Hooks hooks_;
    std::shared_ptr<CallsList> calls_;
    // Tells a request's answer whether the bar is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    std::shared_ptr<platform::View> leftBarView_;
    std::shared_ptr<platform::View> popbgView_;
    std::shared_ptr<platform::ImageView> topBgImg_;
    std::shared_ptr<platform::ImageView> bottomBgImg_;
    std::shared_ptr<platform::View> bigHeadImage_;
    std::shared_ptr<platform::TableView> foreCastTable_;
    std::shared_ptr<platform::Label> noForeCast_;
    std::shared_ptr<platform::ImageView> msgNew_;
    std::shared_ptr<platform::ImageView> forecastNew_;
    std::shared_ptr<platform::Button> chatButton_;
    bool isShowPop_ = false;
    int leftBarSelectTag_ = 0;
    platform::List foreCastData_ = platform::Array::make();
};
