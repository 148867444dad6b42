/*
 * Records voice to a PCM file, converts it to AMR and publishes it, and plays AMR from text,
 * bytes, a local file or a remote address. The playback entry points all end in playAudio, which
 * decodes into one fixed file and replaces the current player. The conversion after a recording
 * runs the main loop, so calls can arrive in the middle of it; converting_ makes recording calls
 * return and playAudio store its path for later. Downloads run on detached threads that touch no
 * member and hand the finished file back through the main loop.
 */
#include "core/voice/RecordAndPlayViewController.h"

#include <cmath>
#include <filesystem>
#include <future>
#include <thread>

#include "core/util/Notifications.h"
#include "core/util/PCUntilities.h"
#include "core/voice/AmrFileCodec.h"
#include "core/voice/VoiceDownload.h"
#include "core/voice/VoicePlayer.h"
#include "core/voice/VoiceRecorder.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace {

// Atomic because the main thread raises it and the download threads lower it.
std::atomic<int> gPendingDownloads{0};

// Sets the promise when the call posted to the main loop is gone: run, or dropped with
// its loop (the download thread never waits for a loop that no longer exists).
struct PlayedSignal {
    std::promise<void> promise;
    ~PlayedSignal() { promise.set_value(); }
};

// The error_code overload does not throw: a missing path, a folder or a failed lookup all give
// false.
bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::shared_ptr<RecordAndPlayViewController> RecordAndPlayViewController::sharedInstance() {
    // Never destroyed: nothing runs at process exit on a loop that may be gone.
    static auto* const instance = new std::shared_ptr<RecordAndPlayViewController>(
        std::make_shared<RecordAndPlayViewController>());
    return *instance;
}

RecordAndPlayViewController::RecordAndPlayViewController() = default;

RecordAndPlayViewController::~RecordAndPlayViewController() {
    if (timer_) timer_->invalidate();
    if (soundTimer_) soundTimer_->invalidate();
}

int RecordAndPlayViewController::pendingDownloads() {
    return gPendingDownloads.load();
}

std::string RecordAndPlayViewController::documents() const {
    return PCUntilities::getDocumentFolder().value_or(platform::Paths::documents());
}

// ---------------------------------------------------------------- recording

void RecordAndPlayViewController::initRecord() {
    recordBase64String_ = "";
    filePath_ = platform::Paths::join(platform::Paths::documents(), "recording.lpcm");
    if (!recorder_ || recorder_->path() != filePath_)
        recorder_ = std::make_shared<VoiceRecorder>(filePath_, kSampleRate);
    if (recordView_) {
        if (auto window = platform::Window::keyWindow()) {
            platform::Rect frame = recordView_->frame();
            frame.origin.x = 0;
            frame.origin.y =
                platform::Screen::main().bounds().size.height - kRecordViewBottomOffset;
            recordView_->setFrame(frame);
            recordView_->setHidden(true);
            window->addSubview(recordView_);
        }
    }
}

void RecordAndPlayViewController::recordStar() {
    if (converting_) return;
    // Counting starts at 1 and soundTimer_ adds one per second, so a recording of 2.5 seconds ends
    // with 3.
    recordTime_ = 1;
    if (recordView_) recordView_->setHidden(false);
    if (recorder_) {
        recorder_->setMeteringEnabled(true);
        if (!recorder_->prepareToRecord() || !recorder_->record())
            platform::log("voice recorder could not start");
    }
    // A second start replaces the timers instead of leaving the old ones running.
    if (timer_) timer_->invalidate();
    if (soundTimer_) soundTimer_->invalidate();
    // The timers belong to this object, so their callbacks hold it weakly; a shared pointer would
    // form a cycle that keeps both alive.
    std::weak_ptr<RecordAndPlayViewController> weakSelf =
        std::static_pointer_cast<RecordAndPlayViewController>(shared_from_this());
    timer_ = platform::Timer::scheduledTimer(platform::Duration::zero(), true, [weakSelf] {
        if (auto self = weakSelf.lock()) self->levelStep();
    });
    soundTimer_ = platform::Timer::scheduledTimer(platform::seconds(1), true, [weakSelf] {
        if (auto self = weakSelf.lock()) ++self->recordTime_;
    });
    // False while the level timer runs. recordStop() sets it, so a second stop does not invalidate
    // that timer again.
    timeBool_ = false;
}

