#include "room/LookLineNewViewController.h"

#include <algorithm>

#include "core/net/CommonObject.h"
#include "core/net/UtilsPacket.h"
#include "core/ui/AppShell.h"
#include "core/ui/LinkStateBanner.h"
#include "core/ui/Pages.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "market/data/DrawLineData.h"
#include "market/draw/ChartAllView.h"
#include "platform/foundation/Log.h"
#include "platform/render/Color.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"
#include "room/RoomView.h"
#include "room/TopAndBottomView.h"

using namespace platform;

LookLineNewViewController::LookLineNewViewController() = default;

LookLineNewViewController::~LookLineNewViewController() {
    NotificationCenter::defaultCenter().removeObserver(observerOwner_);
    packets_->stop();
}

// --- Set-up ---

void LookLineNewViewController::loadView() {
    auto root = std::make_shared<RoomView>(Screen::main().bounds());
    root->setBackgroundColor(Color::clear());
    std::weak_ptr<RoomSidePanels> panels = context_.sidePanels;
    root->subviewLeaving = [panels](const View& leaving) {
        if (auto p = panels.lock()) p->viewLeaving(leaving);
    };
    setView(root);
}

void LookLineNewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (!context_.row) context_.row = Dictionary::make();
    const Size screen = Screen::main().size();
    context_.L = std::max(screen.width, screen.height);
    context_.S = std::min(screen.width, screen.height);
    context_.u = (context_.S - 80) / 4 - 15;
    view()->setFrame({0, 0, context_.L, context_.S});
    context_.sidePanels->setHost(view());
    context_.screen = std::static_pointer_cast<ViewController>(shared_from_this());
    context_.presentLogin = [this] { presentLogin(); };
    market_->watchModeChanged = [this](bool watching) {
        // Watching, the panel's chart buttons at its foot stay within reach.
        const double height = watching ? watchPanelFrame().maxY() - 40 : context_.S;
        if (const auto& button = bars_->stageButton())
            button->setFrame({context_.u, 0, context_.L, height});
    };
    market_->chartNamesChanged = [this] { showChartNames(); };
    tickers_->watchQuote = [this](const Dict& quote) { market_->setWatchQuote(quote); };
    stage_->audioControlsShown = [this](bool shown) { bars_->showAudioControls(shown); };

    anayId = context_.row->objectForKey("AnalystId").description();
    if (!context_.row->hasKey("AnalystId")) anayId.clear();
    view()->setBackgroundColor(Color::black());
    CommonObject::sharedInstance()->initTcp();
    initKline();
    intoPlayNow();
    initZhishu();
    initQuickNews();
    initView();
    // red packets and gifts
    requestRedPacket();

    auto strip = std::make_shared<View>(Rect{0, 0, context_.L, 20});
    strip->setBackgroundColor(Color::black());
    view()->addSubview(strip);
    // While the link is lost (the room's chat and pushes with it), a strip over the stage says
    // it is coming back: right under the top bar, whose back button and title stay readable.
    const Rect top = topBarFrame();
    view()->addSubview(LinkStateBanner::make(top.x(), top.maxY(), top.width()));
}

void LookLineNewViewController::initView() {
    const Rect stageFrame{context_.u, 20, context_.L - context_.u, context_.S - 80};
    LookLineNewViewController* self = this;

    // The player's pause on becoming inactive is observed with the room's pushes: it ends
    // when the room goes off screen.
    if (stage_->build(stageFrame))
        NotificationCenter::defaultCenter().addObserver(
            observerOwner_, Application::kWillResignActiveNotification,
            [self](const Notification&) { self->applicationWillResignActive(); });
    playMovies();

    market_->initWatch({topBarFrame().width() - 100, 0, 80, 40}, watchPanelFrame());
    initLeftBar();

    bars_->initStageButton({context_.u, 0, context_.L, context_.S});
    // red packets and gifts
    initRedPacket();

    bars_->build(topBarFrame(), bottomBarFrame());
    const auto& top = bars_->top();
    const auto& bottom = bars_->bottom();
    top->backBtn->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->backAction(static_cast<Button&>(c)); }, this);
    market_->attachBars(top, bottom);
    bottom->soundButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->soundClose(static_cast<Button&>(c)); }, this);

    if (context_.row->hasKey("id") && context_.row->objectForKey("id").integerValue() !=
                                          context_.row->objectForKey("AnalystId").integerValue())
        getAnayInfo(context_.row->objectForKey("id").description());
    initPushCall();  // market panel, tickers, call pushes
    initLeftBarPopView();
    initNotice();
}

