// RoomStagePanel: the live room's stage and what plays on it. Over the stage lie the picture
// layer (the analyst's pictures, loading until the first one), the video carrier into which
// the shared media player shows a video room's stream, the loading layer of the stream and a
// notice for a stream that has ended or cannot be opened. The panel is the player's delegate
// and owns the room's live audio, which the mute button turns off and on. The room screen
// builds the stage in its set-up, forwards the pushes that concern it and tells it when the
// room is left. A stream that broke off while the room is on air (a network drop) is opened
// again by the stage itself once the main link is back. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/kits/MediaPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "room/RoomContext.h"

class AudioLiveLink;

class RoomStagePanel : public platform::MediaPlayerDelegate {
  public:
    static constexpr const char* kStreamEndedText = "直播已经结束";
    static constexpr const char* kStreamUnavailableText = "视频暂时无法播放，请稍后再进入直播间";

    explicit RoomStagePanel(const RoomContext& room);
    ~RoomStagePanel() override;
    RoomStagePanel(const RoomStagePanel&) = delete;
    RoomStagePanel& operator=(const RoomStagePanel&) = delete;

    // --- The address of a video room's stream ---
    // The base address of the video streams: the one given (the app's --video-base, tests),
    // else the build setting when it is set, else "/live/" on the request endpoint's scheme,
    // host and port. Empty gives back the choice to the build setting and the endpoint.
    static void setVideoBaseURL(const std::string& base);
    static std::string videoBaseURL();
    // "/live/" on an endpoint's scheme, host and port ("" when it is not a URL).
    [[nodiscard]] static std::string videoBaseOfEndpoint(const std::string& endpoint);
    // The stream address of a room: the base and the room number joined by one "/".
    [[nodiscard]] static std::string streamAddress(const std::string& base,
                                                   const std::string& roomId);

    // --- The stage ---
    // The picture layer over the stage frame in the room's view; the first time also the
    // carrier (with the player set up on it), the loading layer and the notice, above it.
    // Returns whether the player was set up.
    bool build(const platform::Rect& stage);
    // What the room's mode asks: a video room opens its stream and shows the carrier and the
    // loading layer; an audio room hides the carrier. Tells audioControlsShown.
    void playMovies();
    // Says text over the stage of a video room (the loading layer goes).
    void showStageNotice(const std::string& text);
    // "RecvPicture": the analyst's picture on the picture layer. False when the push made no
    // picture (the stage stays as it is).
    bool recvPicture(const platform::Notification& n);
    // "HidePicture": the picture and loading layers go.
    void hidePicture();
    // The picture layer is shown.
    bool isPictureShown() const { return topImgView_ && !topImgView_->isHidden(); }
    // A broadcast started in audio: the carrier goes and the live audio opens.
    void startAudioBroadcast();
    // The broadcast ended: a playing video stops and the notice says so.
    void broadcastEnded();
    // The room is left: the stream is forgotten and the carrier taken out of the room's view.
    void closePlayer();
    // The room is gone from the screen: the layers stop animating.
    void stopLoading();
    // The application is about to become inactive: a playing video is paused and hidden.
    void applicationWillResignActive();
    // The main link's state changed: when it is back and the stream of this video room broke
    // off while the broadcast was on air (no end push came since), the stream opens again.
    void linkStateChanged();
    // The stream broke off while on air and waits for the link to come back.
    bool isWaitingForLink() const { return streamBroken_; }

    // --- The player's delegate ---
    void mediaPlayerPrepared(platform::MediaPlayer& player) override;
    void mediaPlayerPlaybackComplete(platform::MediaPlayer& player) override;
    void mediaPlayerError(platform::MediaPlayer& player, int code) override;

    // --- The live audio ---
    // "entryroom": the room server took us in; the live audio opens.
    void openPlayer(const platform::Notification& n);
    // Opens the live audio afresh unless it is muted.
    void openVoice();
    void deleteVoice();
    // The mute button: turns the live audio off and on (not in a video room).
    void soundClose(platform::Button& sender);

    // Set by the room screen: the play time and the mute button are shown (an audio room) or
    // not (a video room).
    std::function<void(bool shown)> audioControlsShown;

    const std::shared_ptr<platform::MediaPlayer>& player() const { return mMPayer_; }
    const std::shared_ptr<platform::View>& carrier() const { return vPlayer_; }
    const std::shared_ptr<platform::ImageView>& pictureLayer() const { return topImgView_; }
    const std::shared_ptr<platform::ImageView>& loadingLayer() const { return topHDImgView_; }
    const std::shared_ptr<platform::Label>& notice() const { return stageNotice_; }
    const std::shared_ptr<AudioLiveLink>& liveAudio() const { return kLines_; }
    bool isCloseVoice() const { return isCloseVoice_; }

  private:
    const RoomContext& room_;
    std::shared_ptr<platform::ImageView> topImgView_;
    std::shared_ptr<platform::View> vPlayer_;
    std::shared_ptr<platform::ImageView> topHDImgView_;
    std::shared_ptr<platform::Label> stageNotice_;
    std::shared_ptr<platform::MediaPlayer> mMPayer_;
    std::shared_ptr<AudioLiveLink> kLines_;
    bool isCloseVoice_ = false;
    // The stream stopped by itself (an error or its end) while the broadcast was on air; an end
    // push, a start push and leaving clear it.
    bool streamBroken_ = false;
    bool left_ = false;
    // The player holds its delegate weakly through this handle, which owns nothing.
    std::shared_ptr<RoomStagePanel> handle_{this, [](RoomStagePanel*) {}};
};