void RecordAndPlayViewController::levelStep() {
    // Without a recorder the delegate still gets a level, the one for silence.
    double peak = VoiceRecorder::kSilence;
    if (recorder_) {
        recorder_->updateMeters();
        peak = recorder_->peakPowerForChannel(0);
    }
    // Turns decibels into a linear amplitude: 0 dB gives 1.0 and -20 dB gives 0.1.
    double linear = std::pow(10.0, peak / 20.0);
    platform::logf("linear===%f", linear);
    if (auto delegate = recordDelegate_.lock()) delegate->changeVoiceSound(linear);
}

void RecordAndPlayViewController::recordStop() {
    if (converting_) return;
    if (!timeBool_) {
        if (timer_) timer_->invalidate();
        timeBool_ = true;
    }
    if (soundTimer_) soundTimer_->invalidate();
    if (recordView_) recordView_->setHidden(true);
    // The recorder has to stop before the conversion, which measures the PCM file once at its
    // start and then reads it to the end.
    if (recorder_) recorder_->stop();
    convertAndPublish();
}

std::string RecordAndPlayViewController::newRecordingPath() const {
    // Two recordings within one second keep both files.
    const std::string folder = documents();
    const std::string stamp = PCUntilities::GetFileName();
    std::string path = folder + "/" + stamp + ".amr";
    // Takes the first free name: stamp.amr, then stamp-1.amr, then stamp-2.amr.
    for (int n = 1; platform::Files::exists(path); ++n)
        path = folder + "/" + stamp + "-" + std::to_string(n) + ".amr";
    return path;
}

void RecordAndPlayViewController::convertAndPublish() {
    outPutFilePath_ = newRecordingPath();
    // Once this empty file exists, newRecordingPath() treats the name as taken.
    platform::Files::writeAtomically(outPutFilePath_, std::string_view()).ignore();
    // Raised just around the conversion, because the run loop turns inside it can call
    // recordStar(), recordStop() or playAudio() on this same object.
    converting_ = true;
    (void)ConvertPcmFileToAmr(filePath_, outPutFilePath_);
    // Has to fall before the stored play below, or playAudio() would only store the path again.
    converting_ = false;
    auto amr = platform::Files::readFile(outPutFilePath_);
    // An unreadable file gives an empty text, and RECORDSTOP is posted either way.
    recordBase64String_ = amr.isOk() ? platform::Base64::encode(amr.value()) : std::string();
    platform::NotificationCenter::defaultCenter().postNotificationName(Notifications::RECORDSTOP);
    if (!deferredPlay_.empty()) {
        // Only the latest path asked for is kept. It moves to a local first, so the member is
        // empty again before playAudio() runs and the reference passed does not point into it.
        std::string path = std::move(deferredPlay_);
        deferredPlay_.clear();
        playAudio(path);
    }
}

// ---------------------------------------------------------------- playback

void RecordAndPlayViewController::playBase64File(const std::string& text) {
    auto data = platform::Base64::decode(text);
    if (!data) {
        platform::log("voice: not Base64, nothing to play");
        return;
    }
    playerStartWithData(*data);
}

void RecordAndPlayViewController::playerStartWithData(const platform::Bytes& data) {
    // One fixed name, so each call replaces the data of the one before.
    std::string path = documents() + "/base64.amr";
    if (platform::Files::writeAtomically(path, data).isError()) {
        platform::log("voice: base64.amr could not be written");
        return;
    }
    playAudio(path);
}

