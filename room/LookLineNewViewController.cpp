#include "room/LookLineNewViewController.h"

#include <algorithm>

#include "BuildSettings.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/ServiceAddress.h"
#include "core/net/UtilsPacket.h"
#include "core/store/SaveRoom.h"
#include "core/ui/AppShell.h"
#include "core/ui/LinkStateBanner.h"
#include "core/ui/Pages.h"
#include "core/ui/WDAlert.h"
#include "core/ui/XXNavigationController.h"
#include "core/util/Notifications.h"
#include "core/util/Utils.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "market/data/DrawLineData.h"
#include "market/draw/ChartAllView.h"
#include "platform/foundation/Log.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "room/RoomCommands.h"
#include "room/RoomIdentity.h"
#include "room/TopAndBottomView.h"

using namespace platform;

namespace {

// The base given by setVideoBaseURL ("" when none).
std::string& givenVideoBase() {
    static std::string base;
    return base;
}

// An animated loading picture over the stage.
std::shared_ptr<ImageView> loadingLayer(const Rect& frame) {
    auto layer = std::make_shared<ImageView>(frame);
    layer->setImage(Image::named("flash_loading"));
    layer->setContentMode(ContentMode::ScaleAspectFit);
    layer->setBackgroundColor(Color::black());
    return layer;
}

std::string decimalOf(const Value& v) {
    return std::to_string(v.intValue());
}

}  // namespace

LookLineNewViewController::LookLineNewViewController() = default;

LookLineNewViewController::~LookLineNewViewController() {
    NotificationCenter::defaultCenter().removeObserver(observerOwner_);
    // Another room may have taken the player since.
    if (mMPayer && vPlayer && mMPayer->carrierView() == vPlayer) mMPayer->unSetupPlayer();
    if (kLines) AudioLiveManager::deleteAudioLive(kLines);
    packets_->stop();
}

void LookLineNewViewController::setVideoBaseURL(const std::string& base) {
    givenVideoBase() = base;
}

std::string LookLineNewViewController::videoBaseURL() {
    if (!givenVideoBase().empty()) return givenVideoBase();
    if (*FL_VIDEO_BASE_URL != '\0') return FL_VIDEO_BASE_URL;
    return videoBaseOfEndpoint(RequestManage::endpointURL());
}

std::string LookLineNewViewController::videoBaseOfEndpoint(const std::string& endpoint) {
    const std::string origin = ServiceAddress::origin(endpoint);
    return origin.empty() ? std::string() : origin + "/live/";
}

std::string LookLineNewViewController::streamAddress(const std::string& base,
                                                     const std::string& roomId) {
    std::string head = base;
    while (!head.empty() && head.back() == '/') head.pop_back();
    size_t start = 0;
    while (start < roomId.size() && roomId[start] == '/') ++start;
    return head + "/" + roomId.substr(start);
}

bool LookLineNewViewController::isVideoRoom() const {
    return context_.row && context_.row->intForKey("mode") == 1;
}

// --- Set-up ---

void LookLineNewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (!context_.row) context_.row = Dictionary::make();
    const Size screen = Screen::main().size();
    context_.L = std::max(screen.width, screen.height);
    context_.S = std::min(screen.width, screen.height);
    context_.u = (context_.S - 80) / 4 - 15;
    view()->setFrame({0, 0, context_.L, context_.S});
    context_.screen = std::static_pointer_cast<ViewController>(shared_from_this());
    context_.presentLogin = [this] { presentLogin(); };
    market_->watchModeChanged = [this](bool watching) {
        // Watching, the panel's chart buttons at its foot stay within reach.
        const double height = watching ? watchPanelFrame().maxY() - 40 : context_.S;
        if (hiddenButton) hiddenButton->setFrame({context_.u, 0, context_.L, height});
    };
    market_->chartNamesChanged = [this] { showChartNames(); };
    tickers_->watchQuote = [this](const Dict& quote) { market_->setWatchQuote(quote); };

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
    // it is coming back.
    view()->addSubview(LinkStateBanner::make(context_.u, 20, context_.L - context_.u));
}

