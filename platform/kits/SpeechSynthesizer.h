// SpeechSynthesizer: the platform's text-to-speech client, on espeak-ng. The app creates the
// client's utility once (an application id and a time-out), takes the shared synthesizer,
// sets its parameters and makes a page its delegate; startSpeaking() reads a text aloud
// through the platform's audio output (SDL2, or the WAV sink when headless). The text is
// synthesised on a thread of the client's own; every delegate callback arrives on the main
// run loop. A stopped reading reports cancelled and then its completion (code 0) at once;
// the audio of a stopped reading never reports anything later. Main thread.
//
//   SpeechUtility::createUtility("appid=...", "20000");
//   auto s = SpeechSynthesizer::sharedInstance();
//   s->setDelegate(page);
//   s->setParameter("50", SpeechSynthesizer::kSpeed);
//   s->startSpeaking("美原油跌破56美元关口");   // -> began ... completed(0)
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace platform {

class SpeechSynthesizerDelegate {
  public:
    virtual ~SpeechSynthesizerDelegate() = default;
    virtual void onSpeakBegin() {}
    virtual void onSpeakPaused() {}
    virtual void onSpeakResumed() {}
    virtual void onSpeakCancel() {}
    // The reading ended: 0 when it was read through or stopped, else an error code.
    virtual void onCompleted(int errorCode) { (void)errorCode; }
};

// The client's set-up: made once per process before the synthesizer speaks.
class SpeechUtility {
  public:
    // False when it exists already or the time-out is not a positive number (ms).
    static bool createUtility(const std::string& appId, const std::string& timeoutMs);
    static bool isCreated();
    static void resetForTesting();
};

class SpeechSynthesizer : public std::enable_shared_from_this<SpeechSynthesizer> {
  public:
    // Parameter keys; values are texts.
    static constexpr const char* kSpeed = "speed";               // "0".."100"
    static constexpr const char* kVolume = "volume";             // "0".."100"
    static constexpr const char* kVoiceName = "voice_name";      // "xiaoyan" or an espeak-ng voice
    static constexpr const char* kSampleRate = "sample_rate";    // "8000" or "16000"
    static constexpr const char* kAudioPath = "tts_audio_path";  // "" saves no file
    // Error codes of onCompleted.
    static constexpr int kErrorNoUtility = 21001;
    static constexpr int kErrorEmptyText = 10118;
    static constexpr int kErrorSynthesis = 10114;
    static constexpr int kErrorAudio = 10115;

    static std::shared_ptr<SpeechSynthesizer> sharedInstance();
    SpeechSynthesizer();
    ~SpeechSynthesizer();
    SpeechSynthesizer(const SpeechSynthesizer&) = delete;
    SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

    void setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate);
    // False for an unknown key.
    bool setParameter(const std::string& value, const std::string& key);
    [[nodiscard]] std::string parameter(const std::string& key) const;

    // Reads the text aloud, stopping a reading in progress first.
    void startSpeaking(const std::string& text);
    // Stops the reading in progress (nothing when there is none).
    void stopSpeaking();
    // From startSpeaking until the reading completes or is stopped.
    [[nodiscard]] bool isSpeaking() const { return speaking_; }

    // How many readings were played through (tests).
    [[nodiscard]] uint64_t readingsCompleted() const { return completed_; }

  private:
    struct Reading;
    void onSynthesized(uint64_t generation);
    void onPlayed(uint64_t generation);
    void finish(int code);

    std::weak_ptr<SpeechSynthesizerDelegate> delegate_;
    std::map<std::string, std::string> params_;
    std::shared_ptr<Reading> reading_;
    uint64_t generation_ = 0;
    uint64_t completed_ = 0;
    bool speaking_ = false;
};

}  // namespace platform
