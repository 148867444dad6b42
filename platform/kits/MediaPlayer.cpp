/*
 * Plays a stream with FFmpeg. Each opened stream gets a Session whose thread reads, decodes and
 * converts, while the player's own state and its delegate are used on the main thread. The
 * expected order is setDataSource, prepareAsync, then start once the delegate hears that the
 * stream is prepared. Pictures cross over through a single slot in the Session and sound goes
 * straight to the output queue. Reports travel through the main loop with the generation of their
 * stream, so those of a stopped stream are ignored.
 */
#include "platform/kits/MediaPlayer.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Both switches are process-wide and atomic, because the main thread sets them while decoding
// threads read them.
std::atomic<bool> gRealTime{true};
std::atomic<bool> gCaptureAudio{false};

constexpr int kAudioBuffers = 8;
constexpr uint32_t kAudioBufferBytes = 4096;
// A stalled server ends the read after this long (FFmpeg counts microseconds).
constexpr const char* kReadTimeoutMicros = "10000000";
// How much of a stream is read to find its streams before playing.
constexpr const char* kAnalyzeMicros = "1000000";

using WallClock = std::chrono::steady_clock;

}  // namespace

// One opened stream: its decoding thread and what that thread hands to the main thread.
struct MediaPlayer::Session {
    std::string url;
    // Sent back with each report, so that the player can tell this stream's reports from those of
    // an earlier one.
    uint64_t generation = 0;
    std::shared_ptr<LoopHandle> loop;  // the main loop, as the decoding thread sees it
    // Weak, so a queued report neither keeps the player alive nor reaches it after its end.
    std::weak_ptr<MediaPlayer> owner;
    // This pointer and the next three lead into the player's own members. They stay valid because
    // the player's destructor stops the session, and so joins the thread, before those members go.
    std::atomic<uint64_t>* framesDecoded = nullptr;
    std::atomic<uint64_t>* samplesDecoded = nullptr;
    std::mutex* captureMutex = nullptr;
    std::vector<int16_t>* captured = nullptr;

    // Guards abort, started, paused, pending, framePending and, once sound is running,
    // freeBuffers. A change that a waiting thread must see is followed by a notify on changed.
    std::mutex mutex;
    std::condition_variable changed;
    bool abort = false;
    bool started = false;
    bool paused = false;
    // The same wish as abort, readable without the mutex: FFmpeg's interrupt callback and the read
    // loop poll it.
    std::atomic<bool> aborting{false};
    // The newest decoded picture not yet taken by the main thread.
    Bitmap pending;
    // True while an onFrame report is on its way to the main loop.
    bool framePending = false;

    // Sound output: buffers free to fill (returned by the queue's thread).
    std::unique_ptr<AudioOutputQueue> audio;
    std::deque<AudioBuffer*> freeBuffers;

    std::thread thread;

    // Stops the thread before anything it uses is destroyed. The sound queue goes last, because
    // its callback locks the mutex and fills freeBuffers, which must both still exist.
    ~Session() {
        {
            // Set under the mutex so that a thread between its check and its wait cannot miss the
            // wake-up.
            std::lock_guard<std::mutex> lock(mutex);
            abort = true;
        }
        // Also breaks off a blocking network read, which a notify could not reach; otherwise the
        // join might last until the read timeout.
        aborting = true;
        changed.notify_all();
        if (thread.joinable()) thread.join();
        if (audio) audio->stop();
        audio.reset();
    }

    // Runs fn on the main loop. It captures the weak owner and not the Session, which may be gone
    // by the time fn runs.
    void post(std::function<void(MediaPlayer&)> fn) {
        auto weak = owner;
        loop->post([weak, fn = std::move(fn)] {
            if (auto player = weak.lock()) fn(*player);
        });
    }

    // FFmpeg calls this during blocking input; a nonzero result makes it give up.
    static int interrupted(void* opaque) {
        return static_cast<Session*>(opaque)->aborting.load() ? 1 : 0;
    }

