/*
 * Reads a text aloud in steps joined by posts to the main run loop. startSpeaking starts a thread
 * that turns the text into samples, onSynthesized cuts them into buffers for an audio queue, and
 * onPlayed ends the reading once the last buffer has come back. Starting a reading raises
 * generation_, and so does stopping one. Each posted step carries the number it was started with,
 * so a step left over from an older reading finds a mismatch and does nothing.
 */
#include "platform/kits/SpeechSynthesizer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SpeechSynthesis.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

bool gUtilityCreated = false;
constexpr uint32_t kSpeechBufferBytes = 8192;

int numberOr(const std::string& text, int fallback) {
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number in range: "50" gives 50, while "", "50%" and an overflowing
    // value give the fallback.
    return ec == std::errc() && p == text.data() + text.size() ? v : fallback;
}

}  // namespace

// One reading: its synthesis thread, then its audio queue. Destroying it stops both; the
// queue calls back on its own thread, and never after stop() returned.
struct SpeechSynthesizer::Reading {
    uint64_t generation = 0;
    std::thread thread;
    std::vector<int16_t> pcm;  // written by the thread before it posts
    int rate = 0;
    std::unique_ptr<AudioOutputQueue> audio;
    std::atomic<uint32_t> pending{0};

    ~Reading() {
        // Both must end before the members go, since the queue's callback and the thread hold a
        // raw pointer to this Reading. The join waits for a synthesis still under way.
        if (audio) audio->stop();
        if (thread.joinable()) thread.join();
    }
};

bool SpeechUtility::createUtility(const std::string& appId, const std::string& timeoutMs) {
    (void)appId;  // the local synthesizer needs no account
    if (gUtilityCreated || numberOr(timeoutMs, 0) <= 0) return false;
    gUtilityCreated = true;
    return true;
}

bool SpeechUtility::isCreated() {
    return gUtilityCreated;
}

void SpeechUtility::resetForTesting() {
    gUtilityCreated = false;
}

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::sharedInstance() {
    // The instance must be owned by a shared_ptr, or weak_from_this() stays empty and the posted
    // steps find no synthesizer.
    static auto instance = std::make_shared<SpeechSynthesizer>();
    return instance;
}

SpeechSynthesizer::SpeechSynthesizer()
    : params_{{kSpeed, "50"},
              {kVolume, "50"},
              {kVoiceName, "xiaoyan"},
              {kSampleRate, "16000"},
              {kAudioPath, ""}} {}

SpeechSynthesizer::~SpeechSynthesizer() = default;

void SpeechSynthesizer::setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate) {
    delegate_ = std::move(delegate);
}

bool SpeechSynthesizer::setParameter(const std::string& value, const std::string& key) {
    auto it = params_.find(key);
    if (it == params_.end()) return false;
    it->second = value;
    return true;
}

std::string SpeechSynthesizer::parameter(const std::string& key) const {
    auto it = params_.find(key);
    return it == params_.end() ? std::string() : it->second;
}

void SpeechSynthesizer::startSpeaking(const std::string& text) {
    if (speaking_) stopSpeaking();
    reading_.reset();  // joins a finished reading's thread
    const uint64_t generation = ++generation_;
    speaking_ = true;
    if (!SpeechUtility::isCreated() || text.empty()) {
        // An empty text wins over a missing utility. The failure is posted, so it arrives after
        // startSpeaking has returned, and a stop in between drops it.
        const int code = text.empty() ? kErrorEmptyText : kErrorNoUtility;
        std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
        RunLoop::main().post([weak, generation, code] {
            auto self = weak.lock();
            if (self && self->generation_ == generation && self->speaking_) self->finish(code);
        });
        return;
    }
    // The client's Mandarin voice is espeak-ng's "cmn"; any other name is tried as it is.
    SpeechVoice voice;
    const std::string name = parameter(kVoiceName);
    if (name != "xiaoyan" && !name.empty()) voice.voices.push_back(name);
    voice.voices.insert(voice.voices.end(), {"cmn", "zh"});
    // speed 0..100 -> 80..450 words a minute (50 is the library's usual 175 and a little);
    // volume 0..100 -> 0..200.
    voice.wordsPerMinute = 80 + std::clamp(numberOr(parameter(kSpeed), 50), 0, 100) * 37 / 10;
    voice.volume = std::max(1, std::clamp(numberOr(parameter(kVolume), 50), 0, 100) * 2);

    auto reading = std::make_shared<Reading>();
    reading->generation = generation;
    reading_ = reading;
    std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
    Reading* raw = reading.get();
    std::shared_ptr<LoopHandle> loop = RunLoop::main().handle();
    reading->thread = std::thread([raw, weak, text, voice, generation, loop] {
        int rate = 0;
        raw->pcm = synthesizeSpeech(text, voice, rate);
        raw->rate = rate;
        loop->post([weak, generation] {
            if (auto self = weak.lock()) self->onSynthesized(generation);
        });
    });
}

