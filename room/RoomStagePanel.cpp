/*
 * Stacks the layers of the stage and takes the shared media player from source to prepare, start
 * and reset, showing the layer that fits each state. build() comes first; playMovies() then hands
 * over an address, and the player's callbacks either uncover the video or put up the notice. A
 * stream that stops by itself sets streamBroken_, which linkStateChanged() reads to call
 * playMovies() again. The live audio runs beside this as one link held in kLines_.
 */
#include "room/RoomStagePanel.h"

#include "BuildSettings.h"
#include "core/net/CommonObject.h"
#include "core/net/RequestManage.h"
#include "core/net/ServiceAddress.h"
#include "liveaudio/client/AudioLiveManager.h"
#include "platform/render/Color.h"
#include "platform/render/Image.h"

using namespace platform;

namespace {

// The base given by setVideoBaseURL ("" when none).
std::string& givenVideoBase() {
    // Made on first use, so it does not depend on the order in which other statics are set up. The
    // reference lets the setter write to it.
    static std::string base;
    return base;
}

// An animated loading picture over the stage.
std::shared_ptr<ImageView> makeLoadingLayer(const Rect& frame) {
    auto layer = std::make_shared<ImageView>(frame);
    layer->setImage(Image::named("flash_loading"));
    layer->setContentMode(ContentMode::ScaleAspectFit);
    layer->setBackgroundColor(Color::black());
    return layer;
}

}  // namespace

// Only a reference to the room is kept, so the context must outlive the panel.
RoomStagePanel::RoomStagePanel(const RoomContext& room) : room_(room) {}

RoomStagePanel::~RoomStagePanel() {
    // The observer added in build() holds a plain pointer to this panel, so it has to go before
    // the panel does.
    NotificationCenter::defaultCenter().removeObserver(handle_);
    // Another room may have taken the player since.
    if (mMPayer_ && vPlayer_ && mMPayer_->carrierView() == vPlayer_) mMPayer_->unSetupPlayer();
    if (kLines_) AudioLiveManager::deleteAudioLive(kLines_);
}

// --- The address of a video room's stream ---

void RoomStagePanel::setVideoBaseURL(const std::string& base) {
    givenVideoBase() = base;
}

std::string RoomStagePanel::videoBaseURL() {
    if (!givenVideoBase().empty()) return givenVideoBase();
    if (*FL_VIDEO_BASE_URL != '\0') return FL_VIDEO_BASE_URL;
    return videoBaseOfEndpoint(RequestManage::endpointURL());
}

std::string RoomStagePanel::videoBaseOfEndpoint(const std::string& endpoint) {
    const std::string origin = ServiceAddress::origin(endpoint);
    return origin.empty() ? std::string() : origin + "/live/";
}

// Slashes are trimmed on both sides of the joint: "x/live//" and "/50001" give "x/live/50001".
std::string RoomStagePanel::streamAddress(const std::string& base, const std::string& roomId) {
    std::string head = base;
    while (!head.empty() && head.back() == '/') head.pop_back();
    size_t start = 0;
    while (start < roomId.size() && roomId[start] == '/') ++start;
    return head + "/" + roomId.substr(start);
}

// --- The stage ---

bool RoomStagePanel::build(const Rect& stage) {
    auto host = room_.view();
    topImgView_ = makeLoadingLayer(stage);
    host->addSubview(topImgView_);
    // mMPayer_ also marks that the carrier, the notice and the observer are in place, so a later
    // call renews the picture layer and adds none of them twice.
    if (mMPayer_) return false;

    mMPayer_ = MediaPlayer::sharedInstance();
    // Each view added lies over the ones before it, so the order of these calls is the stacking:
    // carrier, loading layer, notice.
    vPlayer_ = std::make_shared<View>(stage);
    vPlayer_->setBackgroundColor(Color::black());
    host->addSubview(vPlayer_);
    mMPayer_->setupPlayerWithCarrierView(vPlayer_, handle_);
    topHDImgView_ = makeLoadingLayer(stage);
    topHDImgView_->setHidden(true);
    host->addSubview(topHDImgView_);
    stageNotice_ = std::make_shared<Label>(stage);
    stageNotice_->setBackgroundColor(Color::black());
    stageNotice_->setTextColor(Color::white());
    stageNotice_->setFont(Font::system(16));
    stageNotice_->setTextAlignment(TextAlignment::Center);
    stageNotice_->setNumberOfLines(0);
    stageNotice_->setHidden(true);
    host->addSubview(stageNotice_);
    // A drop of the network breaks the stream too: once the link is back the stage tries again.
    RoomStagePanel* self = this;
    NotificationCenter::defaultCenter().addObserver(
        handle_, CommonObject::kLinkStateNotification,
        [self](const Notification&) { self->linkStateChanged(); });
    return true;
}

void RoomStagePanel::playMovies() {
    // Cleared before the new attempt; if that fails too, the player's callbacks set it again.
    streamBroken_ = false;
    if (room_.isVideoRoom()) {
        if (mMPayer_) {
            mMPayer_->setDataSource(streamAddress(videoBaseURL(), room_.roomId));
            // Preparing runs on its own and playback does not start here: mediaPlayerPrepared()
            // starts it, and the loading layer shown below stays until that call, an error or a
            // hidePicture().
            mMPayer_->prepareAsync();
        }
        if (vPlayer_) vPlayer_->setHidden(false);
        if (audioControlsShown) audioControlsShown(false);
        if (topHDImgView_) topHDImgView_->setHidden(false);
        if (stageNotice_) stageNotice_->setHidden(true);
    } else {
        // The audio branch only arranges the views. The sound itself is opened by openVoice().
        if (stageNotice_) stageNotice_->setHidden(true);
        if (audioControlsShown) audioControlsShown(true);
        if (vPlayer_) vPlayer_->setHidden(true);
    }
}

