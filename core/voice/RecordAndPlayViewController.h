// RecordAndPlayViewController: the process-wide voice recorder and player of the chat
// screens (live-room chat and private and group chat). It records the microphone at
// 8000 Hz mono into "recording.lpcm", converts that into an AMR-NB 12.2 kbit/s file
// named by the local time and hands out its path, its Base64 text and its length in whole
// seconds; it plays Base64 text, AMR data, a local AMR file or a voice address (fetched
// first, on a thread of its own, when no local copy exists) through the audio output.
//
// Everything runs on the main thread except the download; the PCM-to-AMR conversion
// inside recordStop() lets the main run loop handle waiting events, and a recording,
// stop or play asked for meanwhile is ignored (recording) or played afterwards (play).
//
//   auto voice = RecordAndPlayViewController::sharedInstance();
//   voice->setRecordDelegate(screen);   // changeVoiceSound(level), recordOver()
//   voice->initRecord();                // when the chat screen is built
//   voice->recordStar(); ... voice->recordStop();
//   send(voice->recordBase64String(), voice->recordTime());
//   voice->isPlaying() ? voice->playerStop() : voice->playerStart(voiceAddress);
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

class VoicePlayer;
class VoiceRecorder;

namespace platform {
class ImageView;
class View;
}  // namespace platform

// The screen that shows the input level and learns when playback has ended.
class RecordAndPlayViewControllerDelegate {
  public:
    virtual ~RecordAndPlayViewControllerDelegate() = default;
    // The input level, linear 0.0 to 1.0, on every tick of the level timer.
    virtual void changeVoiceSound(double level) { (void)level; }
    // Playback has finished.
    virtual void recordOver() {}
};

class RecordAndPlayViewController : public platform::ViewController {
  public:
    static constexpr int kSampleRate = 8000;
    // Where a recording indicator sits: its top edge this far above the screen's bottom.
    static constexpr double kRecordViewBottomOffset = 57.5;

    // The one instance, created on first call and never destroyed.
    static std::shared_ptr<RecordAndPlayViewController> sharedInstance();
    RecordAndPlayViewController();
    ~RecordAndPlayViewController() override;

    // --- Recording ---
    // Clears the Base64 text, sets the recording path, makes the recorder once (again
    // only when the data folder changed) and puts the recording indicator, hidden, on
    // the key window.
    void initRecord();
    // Starts recording with the level timer (interval 0: the loop's minimum) and the
    // length timer (1 s); recordTime() starts at 1.
    void recordStar();
    // Stops both timers and the recorder, converts the recording into a new AMR file,
    // publishes its path, Base64 text and length and posts "RECORDSTOP".
    void recordStop();

    // --- Playback ---
    // Base64 text (standard alphabet, "=" padding) of AMR data; invalid text plays nothing.
    void playBase64File(const std::string& text);
    // AMR data, kept in "base64.amr" and played.
    void playerStartWithData(const platform::Bytes& data);
    // An http(s) voice address, played from its local copy (Documents/<SHA-1 of the
    // address>.amr) or fetched into it first; or a local path or file name, played from
    // the Documents folder when the file is there.
    void playerStart(const std::string& address);
    void playerStop();
    // Decodes an AMR file into "desend.amr" and plays that, stopping the previous player.
    void playAudio(const std::string& path);

    // --- State read by the chat screens ---
    bool isPlaying() const { return isPlaying_; }
    const std::string& filePath() const { return filePath_; }
    const std::string& outPutFilePath() const { return outPutFilePath_; }
    const std::string& recordBase64String() const { return recordBase64String_; }
    int32_t recordTime() const { return recordTime_; }
    const std::string& playPath() const { return playPath_; }
    bool timeBool() const { return timeBool_; }
    const std::shared_ptr<platform::Timer>& timer() const { return timer_; }
    const std::shared_ptr<platform::Timer>& soundTimer() const { return soundTimer_; }
    const std::shared_ptr<VoicePlayer>& playerAudio() const { return playerAudio_; }
    const std::shared_ptr<VoiceRecorder>& recorder() const { return recorder_; }

    std::shared_ptr<RecordAndPlayViewControllerDelegate> recordDelegate() const {
        return recordDelegate_.lock();
    }
    void setRecordDelegate(std::weak_ptr<RecordAndPlayViewControllerDelegate> delegate) {
        recordDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<platform::View>& recordView() const { return recordView_; }
    void setRecordView(std::shared_ptr<platform::View> view) { recordView_ = std::move(view); }

    // True while a recording is being converted.
    bool isConverting() const { return converting_; }
    // Download threads that have not ended yet (tests wait for 0).
    static int pendingDownloads();

    // Kept for the screens that set them; no flow reads them.
    int audioTime = 0;
    bool sendServiceAudioTime = false;
    std::string talkText;
    platform::List myLikeListArray;
    std::shared_ptr<platform::ImageView> soundImage;

  private:
    void levelStep();
    void convertAndPublish();
    void audioPlayerDidFinishPlaying(VoicePlayer& player);
    std::string documents() const;
    std::string newRecordingPath() const;

    std::shared_ptr<VoiceRecorder> recorder_;
    std::string filePath_;
    std::string outPutFilePath_;
    std::string recordBase64String_;
    int32_t recordTime_ = 0;
    std::shared_ptr<platform::Timer> timer_;
    std::shared_ptr<platform::Timer> soundTimer_;
    bool timeBool_ = false;
    std::shared_ptr<VoicePlayer> playerAudio_;
    std::string playPath_;
    bool isPlaying_ = false;
    std::weak_ptr<RecordAndPlayViewControllerDelegate> recordDelegate_;
    std::shared_ptr<platform::View> recordView_;

    bool converting_ = false;
    std::string deferredPlay_;  // asked for during a conversion
};