void RecordAndPlayViewController::playerStart(const std::string& address) {
    const bool remote = VoiceDownload::isRemoteAddress(address);
    const std::string name =
        remote ? VoiceDownload::localFileName(address) : VoiceDownload::fileNameOfPath(address);
    // An empty name would make the path below the folder itself.
    if (name.empty()) return;
    const std::string local = documents() + "/" + name;
    // An existing copy is played at once, without a download.
    if (isRegularFile(local)) {
        playAudio(local);
        return;
    }
    if (!remote) return;  // a local file that is not there

    VoiceDownload::globalInit();
    // Fetched here, on the calling thread; the download thread uses only this handle to reach the
    // main loop.
    std::shared_ptr<platform::LoopHandle> loop = platform::RunLoop::main().handle();
    // Raised before the thread starts, so pendingDownloads() cannot report 0 while a download is
    // about to begin.
    ++gPendingDownloads;
    // Captures copies, as the detached thread outlives this call and its arguments.
    std::thread([address, local, loop] {
        auto body = VoiceDownload::fetch(address);
        if (body.isOk() && platform::Files::writeAtomically(local, body.value()).isOk()) {
            // The signal is moved into the posted call, which then holds the only reference. If
            // the thread kept one too, the promise would not be set while it waits below, and the
            // wait would not end.
            auto signal = std::make_shared<PlayedSignal>();
            std::future<void> played = signal->promise.get_future();
            loop->post([signal = std::move(signal), local] {
                RecordAndPlayViewController::sharedInstance()->playAudio(local);
            });
            // Holds the count up until playAudio() has returned or the call was dropped, so a
            // count of 0 also means no playback start is still queued. A failed fetch or write
            // skips all this and just lowers the count.
            played.wait();
        }
        --gPendingDownloads;
    }).detach();
}

void RecordAndPlayViewController::playerStop() {
    if (playerAudio_) playerAudio_->stop();
    isPlaying_ = false;
}

void RecordAndPlayViewController::playAudio(const std::string& path) {
    if (converting_) {
        deferredPlay_ = path;
        return;
    }
    playPath_ = documents() + "/desend.amr";
    (void)ConvertAmrFileToCaf(path, playPath_);
    // The old player goes on while the new file is decoded and read; it is stopped just before it
    // is replaced.
    auto data = platform::Files::readFile(playPath_);
    if (playerAudio_) playerAudio_->stop();
    playerAudio_ = data.isOk() ? VoicePlayer::create(data.value()) : nullptr;
    // Stays false on each early return below and turns true only once play() has succeeded.
    isPlaying_ = false;
    if (!playerAudio_) return;  // nothing playable: nothing is heard
    std::weak_ptr<RecordAndPlayViewController> weakSelf =
        std::static_pointer_cast<RecordAndPlayViewController>(shared_from_this());
    // The player belongs to this object, so its callback holds the object weakly to avoid a cycle.
    playerAudio_->setFinishCallback([weakSelf](VoicePlayer& player) {
        if (auto self = weakSelf.lock()) self->audioPlayerDidFinishPlaying(player);
    });
    playerAudio_->setVolume(100.0);
    if (!playerAudio_->prepareToPlay() || !playerAudio_->play()) {
        platform::log("voice: no audio output");
        return;
    }
    isPlaying_ = true;
}

void RecordAndPlayViewController::audioPlayerDidFinishPlaying(VoicePlayer& player) {
    // A player that playAudio() has already replaced must not end the playback of its successor.
    if (&player != playerAudio_.get()) return;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(Notifications::voice_over_);
    center.postNotificationName(Notifications::voiceOver_);
    platform::log("播放完成");
    // Cleared before the delegate is told, so recordOver() sees isPlaying() as false, and a
    // playback it starts keeps its own state.
    isPlaying_ = false;
    if (auto delegate = recordDelegate_.lock()) delegate->recordOver();
}