    // Waits while paused; false once aborted.
    bool waitWhilePaused(WallClock::duration& pausedFor) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!paused) return !abort;
        auto from = WallClock::now();
        changed.wait(lock, [&] { return abort || !paused; });
        // The time spent waiting moves all later pictures back by the same amount, so playback
        // goes on where it stopped instead of rushing to catch up.
        pausedFor += WallClock::now() - from;
        return !abort;
    }

    // Sleeps until `when` unless aborted or paused meanwhile; false once aborted.
    bool sleepUntil(WallClock::time_point when) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_until(lock, when, [&] { return abort || paused; });
        return !abort;
    }

    void run();
    void showPicture(AVFrame* frame, SwsContext*& scaler);
    bool playSound(AVFrame* frame, SwrContext*& resampler);
};

void MediaPlayer::Session::showPicture(AVFrame* frame, SwsContext*& scaler) {
    const int w = frame->width, h = frame->height;
    // Without a size there is nothing to convert, and the picture is skipped.
    if (w <= 0 || h <= 0) return;
    // Source and target size are equal, so only the pixel format changes. The cached context is
    // reused until size or format changes; it belongs to run, which frees it at the end.
    scaler = sws_getCachedContext(scaler, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return;
    Bitmap bitmap;
    bitmap.width = w;
    bitmap.height = h;
    bitmap.pixels.resize(size_t(w) * size_t(h));
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(bitmap.pixels.data()), nullptr, nullptr, nullptr};
    // BGRA takes 4 bytes a pixel, so a row 320 pixels wide spans 1280 bytes without padding.
    int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, h, dst, dstStride);
    ++*framesDecoded;
    bool postIt = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pending = std::move(bitmap);
        // Only one report is under way at a time, and a newer picture replaces one not yet taken.
        // If three are decoded before the main thread gets to run, framesDecoded grows by 3 but
        // only the last is shown.
        postIt = !framePending;
        framePending = true;
    }
    if (postIt) {
        const uint64_t g = generation;
        post([g](MediaPlayer& p) { p.onFrame(g); });
    }
}

// Converts one frame to mono 16-bit samples and hands them to the sound queue, blocking while no
// buffer is free. False means aborted; sound that cannot be converted is skipped with true, so the
// pictures go on.
bool MediaPlayer::Session::playSound(AVFrame* frame, SwrContext*& resampler) {
    if (!resampler) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                &frame->ch_layout, AVSampleFormat(frame->format),
                                frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            // Leaves the pointer null, so the next sound frame tries the setup again.
            swr_free(&resampler);
            return true;
        }
        audio = AudioOutputQueue::create(frame->sample_rate,
                                         [this](AudioOutputQueue*, AudioBuffer* buffer) {
                                             {
                                                 // Runs on the queue's thread, hence the lock and the
                                                 // wake-up for a playSound waiting below.
                                                 std::lock_guard<std::mutex> lock(mutex);
                                                 freeBuffers.push_back(buffer);
                                             }
                                             changed.notify_all();
                                         });
        if (audio) {
            for (int i = 0; i < kAudioBuffers; ++i)
                freeBuffers.push_back(audio->allocateBuffer(kAudioBufferBytes));
            audio->start();
        }
    }
    const int capacity = swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0) return true;
    std::vector<int16_t> pcm(static_cast<size_t>(capacity));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pcm.data())};
    const int n = swr_convert(resampler, out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (n <= 0) return true;
    *samplesDecoded += uint64_t(n);
    if (gCaptureAudio) {
        std::lock_guard<std::mutex> lock(*captureMutex);
        captured->insert(captured->end(), pcm.begin(), pcm.begin() + n);
    }
    // Without an output device the samples are still counted and captured, but none are played.
    if (!audio) return true;
    size_t offset = 0;
    // Two bytes a sample: 2500 samples make 5000 bytes and leave as chunks of 4096 and 904 when a
    // buffer holds 4096.
    const size_t bytes = size_t(n) * 2;
    while (offset < bytes) {
        AudioBuffer* buffer = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // This wait paces the decoding to the sound output, and abort has to end it even if no
            // buffer ever comes back.
            changed.wait(lock, [&] { return abort || !freeBuffers.empty(); });
            if (abort) return false;
            buffer = freeBuffers.front();
            freeBuffers.pop_front();
        }
        const size_t chunk = std::min<size_t>(bytes - offset, buffer->data.size());
        std::memcpy(buffer->data.data(), reinterpret_cast<const uint8_t*>(pcm.data()) + offset,
                    chunk);
        buffer->byteCount = uint32_t(chunk);
        // A buffer the queue refuses goes back to the free list, or the stock would shrink until
        // the wait above never ended. Its chunk is not sent again.
        if (!audio->enqueue(buffer)) {
            std::lock_guard<std::mutex> lock(mutex);
            freeBuffers.push_back(buffer);
        }
        offset += chunk;
    }
    return true;
}

