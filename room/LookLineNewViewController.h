// LookLineNewViewController: the screen of one analyst's live room, landscape right only. A
// room list makes it through Pages, hands it the room number (setRoomId) and the room row
// (setDicts: the list's own dictionary, kept for the screen's life) and presents it modally.
// Loading its view sets the room up once: the main link is made sure of, the enter command
// goes out, the stage (picture layer, video carrier and loading layer), the market-watch
// button and panel, the stage button and the two bars are built, and a video room starts its
// stream. The room observes pushes only while it is on screen; it leaves with the leave
// command, closes its live audio and resets the player. Main thread.
//
// The screen is composed of panels that share its RoomContext: the stage, the bars, the chat,
// the left bar, the market panel, the tickers and the notice board. It builds them in its
// set-up, forwards its operations and the pushes it observes to them and ties together what
// concerns several of them. The left bar's pop container, the wallet panel and its red-packet
// form and the call-robot panel share the area beside the bar (RoomSidePanels): the one opened
// last lies on top; the root view (RoomView) tells them of the views that leave it.
//
// Geometry: L and S are the long and the short side of the screen, u = (S - 80) / 4 - 15 the
// width of the left bar; the stage is (u, 20, L - u, S - 80).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/ui/CallRobotPanels.h"
#include "core/ui/LoginPage.h"
#include "core/ui/RoomMoneyPacketDelegate.h"
#include "core/ui/RoomScreen.h"
#include "market/data/ParamObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "room/RoomBarsPanel.h"
#include "room/RoomCallRobotPanel.h"
#include "room/RoomChatPanel.h"
#include "room/RoomContext.h"
#include "room/RoomLeftBarPanel.h"
#include "room/RoomMarketPanel.h"
#include "room/RoomNoticePanel.h"
#include "room/RoomPacketsPanel.h"
#include "room/RoomStagePanel.h"
#include "room/RoomTickersPanel.h"