// --- Appearing and disappearing ---

void LookLineNewViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    registerObservations();
    Application::shared().setIdleTimerDisabled(true);
    Application::shared().setStatusBarHidden(false);
    if (auto shell = AppShell::shared()) shell->setIsAppearVedioRoom(true);
}

void LookLineNewViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    removeObservations();
    Application::shared().setIdleTimerDisabled(false);
    if (auto shell = AppShell::shared()) shell->setIsAppearVedioRoom(false);
}

void LookLineNewViewController::registerObservations() {
    auto& center = NotificationCenter::defaultCenter();
    LookLineNewViewController* self = this;
    center.addObserver(observerOwner_, Notifications::entryroom,
                       [self](const Notification& n) { self->openPlayer(n); });
    center.addObserver(observerOwner_, Notifications::ExitVedioRoom,
                       [self](const Notification&) { self->exitRoom(); });
    center.addObserver(observerOwner_, Notifications::GROUNTALK,
                       [self](const Notification& n) { self->chat_->groupTalkRecevice(n); });
    center.addObserver(observerOwner_, Notifications::GROUNTALK_HISTORY,
                       [self](const Notification& n) { self->chat_->groupTalkHistoryRecevice(n); });
    center.addObserver(observerOwner_, Notifications::ZANCOUNTNOT,
                       [self](const Notification& n) { self->zanCount(n); });
    center.addObserver(observerOwner_, Notifications::INITPLAYNOW,
                       [self](const Notification& n) { self->initPlayDetail(n); });
    center.addObserver(observerOwner_, Notifications::PLAYCOLOSE,
                       [self](const Notification& n) { self->playClose(n); });
    center.addObserver(observerOwner_, Notifications::VIEWPLAYTIME,
                       [self](const Notification& n) { self->viewPlayTime(n); });
    center.addObserver(observerOwner_, Notifications::ForecastPush,
                       [self](const Notification& n) { self->leftBar_->recvForecast(n); });
    center.addObserver(observerOwner_, Notifications::RecvPicture,
                       [self](const Notification& n) { self->recvPicture(n); });
    center.addObserver(observerOwner_, Notifications::HidePicture,
                       [self](const Notification&) { self->hidePicture(); });
    // red packets and gifts
    center.addObserver(observerOwner_, Notifications::RecvRedPacket,
                       [self](const Notification& n) { self->recvRedPacket(n); });
    // market panel, tickers, call pushes
    center.addObserver(observerOwner_, Notifications::QUOTELISTSDATA,
                       [self](const Notification& n) { self->quoteListData(n); });
    center.addObserver(observerOwner_, Notifications::QiuckNewsPush,
                       [self](const Notification& n) { self->recvNews(n); });
    center.addObserver(observerOwner_, Notifications::RecvCallPiece,
                       [self](const Notification& n) { self->recvCallPiece(n); });
    // The server's video notice needs nothing of the room.
    center.addObserver(observerOwner_, Notifications::RecvVideoData, [](const Notification&) {});
}

void LookLineNewViewController::removeObservations() {
    NotificationCenter::defaultCenter().removeObserver(observerOwner_);
}

bool LookLineNewViewController::isThisRoom(const Value& envelope) const {
    return context_.isThisRoom(envelope);
}

// --- Room commands ---