// Body of the decoding thread: opens the stream, reports the result, waits for start, then reads
// and decodes until the end, an error or an abort. The FFmpeg objects are created and freed here,
// so no other thread touches them.
void MediaPlayer::Session::run() {
    AVFormatContext* input = avformat_alloc_context();
    AVCodecContext* decoders[2] = {nullptr, nullptr};  // video, sound
    int streams[2] = {-1, -1};
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool failed = false;
    int code = 0;

    // A stream that never opened is reported through onPrepared with ok false, one that was
    // playing through onEnd.
    auto finish = [&](bool error, int errorCode, bool prepared) {
        const uint64_t g = generation;
        if (!prepared)
            post([g, errorCode](MediaPlayer& p) { p.onPrepared(g, false, errorCode); });
        else
            post([g, error, errorCode](MediaPlayer& p) { p.onEnd(g, error, errorCode); });
    };

    // Has to be set before opening, since connecting can already block.
    input->interrupt_callback = {&Session::interrupted, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rw_timeout", kReadTimeoutMicros, 0);
    // A live stream comes in real time: start from its first second, and take the frame
    // rate from the stream's header rather than from frames still to come.
    av_dict_set(&options, "analyzeduration", kAnalyzeMicros, 0);
    av_dict_set(&options, "fpsprobesize", "0", 0);
    code = avformat_open_input(&input, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (code < 0) {
        input = nullptr;  // freed by the failed open
        failed = true;
    } else if ((code = avformat_find_stream_info(input, nullptr)) < 0) {
        failed = true;
    } else {
        const AVMediaType types[2] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
        for (int k = 0; k < 2; ++k) {
            const AVCodec* codec = nullptr;
            int index = av_find_best_stream(input, types[k], -1, -1, &codec, 0);
            // A missing or undecodable kind is passed over, so a stream with only sound or only
            // pictures still plays.
            if (index < 0 || !codec) continue;
            AVCodecContext* ctx = avcodec_alloc_context3(codec);
            if (!ctx || avcodec_parameters_to_context(ctx, input->streams[index]->codecpar) < 0 ||
                avcodec_open2(ctx, codec, nullptr) < 0) {
                avcodec_free_context(&ctx);
                continue;
            }
            decoders[k] = ctx;
            streams[k] = index;
        }
        if (!decoders[0] && !decoders[1]) {
            failed = true;
            code = AVERROR_DECODER_NOT_FOUND;
        }
    }
    if (failed) {
        // An aborted open fails as well, but the player asked for it and wants no error.
        if (!aborting) {
            char text[AV_ERROR_MAX_STRING_SIZE] = {0};
            av_strerror(code, text, sizeof text);
            log(std::string("media player: cannot open the stream: ") + text);
            finish(true, code, false);
        }
    } else {
        const uint64_t g = generation;
        post([g](MediaPlayer& p) { p.onPrepared(g, true, 0); });
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The stream stays open but unread until start is called.
            changed.wait(lock, [&] { return abort || started; });
        }
        // Taken after the wait, so the time between prepared and start does not count as playing
        // time.
        WallClock::time_point startedAt = WallClock::now();
        WallClock::duration pausedFor{};
        bool ended = false;
        int readError = 0;
        // Decodes what the decoder of stream kind k holds; false once aborted.
        auto drain = [&](int k) {
            // One packet can yield several frames or none, so this asks until the decoder has no
            // more.
            while (avcodec_receive_frame(decoders[k], frame) == 0) {
                bool ok = true;
                if (k == 0) {
                    if (gRealTime) {
                        const AVRational tb = input->streams[streams[0]]->time_base;
                        const int64_t ts = frame->best_effort_timestamp;
                        if (ts != AV_NOPTS_VALUE) {
                            // The timestamp counts in units of the stream's time base: 180000 at
                            // 1/90000 is 2 s. After a pause of 0.5 s that picture is due 2.5 s
                            // after startedAt. A picture without a timestamp is shown at once.
                            const double at = double(ts) * av_q2d(tb);
                            ok = sleepUntil(startedAt + pausedFor +
                                            std::chrono::duration_cast<WallClock::duration>(
                                                std::chrono::duration<double>(at)));
                        }
                    }
                    if (ok) showPicture(frame, scaler);
                } else {
                    ok = playSound(frame, resampler);
                }
                av_frame_unref(frame);
                if (!ok) return false;
            }
            return true;
        };
        while (!ended) {
            if (!waitWhilePaused(pausedFor)) break;
            const int r = av_read_frame(input, packet);
            if (r < 0) {
                // The end of the file is the normal end. Any other failure is kept and reported
                // after the remaining frames.
                if (r != AVERROR_EOF && !aborting) readError = r;
                for (int k = 0; k < 2; ++k)
                    if (decoders[k]) {
                        // A null packet tells the decoder that no more input comes, so it gives
                        // out the frames it was holding back.
                        avcodec_send_packet(decoders[k], nullptr);
                        drain(k);
                    }
                ended = true;
                break;
            }
            for (int k = 0; k < 2; ++k)
                if (decoders[k] && packet->stream_index == streams[k]) {
                    // A packet the decoder rejects is skipped and playing goes on; only an abort
                    // inside drain ends the loop.
                    if (avcodec_send_packet(decoders[k], packet) >= 0 && !drain(k)) ended = true;
                }
            av_packet_unref(packet);
            if (aborting) break;
        }
        if (!aborting) finish(readError != 0, readError, true);
    }

    // The free functions accept null, so this one path also serves a failed open. The sound queue
    // is left to the Session's destructor.
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    swr_free(&resampler);
    for (auto*& d : decoders) avcodec_free_context(&d);
    if (input) avformat_close_input(&input);
}

// --- MediaPlayer ---

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() {
    stopSession();
}

std::shared_ptr<MediaPlayer> MediaPlayer::sharedInstance() {
    static const std::shared_ptr<MediaPlayer> instance = std::make_shared<MediaPlayer>();
    return instance;
}

void MediaPlayer::setRealTimeForTesting(bool realTime) {
    gRealTime = realTime;
}

void MediaPlayer::setCaptureAudioForTesting(bool capture) {
    gCaptureAudio = capture;
}

std::vector<int16_t> MediaPlayer::capturedAudio() const {
    // The decoding thread may be appending at this moment, so the caller gets a copy made under
    // the lock.
    std::lock_guard<std::mutex> lock(captureMutex_);
    return captured_;
}

void MediaPlayer::setupPlayerWithCarrierView(const std::shared_ptr<View>& carrier,
                                             std::weak_ptr<MediaPlayerDelegate> delegate) {
    if (videoView_) videoView_->removeFromSuperview();
    carrier_ = carrier;
    delegate_ = std::move(delegate);
    videoView_.reset();
    videoShown_ = true;
    // With no carrier the stream can still play; its pictures are kept in lastFrame_ but not
    // displayed.
    if (!carrier_) return;
    videoView_ = std::make_shared<ImageView>(
        Rect{0, 0, carrier_->bounds().size.width, carrier_->bounds().size.height});
    videoView_->setContentMode(ContentMode::ScaleAspectFit);
    videoView_->setHidden(!videoShown_);
    // Moving to another carrier in mid-stream shows the latest picture at once instead of an empty
    // view until the next one.
    if (lastFrame_ && session_) videoView_->setImage(lastFrame_);
    carrier_->addSubview(videoView_);
}

void MediaPlayer::unSetupPlayer() {
    reset();
    if (videoView_) videoView_->removeFromSuperview();
    videoView_.reset();
    carrier_.reset();
    delegate_.reset();
}

void MediaPlayer::setDataSource(const std::string& url) {
    // Comes first because it joins the old thread, which could otherwise still add to the counters
    // cleared below. It also empties url_, so the new address is stored after it.
    reset();
    url_ = url;
    framesDecoded_ = 0;
    samplesDecoded_ = 0;
    framesShown_ = 0;
    std::lock_guard<std::mutex> lock(captureMutex_);
    captured_.clear();
}

void MediaPlayer::prepareAsync() {
    // Does nothing while a session exists, even one that has played to its end; setDataSource or
    // reset has to clear it first.
    if (url_.empty() || session_) return;
    auto session = std::make_shared<Session>();
    session->url = url_;
    session->generation = ++generation_;
    session->loop = RunLoop::main().handle();
    // Empty unless the player is held by a shared_ptr, and then no report would arrive.
    session->owner = weak_from_this();
    session->framesDecoded = &framesDecoded_;
    session->samplesDecoded = &samplesDecoded_;
    session->captureMutex = &captureMutex_;
    session->captured = &captured_;
    session_ = session;
    preparing_ = true;
    Session* raw = session.get();
    // The thread gets a plain pointer: holding a shared one, it could become the last owner and
    // have to join itself. The pointer stays valid because the destructor joins the thread.
    session->thread = std::thread([raw] { raw->run(); });
}

void MediaPlayer::start() {
    // Ignored until the delegate has been told that the stream is prepared. The same call resumes
    // after a pause.
    if (!session_ || !prepared_) return;
    {
        std::lock_guard<std::mutex> lock(session_->mutex);
        session_->started = true;
        session_->paused = false;
    }
    session_->changed.notify_all();
    playing_ = true;
}

void MediaPlayer::pause() {
    if (!session_ || !playing_) return;
    {
        std::lock_guard<std::mutex> lock(session_->mutex);
        session_->paused = true;
    }
    session_->changed.notify_all();
    playing_ = false;
}

void MediaPlayer::reset() {
    stopSession();
    url_.clear();
    lastFrame_.reset();
    if (videoView_) videoView_->setImage(ImagePtr());
}

void MediaPlayer::stopSession() {
    // Reports already queued carry the old number and fail the check in the handlers. If the
    // stream ran as 5, this makes 6 and the next one runs as 7.
    ++generation_;     // late reports of the old stream are dropped
    session_.reset();  // joins its thread
    preparing_ = false;
    prepared_ = false;
    playing_ = false;
}

void MediaPlayer::setVideoShown(bool shown) {
    videoShown_ = shown;
    if (videoView_) videoView_->setHidden(!shown);
}

void MediaPlayer::onPrepared(uint64_t generation, bool ok, int code) {
    if (generation != generation_ || !session_) return;
    preparing_ = false;
    auto delegate = delegate_.lock();
    if (!ok) {
        // Clears the session but keeps url_, so prepareAsync can be called again for another try.
        session_.reset();
        if (delegate) delegate->mediaPlayerError(*this, code);
        return;
    }
    prepared_ = true;
    // The delegate is called last, after the state is set, because it may call start or reset from
    // here.
    if (delegate) delegate->mediaPlayerPrepared(*this);
}

void MediaPlayer::onFrame(uint64_t generation) {
    if (generation != generation_ || !session_) return;
    Bitmap bitmap;
    {
        std::lock_guard<std::mutex> lock(session_->mutex);
        bitmap = std::move(session_->pending);
        // Cleared together with taking the picture, so the next one decoded posts a new report.
        session_->framePending = false;
    }
    auto image = Image::fromBitmap(std::move(bitmap));
    if (!image) return;
    lastFrame_ = image;
    ++framesShown_;
    if (videoView_) videoView_->setImage(image);
}

void MediaPlayer::onEnd(uint64_t generation, bool error, int code) {
    if (generation != generation_ || !session_) return;
    // The session and lastFrame_ stay, so the final picture remains visible until reset.
    playing_ = false;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (error)
        delegate->mediaPlayerError(*this, code);
    else
        delegate->mediaPlayerPlaybackComplete(*this);
}

}  // namespace platform