void LookLineNewViewController::initView() {
    const Rect stage{context_.u, 20, context_.L - context_.u, context_.S - 80};
    LookLineNewViewController* self = this;

    topImgView = loadingLayer(stage);
    view()->addSubview(topImgView);

    if (!mMPayer) {
        mMPayer = MediaPlayer::sharedInstance();
        vPlayer = std::make_shared<View>(stage);
        vPlayer->setBackgroundColor(Color::black());
        view()->addSubview(vPlayer);
        NotificationCenter::defaultCenter().addObserver(
            observerOwner_, Application::kWillResignActiveNotification,
            [self](const Notification&) { self->applicationWillResignActive(); });
        mMPayer->setupPlayerWithCarrierView(
            vPlayer, std::dynamic_pointer_cast<MediaPlayerDelegate>(shared_from_this()));
        topHDImgView = loadingLayer(stage);
        topHDImgView->setHidden(true);
        view()->addSubview(topHDImgView);
        stageNotice = std::make_shared<Label>(stage);
        stageNotice->setBackgroundColor(Color::black());
        stageNotice->setTextColor(Color::white());
        stageNotice->setFont(Font::system(16));
        stageNotice->setTextAlignment(TextAlignment::Center);
        stageNotice->setNumberOfLines(0);
        stageNotice->setHidden(true);
        view()->addSubview(stageNotice);
    }

    playMovies();

    market_->initWatch({topBarFrame().width() - 100, 0, 80, 40}, watchPanelFrame());
    initLeftBar();

    hiddenButton = std::make_shared<Button>(Rect{context_.u, 0, context_.L, context_.S});
    hiddenButton->setTag(kStageButtonTag);
    hiddenButton->setBackgroundColor(Color::clear());
    hiddenButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->hiddenButtonAction(static_cast<Button&>(c)); }, this);
    view()->addSubview(hiddenButton);
    // red packets and gifts
    initRedPacket();

    MtopView = TopAndBottomView::initWithFrame(topBarFrame(), TopAndBottomView::kTop);
    MtopView->backBtn->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->backAction(static_cast<Button&>(c)); }, this);
    MendView = TopAndBottomView::initWithFrame(bottomBarFrame(), TopAndBottomView::kBottom);
    fillBars();
    view()->addSubview(MtopView);
    view()->addSubview(MendView);
    market_->attachBars(MtopView, MendView);
    MendView->soundButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->soundClose(static_cast<Button&>(c)); }, this);

    if (context_.row->hasKey("id") && context_.row->objectForKey("id").integerValue() !=
                                    context_.row->objectForKey("AnalystId").integerValue())
        getAnayInfo(context_.row->objectForKey("id").description());

    const bool video = isVideoRoom();
    MendView->playNowTime->setHidden(video);
    MendView->soundButton->setHidden(video);
    if (video) MtopView->categoryLabel->setText("超清直播");
    initPushCall();  // market panel, tickers, call pushes
    initLeftBarPopView();
    initNotice();
    built_ = true;
}

void LookLineNewViewController::fillBars() {
    LookLineNewViewController* self = this;
    MendView->listenPersonCount->setText(std::to_string(context_.row->intForKey("LineUserCount")));
    MtopView->playNowUserName->setText(context_.row->stringForKey("Title"));
    MendView->playUserName->setText(context_.row->stringForKey("AnalystNickName"));

    MendView->storeUpBtn->setSelected(
        SaveRoom::isSaveRoomID(Value(decimalOf(context_.row->objectForKey("LiveId")))));

    islike = false;
    const std::string analyst = decimalOf(context_.row->objectForKey("AnalystId"));
    if (auto liked = CommonObject::sharedInstance()->getMyLikeArrayWihtUser())
        for (size_t i = 0; i < liked->count(); ++i)
            if (decimalOf(liked->objectAtIndex(i)) == analyst) islike = true;
    MendView->likeButton->setSelected(islike);

    MendView->zanButton->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->zanButton(static_cast<Button&>(c)); },
        this);
    MendView->zanLabel->setText("0");
    MendView->likeButton->addAction(
        ControlEventTouchUpInside, [self](Control& c) { self->likeAna(static_cast<Button&>(c)); },
        this);
    MendView->storeUpBtn->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->storeUpAction(static_cast<Button&>(c)); }, this);
    MendView->shareButton->addAction(
        ControlEventTouchUpInside,
        [self](Control& c) { self->shareAction(static_cast<Button&>(c)); }, this);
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
    const auto body =
        RoomCommands::enterBody(context_.roomId, RoomIdentity::identity(), RoomIdentity::nickname());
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
    RoomCommands::send(
        RoomCommands::leaveBody(context_.roomId, RoomIdentity::identity(), RoomIdentity::nickname()));
    deleteVoice();
    if (const auto& d = market_->d()) d->remoNotification();
    if (mMPayer) {
        mMPayer->reset();
        if (vPlayer) vPlayer->removeFromSuperview();
    }
    back();
}