void RoomStagePanel::showStageNotice(const std::string& text) {
    if (!room_.isVideoRoom() || !stageNotice_) return;
    if (topHDImgView_) topHDImgView_->setHidden(true);
    stageNotice_->setText(text);
    stageNotice_->setHidden(false);
}

bool RoomStagePanel::recvPicture(const Notification& n) {
    // A push whose bytes made no picture leaves the stage as it is.
    auto picture = n.object.object<Image>();
    if (!picture) return false;
    topImgView_->setImage(picture);
    topImgView_->setHidden(false);
    return true;
}

// Needs build() to have run, since the picture layer is used without a check; the loading layer
// may be absent.
void RoomStagePanel::hidePicture() {
    topImgView_->setHidden(true);
    if (topHDImgView_) topHDImgView_->setHidden(true);
}

void RoomStagePanel::startAudioBroadcast() {
    if (vPlayer_) vPlayer_->setHidden(true);
    openVoice();
}

void RoomStagePanel::broadcastEnded() {
    // Cleared even when nothing is playing, so that a link coming back later does not reopen a
    // broadcast that has ended.
    streamBroken_ = false;
    if (mMPayer_ && mMPayer_->isPlaying()) {
        mMPayer_->pause();
        mMPayer_->reset();
        showStageNotice(kStreamEndedText);
    }
}

void RoomStagePanel::closePlayer() {
    // Set before the reset, so a late callback from the player can no longer mark the stream as
    // broken. Nothing sets it back: a panel that has been left stays left.
    left_ = true;
    streamBroken_ = false;
    if (!mMPayer_) return;
    mMPayer_->reset();
    if (vPlayer_) vPlayer_->removeFromSuperview();
}

void RoomStagePanel::stopLoading() {
    if (topHDImgView_) topHDImgView_->stopAnimating();
    if (topImgView_) topImgView_->stopAnimating();
}

void RoomStagePanel::applicationWillResignActive() {
    if (mMPayer_ && mMPayer_->isPlaying()) {
        mMPayer_->pause();
        mMPayer_->setVideoShown(false);
    }
}

void RoomStagePanel::linkStateChanged() {
    // Without a broken stream there is nothing to reopen, and a stream that plays well is not
    // restarted by a change of the link.
    if (!streamBroken_ || left_ || !room_.isVideoRoom()) return;
    if (CommonObject::linkState() != CommonObject::LinkState::Connected) return;
    // Another room may have taken the player since.
    if (!mMPayer_ || !vPlayer_ || mMPayer_->carrierView() != vPlayer_) return;
    // This clears streamBroken_, so each break leads to one new attempt. If that fails as well,
    // the next change to a connected link tries again.
    playMovies();
}

// --- The player's delegate ---

void RoomStagePanel::mediaPlayerPrepared(MediaPlayer& player) {
    player.start();
    if (topHDImgView_) topHDImgView_->setHidden(true);
    if (topImgView_) topImgView_->setHidden(true);
}

void RoomStagePanel::mediaPlayerPlaybackComplete(MediaPlayer& player) {
    player.reset();
    showStageNotice(kStreamEndedText);
    // The end of the stream may be a real end or a drop, and the player cannot tell which here.
    // The wait is therefore set, and broadcastEnded() clears it when the end is confirmed.
    streamBroken_ = !left_ && room_.isVideoRoom();
}

void RoomStagePanel::mediaPlayerError(MediaPlayer& player, int) {
    // A stream that could not be opened, or broke off: say so instead of loading for ever.
    // Entering the room again tries anew, and so does the stage when the main link comes back
    // after a drop.
    const bool played = player.framesShown() > 0;
    player.reset();
    showStageNotice(played ? kStreamEndedText : kStreamUnavailableText);
    streamBroken_ = !left_ && room_.isVideoRoom();
}

// --- The live audio ---

void RoomStagePanel::openPlayer(const Notification& n) {
    if (!room_.isThisRoom(n.object)) return;
    openVoice();
}

void RoomStagePanel::openVoice() {
    if (isCloseVoice_) return;
    // The old link goes first, so the panel holds no more than one, even when an entry and a start
    // of the broadcast both ask for audio.
    deleteVoice();
    kLines_ = AudioLiveManager::openAudioLiveForPlay(room_.roomNumber(), 0);
}

void RoomStagePanel::deleteVoice() {
    if (!kLines_) return;
    AudioLiveManager::deleteAudioLive(kLines_);
    kLines_.reset();
}

void RoomStagePanel::soundClose(Button& sender) {
    if (room_.isVideoRoom()) return;
    // Selected means muted. The first press selects the button, drops the link and sets
    // isCloseVoice_, after which openVoice() does nothing; the next press clears the flag and
    // opens a new link.
    sender.setSelected(!sender.isSelected());
    deleteVoice();
    isCloseVoice_ = sender.isSelected();
    if (!isCloseVoice_) kLines_ = AudioLiveManager::openAudioLiveForPlay(room_.roomNumber(), 0);
}