class LookLineNewViewController : public platform::ViewController,
                                  public RoomScreen,
                                  public LoginPageDelegate,
                                  public platform::AlertViewDelegate,
                                  public RoomMoneyPacketDelegate {
  public:
    static constexpr int kStageButtonTag = RoomBarsPanel::kStageButtonTag;

    LookLineNewViewController();
    ~LookLineNewViewController() override;

    // --- Inputs, set by the opener before presentation ---
    void setRoomId(const std::string& roomId) override { context_.roomId = roomId; }
    const std::string& roomId() const { return context_.roomId; }
    // The room row, kept as the same shared dictionary.
    void setDicts(const platform::Dict& dicts) override { context_.row = dicts; }
    const platform::Dict& dicts() const { return context_.row; }
    // What the room's panels share.
    const RoomContext& context() const { return context_; }

    // The base address of the video streams (see RoomStagePanel).
    static void setVideoBaseURL(const std::string& base) { RoomStagePanel::setVideoBaseURL(base); }
    static std::string videoBaseURL() { return RoomStagePanel::videoBaseURL(); }
    [[nodiscard]] static std::string videoBaseOfEndpoint(const std::string& endpoint) {
        return RoomStagePanel::videoBaseOfEndpoint(endpoint);
    }
    [[nodiscard]] static std::string streamAddress(const std::string& base,
                                                   const std::string& roomId) {
        return RoomStagePanel::streamAddress(base, roomId);
    }

    // --- Presentation ---
    unsigned supportedInterfaceOrientations() const override {
        return platform::OrientationMaskLandscapeRight;
    }
    bool shouldAutorotate() const override { return false; }
    platform::StatusBarStyle preferredStatusBarStyle() const override {
        return platform::StatusBarStyle::LightContent;
    }
    bool prefersStatusBarHidden() const override { return false; }

    // --- Lifecycle ---
    // The root view: a RoomView, which tells the side panels of the views that leave it.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // --- The room ---
    // The enter command (also called by the login page when it closes).
    void intoPlayNow() override;
    // Sends the leave command, closes the live audio, resets the player and dismisses.
    void exitRoom();
    // Dismisses without animation; afterwards stops the room's deferred work.
    void back();
    // Builds the stage and the bars.
    void initView();
    // Switches the market-watch mode (the watch-mode button).
    void changMode(platform::Button& sender) { market_->changMode(sender); }
    // Top bar's back button: the leave confirmation.
    void backAction(platform::Button& sender);
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    // --- The bars and the stage button (the bars panel's; these forward to it) ---
    RoomBarsPanel& bars() { return *bars_; }
    // The stage button: slides the bars away and back.
    void hiddenButtonAction(platform::Button& sender) { bars_->hindenbtn(sender); }
    void hindenbtn(platform::Button& sender) { bars_->hindenbtn(sender); }
    void zanButton(platform::Button& sender) { bars_->zanButton(sender); }
    void likeAna(platform::Button& sender) { bars_->likeAna(sender); }
    void storeUpAction(platform::Button& sender) { bars_->storeUpAction(sender); }
    void shareAction(platform::Button& sender) { bars_->shareAction(sender); }
    void shareQucik(const std::string& text) { bars_->shareQucik(text); }
    [[nodiscard]] static std::string shareText(const platform::Dictionary& row) {
        return RoomBarsPanel::shareText(row);
    }
    static constexpr const char* kAppDisplayName = RoomBarsPanel::kAppDisplayName;
    // "ZANCOUNTNOT", "INITPLAYNOW", "VIEWPLAYTIME": the bars' counts and play time.
    void zanCount(const platform::Notification& n) { bars_->zanCount(n); }
    void initPlayDetail(const platform::Notification& n) { bars_->initPlayDetail(n); }
    void viewPlayTime(const platform::Notification& n) { bars_->viewPlayTime(n); }
    using PlayTime = RoomBarsPanel::PlayTime;
    [[nodiscard]] static std::optional<PlayTime> readPlayTime(const platform::Bytes& body) {
        return RoomBarsPanel::readPlayTime(body);
    }

    // --- The stage and its playback (the stage panel's; these forward to it) ---
    RoomStagePanel& stage() { return *stage_; }
    void playMovies() { stage_->playMovies(); }
    void openPlayer(const platform::Notification& n) { stage_->openPlayer(n); }
    void openVoice() { stage_->openVoice(); }
    void deleteVoice() { stage_->deleteVoice(); }
    void soundClose(platform::Button& sender) { stage_->soundClose(sender); }
    void mediaPlayerPrepared(platform::MediaPlayer& player) { stage_->mediaPlayerPrepared(player); }
    void mediaPlayerPlaybackComplete(platform::MediaPlayer& player) {
        stage_->mediaPlayerPlaybackComplete(player);
    }
    void mediaPlayerError(platform::MediaPlayer& player, int code) {
        stage_->mediaPlayerError(player, code);
    }
    void applicationWillResignActive() { stage_->applicationWillResignActive(); }
    static constexpr const char* kStreamEndedText = RoomStagePanel::kStreamEndedText;
    static constexpr const char* kStreamUnavailableText = RoomStagePanel::kStreamUnavailableText;
    void showStageNotice(const std::string& text) { stage_->showStageNotice(text); }

    // --- Chat ---
    RoomChatPanel& chat() { return *chat_; }
    // The panel's send button: a guest gets the login page, an empty text a toast.
    void groupTalkSend() { chat_->groupTalkSend(); }
    // Sends and shows a text message (any text): the gift and red-packet pages' greetings.
    void sendMessage(const std::string& text) { chat_->sendMessage(text); }
    // The chat panel is the open pop view.
    bool isChatPanelOpen() const { return leftBar_->isChatPanelOpen(); }

    // --- The left bar and its pop views ---
    RoomLeftBarPanel& leftBar() { return *leftBar_; }
    static constexpr int kChatButtonTag = RoomLeftBarPanel::kChatButtonTag;
    static constexpr int kWalletButtonTag = RoomLeftBarPanel::kWalletButtonTag;
    static constexpr int kWalletPanelTag = RoomLeftBarPanel::kWalletPanelTag;
    // The bar, and the robot picture and panel of a robot room.
    void initLeftBar();
    // The pop container with the analyst card, the calls list and the chat panel.
    void initLeftBarPopView();
    void actionLeftBar(platform::Button& sender) { leftBar_->actionLeftBar(sender); }
    // Loads the calls list of an analyst.
    void sentRequestForeCast(const std::string& analystId) {
        leftBar_->sentRequestForeCast(analystId);
    }
    // The chat button (kept for callers of the chat alone).
    void chatButtonAction(platform::Button& sender) { actionLeftBar(sender); }
    // Refreshes the analyst button and the card from the room row.
    void refreshAnalyst() { leftBar_->refreshAnalyst(); }
    std::shared_ptr<platform::Button> leftBarButton(int tag) const {
        return leftBar_->leftBarButton(tag);
    }
    // The robot picture: slides the call-robot panel in and out.
    void popDetail() { callRobot_->popDetail(); }
    void resetIsShowHistory(bool shown) { callRobot_->resetIsShowHistory(shown); }

    // --- The notice board ---
    RoomNoticePanel& notice() { return *notice_; }
    void initNotice();
    void showNotic(platform::Button& sender) { notice_->showNotic(sender); }
    void hideNotic(platform::Button&) { notice_->hideNotic(); }

    // --- State pushes that concern several panels ---
    // "PLAYCOLOSE": the broadcast starts (active 2), pauses (4) or ends (12).
    void playClose(const platform::Notification& n);
    // "RecvPicture": the analyst shows a picture.
    void recvPicture(const platform::Notification& n);
    // "HidePicture": the analyst takes it away.
    void hidePicture();
    // Refreshes the room's analyst from his profile (110061).
    void getAnayInfo(const std::string& analystId);

    // --- The market panel: the analyst's chart and the market-watch panel ---
    RoomMarketPanel& market() { return *market_; }
    void initKline() { market_->initKline(); }
    void redrawKline(const DrawList& items) { market_->redrawKline(items); }
    // The analyst's chart shows this instrument and cycle (codes): the top bar's names.
    void viewPingzhong(const std::string& code, const std::string& cycle) {
        market_->viewPingzhong(code, cycle);
    }

    // --- The tickers: instruments and news along the bottom edge ---
    RoomTickersPanel& tickers() { return *tickers_; }
    void initZhishu() { tickers_->initZhishu(); }
    void initQuickNews() { tickers_->initQuickNews(); }
    // "QUOTELISTSDATA": the ticker's quotes and the watch panel's header.
    void quoteListData(const platform::Notification& n) { tickers_->quoteListData(n); }
    // "QiuckNewsPush": a news flash goes in front of the news line.
    void recvNews(const platform::Notification& n) { tickers_->recvNews(n); }
    void scrollZhishu() { tickers_->scrollZhishu(); }
    void scheduleTickerRoll() { tickers_->scheduleTickerRoll(); }
    void dealNews() { tickers_->dealNews(); }
    void runNews() { tickers_->runNews(); }
    // Cancels the tickers' pending steps.
    void stopTickers() { tickers_->stopTickers(); }
    [[nodiscard]] static std::string tickerChange(double last, double close) {
        return RoomTickersPanel::tickerChange(last, close);
    }
    static constexpr size_t kMaxQuickNews = RoomTickersPanel::kMaxQuickNews;

    // --- The call robot (the panel's; these forward to it) ---
    RoomCallRobotPanel& callRobot() { return *callRobot_; }
    // "RecvCallPiece": a pushed call.
    void recvCallPiece(const platform::Notification& n) { callRobot_->recvCallPiece(n); }
    void hidePushCall() { callRobot_->hidePushCall(); }
    // A tap on the pushed-call card: opens the call history.
    void showHistory() { callRobot_->showHistory(); }
    // The pushed-call card of a robot room.
    void initPushCall();

    // --- State shared by the room's parts ---
    // The analyst on air (the calls button loads his calls).
    std::string anayId;

    // --- red packets and gifts (the panel's; these forward to it) ---
    RoomPacketsPanel& packets() { return *packets_; }
    static constexpr int kPacketCardTag = RoomPacketsPanel::kPacketCardTag;
    void initRedPacket() { packets_->build(topBarFrame().maxY()); }
    void requestRedPacket() { packets_->requestRedPacket(); }
    void showPacket() { packets_->showPacket(); }
    void timerAction() { packets_->timerAction(); }
    [[nodiscard]] static std::string sencondToString(int seconds) {
        return RoomPacketsPanel::sencondToString(seconds);
    }
    void getSnatchPacket() { packets_->getSnatchPacket(); }
    void clickPacketAction() { packets_->clickPacketAction(); }
    void chaiAction() { packets_->chaiAction(); }
    void listAction() { packets_->listAction(); }
    void closePacket() { packets_->closePacket(); }
    void recvRedPacket(const platform::Notification& n) { packets_->recvRedPacket(n); }
    // The wallet panel's "红包打赏": the red-packet form over the room.
    void showPushPacket() override { packets_->showPushPacket(); }
    // A prop tile of the wallet panel: the gift page for that prop.
    void showFindAnalyst(const platform::Dict& prop) override;

    // Geometry of the screen the room was built for.
    // Where the bottom bar and the watch panel go (see the layout in
    // LookLineNewViewController.cpp).
    platform::Rect topBarFrame() const;
    platform::Rect bottomBarFrame() const;
    platform::Rect watchPanelFrame() const;
    // The instrument and news tickers along the bottom edge, 30 points each.
    static constexpr double kTickersHeight = 60;
    double L() const { return context_.L; }
    double S() const { return context_.S; }
    double u() const { return context_.u; }

  private:
    void registerObservations();
    void removeObservations();
    bool isVideoRoom() const { return context_.isVideoRoom(); }
    bool isThisRoom(const platform::Value& envelope) const;
    void presentLogin();
    RoomChatPanel::Hooks chatHooks();
    // The top bar's category: the chart's names, "直播" over the picture layer, or the video
    // room's own.
    void showChartNames();

    RoomContext context_;
    // The stage and the bars first: the other panels' hooks reach them until the end.
    std::unique_ptr<RoomStagePanel> stage_ = std::make_unique<RoomStagePanel>(context_);
    std::unique_ptr<RoomBarsPanel> bars_ = std::make_unique<RoomBarsPanel>(context_);
    std::unique_ptr<RoomNoticePanel> notice_ = std::make_unique<RoomNoticePanel>(context_);
    std::unique_ptr<RoomChatPanel> chat_ = std::make_unique<RoomChatPanel>(context_, chatHooks());
    std::unique_ptr<RoomLeftBarPanel> leftBar_ =
        std::make_unique<RoomLeftBarPanel>(context_, *chat_);
    std::unique_ptr<RoomMarketPanel> market_ = std::make_unique<RoomMarketPanel>(context_);
    std::unique_ptr<RoomTickersPanel> tickers_ = std::make_unique<RoomTickersPanel>(context_);
    std::unique_ptr<RoomPacketsPanel> packets_ = std::make_unique<RoomPacketsPanel>(context_);
    std::unique_ptr<RoomCallRobotPanel> callRobot_ = std::make_unique<RoomCallRobotPanel>(context_);
    std::shared_ptr<int> observerOwner_ = std::make_shared<int>(0);
};