void LookLineNewViewController::back() {
    auto self = std::static_pointer_cast<LookLineNewViewController>(shared_from_this());
    dismissViewController(false, [self] {
        self->stopTickers();  // market panel, tickers, call pushes
        self->removeObservations();
        if (self->topHDImgView) self->topHDImgView->stopAnimating();
        if (self->topImgView) self->topImgView->stopAnimating();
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
    notice_->build(MendView->showNoticBtn);
}

void LookLineNewViewController::initPushCall() {
    const auto& chart = market_->kLinetopView();
    callRobot_->initPushCall(chart ? chart->frame().width() : context_.L - 44 - context_.u);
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

void LookLineNewViewController::zanButton(Button& sender) {
    if (!RoomIdentity::isLoggedIn()) {
        presentLogin();
        return;
    }
    if (sender.isSelected()) {
        WDAlert::showAlertWithMessage("您已经点过赞了...", 1.5, view());
        return;
    }
    sender.setSelected(true);
    RoomCommands::send(
        RoomCommands::likeBody(context_.roomId, RoomIdentity::userId(), Utils::getNowTime()));
    MendView->zanLabel->setText(std::to_string(Value(MendView->zanLabel->text()).intValue() + 1));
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
    if (!MtopView) return;
    if (isVideoRoom())
        MtopView->categoryLabel->setText("超清直播");
    else if (topImgView && !topImgView->isHidden())
        MtopView->categoryLabel->setText("直播");
    else
        MtopView->categoryLabel->setText("品种:" + market_->kindType + " " + market_->zhouqiType);
}

void LookLineNewViewController::hiddenButtonAction(Button& sender) {
    hindenbtn(sender);
}

void LookLineNewViewController::hindenbtn(Button& sender) {
    sender.setSelected(!sender.isSelected());
    const bool away = sender.isSelected();
    auto top = MtopView;
    auto bottom = MendView;
    // Away, the bottom bar leaves the screen at its foot (below the tickers it sits on).
    const double bottomY = away ? context_.S : bottomBarFrame().y();
    Animation::animate(0.3, [top, bottom, away, bottomY] {
        Rect t = top->frame();
        Rect b = bottom->frame();
        t.origin.y = away ? -t.height() : 20;
        b.origin.y = bottomY;
        b.size = t.size;
        top->setFrame(t);
        bottom->setFrame(b);
    });
}

// --- Playback ---

void LookLineNewViewController::playMovies() {
    if (isVideoRoom()) {
        if (mMPayer) {
            mMPayer->setDataSource(streamAddress(videoBaseURL(), context_.roomId));
            mMPayer->prepareAsync();
        }
        if (vPlayer) vPlayer->setHidden(false);
        if (MendView) {
            MendView->playNowTime->setHidden(true);
            MendView->soundButton->setHidden(true);
        }
        if (topHDImgView) topHDImgView->setHidden(false);
        if (stageNotice) stageNotice->setHidden(true);
    } else {
        if (stageNotice) stageNotice->setHidden(true);
        if (MendView) {
            MendView->playNowTime->setHidden(false);
            MendView->soundButton->setHidden(false);
        }
        if (vPlayer) vPlayer->setHidden(true);
    }
}

void LookLineNewViewController::openPlayer(const Notification& n) {
    if (!isThisRoom(n.object)) return;
    openVoice();
}

void LookLineNewViewController::openVoice() {
    if (isCloseVoice) return;
    deleteVoice();
    kLines = AudioLiveManager::openAudioLiveForPlay(Value(context_.roomId).integerValue(), 0);
}

void LookLineNewViewController::deleteVoice() {
    if (!kLines) return;
    AudioLiveManager::deleteAudioLive(kLines);
    kLines.reset();
}

void LookLineNewViewController::soundClose(Button& sender) {
    if (isVideoRoom()) return;
    sender.setSelected(!sender.isSelected());
    if (sender.isSelected()) {
        deleteVoice();
        isCloseVoice = true;
    } else {
        deleteVoice();
        kLines = AudioLiveManager::openAudioLiveForPlay(Value(context_.roomId).integerValue(), 0);
        isCloseVoice = false;
    }
}

void LookLineNewViewController::mediaPlayerPrepared(MediaPlayer& player) {
    player.start();
    if (topHDImgView) topHDImgView->setHidden(true);
    if (topImgView) topImgView->setHidden(true);
}

void LookLineNewViewController::mediaPlayerPlaybackComplete(MediaPlayer& player) {
    player.reset();
    showStageNotice(kStreamEndedText);
}

void LookLineNewViewController::mediaPlayerError(MediaPlayer& player, int) {
    // A stream that could not be opened, or broke off: say so instead of loading for ever.
    // Entering the room again tries anew.
    const bool played = player.framesShown() > 0;
    player.reset();
    showStageNotice(played ? kStreamEndedText : kStreamUnavailableText);
}

void LookLineNewViewController::showStageNotice(const std::string& text) {
    if (!isVideoRoom() || !stageNotice) return;
    if (topHDImgView) topHDImgView->setHidden(true);
    stageNotice->setText(text);
    stageNotice->setHidden(false);
}

void LookLineNewViewController::applicationWillResignActive() {
    if (mMPayer && mMPayer->isPlaying()) {
        mMPayer->pause();
        mMPayer->setVideoShown(false);
    }
}