void SpeechSynthesizer::onSynthesized(uint64_t generation) {
    if (!reading_ || reading_->generation != generation || !speaking_) return;
    Reading& r = *reading_;
    // The thread has nothing left to do after its post, so this join hardly waits.
    if (r.thread.joinable()) r.thread.join();
    if (r.pcm.empty() || r.rate <= 0) return finish(kErrorSynthesis);
    std::weak_ptr<SpeechSynthesizer> weak = weak_from_this();
    Reading* raw = &r;
    std::shared_ptr<LoopHandle> loop = RunLoop::main().handle();
    r.audio = AudioOutputQueue::create(
        r.rate, [raw, weak, generation, loop](AudioOutputQueue*, AudioBuffer*) {
            // Only the callback that takes the count from 1 to 0 posts, so the end is reported
            // once, not per buffer.
            if (raw->pending.fetch_sub(1) != 1) return;
            loop->post([weak, generation] {
                if (auto self = weak.lock()) self->onPlayed(generation);
            });
        });
    if (!r.audio) return finish(kErrorAudio);
    const size_t bytes = r.pcm.size() * sizeof(int16_t);
    const auto* data = reinterpret_cast<const uint8_t*>(r.pcm.data());
    std::vector<AudioBuffer*> buffers;
    for (size_t pos = 0; pos < bytes; pos += kSpeechBufferBytes) {
        AudioBuffer* b = r.audio->allocateBuffer(kSpeechBufferBytes);
        // The last buffer may be part full: 20000 bytes go out as 8192, 8192 and 3616.
        b->byteCount = uint32_t(std::min<size_t>(kSpeechBufferBytes, bytes - pos));
        std::copy(data + pos, data + pos + b->byteCount, b->data.begin());
        buffers.push_back(b);
    }
    // Set before the first enqueue: a buffer may come back while others are still being queued,
    // and the count must not reach zero early.
    r.pending = uint32_t(buffers.size());
    for (AudioBuffer* b : buffers) (void)r.audio->enqueue(b);
    if (!r.audio->start()) return finish(kErrorAudio);
    // onPlayed comes through the main loop, so even a queue that drains at once cannot complete
    // before this call.
    if (auto d = delegate_.lock()) d->onSpeakBegin();
}

void SpeechSynthesizer::onPlayed(uint64_t generation) {
    if (!reading_ || reading_->generation != generation || !speaking_) return;
    ++completed_;
    finish(0);
}

void SpeechSynthesizer::stopSpeaking() {
    if (!speaking_) return;
    ++generation_;  // whatever the stopped reading still posts is dropped
    reading_.reset();
    speaking_ = false;
    // The state is already cleared, so the delegate sees isSpeaking() false. It is locked anew for
    // each call, as the first may release it.
    std::weak_ptr<SpeechSynthesizerDelegate> delegate = delegate_;
    if (auto d = delegate.lock()) d->onSpeakCancel();
    if (auto d = delegate.lock()) d->onCompleted(0);
}

void SpeechSynthesizer::finish(int code) {
    speaking_ = false;
    // Only the sound stops here; the Reading stays until the next startSpeaking or the destructor,
    // as onSynthesized may still be using it.
    if (reading_ && reading_->audio) reading_->audio->stop();
    if (auto d = delegate_.lock()) d->onCompleted(code);
}

}  // namespace platform