void LookLineNewViewController::intoPlayNow() {
    const auto body = RoomCommands::enterBody(context_.roomId, RoomIdentity::identity(),
                                              RoomIdentity::nickname());
    // The text's length in characters (UTF-16 units), then its bytes, then the packet's.
    logf("messageJsonLength=%d", int(Value(std::string(body.begin(), body.end())).length()));
    logf("megbodyLength==%d", int(body.size()));
    logf("datalength==%d", int(Utils::kClientHeaderLength + body.size()));
    RoomCommands::send(body);
}

void LookLineNewViewController::exitRoom() {
    auto link = CommonObject::sharedInstance();
    // After a stay in the background the main link is closed: start connecting so that the
    // leave command waits for the link instead of being dropped.
    if (!CommonObject::connected()) link->initTcp();
    RoomCommands::send(RoomCommands::leaveBody(context_.roomId, RoomIdentity::identity(),
                                               RoomIdentity::nickname()));
    deleteVoice();
    if (const auto& d = market_->d()) d->remoNotification();
    stage_->closePlayer();
    back();
}

void LookLineNewViewController::back() {
    auto self = std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    dismissViewController(false, [self] {
        self->stopTickers();  // market panel, tickers, call pushes
        self->removeObservations();
        self->stage_->stopLoading();
        self->packets_->stop();
    });
}

void LookLineNewViewController::backAction(Button&) {
    auto alert = std::make_shared<AlertView>(
        "退出", "确认退出直播间么？",
        std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), "取消",
        std::vector<std::string>{"确定"});
    alert->show();
}

void LookLineNewViewController::alertViewClickedButtonAtIndex(AlertView&, int buttonIndex) {
    if (buttonIndex == 1) exitRoom();
}

void LookLineNewViewController::initNotice() {
    notice_->build(bars_->bottom()->showNoticBtn);
}

void LookLineNewViewController::initPushCall() {
    const auto& chart = market_->kLinetopView();
    callRobot_->initPushCall(chart ? chart->frame().width() : context_.L - 44 - context_.u,
                             topBarFrame().maxY());
}

void LookLineNewViewController::showFindAnalyst(const Dict& prop) {
    packets_->showFindAnalyst(
        prop, std::static_pointer_cast<LookLineNewViewController>(shared_from_this()));
}

void LookLineNewViewController::presentLogin() {
    auto login = Pages::make("LoginViewViewController");
    if (auto page = std::dynamic_pointer_cast<LoginPage>(login))
        page->setDelegete(std::dynamic_pointer_cast<LoginPageDelegate>(shared_from_this()));
    presentViewController(std::make_shared<XXNavigationController>(login), true);
}

// --- Market-watch mode and the bars ---

// The bars lie over the stage, beside the left bar (whose buttons they would cover): the top
// bar over the stage's upper edge, the bottom bar over its lower edge right above the two
// tickers, so that the bar and the news line never cover each other. Slid away, the bottom bar
// goes down behind the tickers.
Rect LookLineNewViewController::topBarFrame() const {
    return {context_.u, 20, context_.L - context_.u, 44};
}

Rect LookLineNewViewController::bottomBarFrame() const {
    return {context_.u, context_.S - kTickersHeight - 44, context_.L - context_.u, 44};
}

// The watch panel fills the stage below the top bar (its price header is not under the bar)
// down to the tickers; shown, it lies over the bottom bar, whose place its chart buttons take.
Rect LookLineNewViewController::watchPanelFrame() const {
    const double top = 20 + 44;
    return {context_.u, top, context_.L - context_.u, context_.S - kTickersHeight - top};
}

void LookLineNewViewController::showChartNames() {
    const auto& top = bars_->top();
    if (!top) return;
    if (isVideoRoom())
        top->categoryLabel->setText("超清直播");
    else if (stage_->isPictureShown())
        top->categoryLabel->setText("直播");
    else
        top->categoryLabel->setText("品种:" + market_->kindType + " " + market_->zhouqiType);
}
