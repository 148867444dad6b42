// MediaPlayer: the process-wide video player of the live room, on FFmpeg. The room sets it up
// with a carrier view and a delegate, gives it a stream address, prepares it (the stream is
// opened and its decoders found on a thread of the player's own), and starts it once the
// delegate hears that it is prepared. Decoded pictures are shown in the carrier view (an
// image view laid over it); decoded sound goes to the platform's audio output. reset() stops
// playback and forgets the source, so that a later setDataSource/prepareAsync start afresh.
// The API is main thread only; the delegate's callbacks arrive on the main run loop.
//
//   auto player = platform::MediaPlayer::sharedInstance();
//   player->setupPlayerWithCarrierView(carrier, delegate);
//   player->setDataSource("http://127.0.0.1:18080/live/50002");
//   player->prepareAsync();          // -> delegate->mediaPlayerPrepared(): player->start()
//   ...
//   player->reset();                 // stops and forgets the stream
//   player->unSetupPlayer();         // leaves the carrier view
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/render/Image.h"

namespace platform {

class View;
class ImageView;
class MediaPlayer;

class MediaPlayerDelegate {
  public:
    virtual ~MediaPlayerDelegate() = default;
    // The stream is open and its decoders ready: start() begins playback.
    virtual void mediaPlayerPrepared(MediaPlayer&) {}
    // The stream ended after it was played through.
    virtual void mediaPlayerPlaybackComplete(MediaPlayer&) {}
    // The stream could not be opened or read.
    virtual void mediaPlayerError(MediaPlayer&, int code) { (void)code; }
};

class MediaPlayer : public std::enable_shared_from_this<MediaPlayer> {
  public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // The one player, created on first use.
    static std::shared_ptr<MediaPlayer> sharedInstance();

    // Pictures go into `carrier` from now on (replacing an earlier set-up); the delegate is
    // not owned.
    void setupPlayerWithCarrierView(const std::shared_ptr<View>& carrier,
                                    std::weak_ptr<MediaPlayerDelegate> delegate);
    // Stops playback and leaves the carrier view.
    void unSetupPlayer();
    // The carrier view of the current set-up (null when none).
    [[nodiscard]] const std::shared_ptr<View>& carrierView() const { return carrier_; }
    // The stream address; replaces (and resets) a source given before.
    void setDataSource(const std::string& url);
    const std::string& dataSource() const { return url_; }
    // Opens the stream in the background; the delegate hears prepared or error. Does
    // nothing without a source or while a stream is prepared or preparing.
    void prepareAsync();
    // Begins (or resumes) playback of a prepared stream.
    void start();
    void pause();
    // Stops playback and forgets the source and the stream.
    void reset();
    [[nodiscard]] bool isPlaying() const { return playing_; }
    [[nodiscard]] bool isPrepared() const { return prepared_; }
    // From prepareAsync until the delegate hears prepared or error.
    [[nodiscard]] bool isPreparing() const { return preparing_; }
    // Shows or hides the pictures in the carrier view.
    void setVideoShown(bool shown);
    [[nodiscard]] bool isVideoShown() const { return videoShown_; }

    // --- What was played (tests and the shell) ---
    // Pictures decoded and pictures shown in the carrier since the last setDataSource.
    [[nodiscard]] uint64_t framesDecoded() const { return framesDecoded_; }
    [[nodiscard]] uint64_t framesShown() const { return framesShown_; }
    // Sound samples decoded (mono, 16-bit, at the stream's rate) since the last setDataSource.
    [[nodiscard]] uint64_t audioSamplesDecoded() const { return samplesDecoded_; }
    // The picture shown last (null before the first).
    [[nodiscard]] const ImagePtr& lastFrame() const { return lastFrame_; }
    // The view inside the carrier that shows the pictures (null when not set up).
    [[nodiscard]] std::shared_ptr<ImageView> videoView() const { return videoView_; }
    // Real time (default): pictures are shown at their time stamps. Off: the stream is
    // decoded as fast as it comes (tests).
    static void setRealTimeForTesting(bool realTime);
    // Keeps a copy of every decoded sound sample (tests); the copy since the last
    // setDataSource.
    static void setCaptureAudioForTesting(bool capture);
    [[nodiscard]] std::vector<int16_t> capturedAudio() const;

  private:
    struct Session;
    void onPrepared(uint64_t generation, bool ok, int code);
    void onFrame(uint64_t generation);
    void onEnd(uint64_t generation, bool error, int code);
    void stopSession();

    std::shared_ptr<View> carrier_;
    std::shared_ptr<ImageView> videoView_;
    std::weak_ptr<MediaPlayerDelegate> delegate_;
    std::string url_;
    std::shared_ptr<Session> session_;
    uint64_t generation_ = 0;
    bool preparing_ = false;
    bool prepared_ = false;
    bool playing_ = false;
    bool videoShown_ = true;
    std::atomic<uint64_t> framesDecoded_{0};
    std::atomic<uint64_t> samplesDecoded_{0};
    uint64_t framesShown_ = 0;
    mutable std::mutex captureMutex_;
    std::vector<int16_t> captured_;
    ImagePtr lastFrame_;
};

}  // namespace platform
