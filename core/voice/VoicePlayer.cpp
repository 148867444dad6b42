/*
 * Parses a CAF file into 16-bit samples and plays them through an output queue. play() prepares if
 * needed: all samples are scaled, cut into buffers and queued before the start. The queue's
 * callback counts buffers down and posts the end to the main loop, where finished() runs. A
 * generation number ties each posted end to its playback, so one that arrives after stop() has no
 * effect.
 */
#include "core/voice/VoicePlayer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/foundation/RunLoop.h"

namespace {

constexpr uint32_t kBufferSamples = 1600;  // 200 ms at 8000 Hz

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint64_t be64(const uint8_t* p) {
    return uint64_t(be32(p)) << 32 | be32(p + 4);
}

}  // namespace

// What the queue's callback needs, kept apart from the player so that it stays valid when the
// player is gone; the weak pointer is locked only on the main loop.
struct VoicePlayer::Shared {
    std::shared_ptr<platform::LoopHandle> loop;  // the output thread posts through it
    std::weak_ptr<VoicePlayer> player;
    uint64_t generation = 0;
    std::atomic<size_t> remaining{0};
};

// Reads the layout written by ConvertAmrFileToCaf (table in AmrFileCodec.h): the file
// header, then chunks of type (4 bytes) and size (8 bytes, big-endian). The "desc"
// chunk must come first; the samples run from behind the "data" chunk's size field to
// the end of the data, since that field carries the AMR file's size, not the chunk's.
std::shared_ptr<VoicePlayer> VoicePlayer::create(const platform::Bytes& data) {
    const uint8_t* p = data.data();
    const size_t size = data.size();
    if (size < 8 || std::memcmp(p, "caff", 4) != 0 || p[4] != 0 || p[5] != 1) return nullptr;
    size_t pos = 8;
    // 0 also means that no "desc" chunk has been read yet, as accepted rates start at 8000.
    int rate = 0;
    bool littleEndian = false;
    while (size - pos >= 12) {
        const uint8_t* chunk = p + pos;
        uint64_t chunkSize = be64(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (rate == 0) return nullptr;
            std::vector<int16_t> samples((size - pos - 12) / 2);
            const uint8_t* s = chunk + 12;
            for (size_t i = 0; i < samples.size(); ++i) {
                uint16_t v = littleEndian ? uint16_t(s[2 * i] | s[2 * i + 1] << 8)
                                          : uint16_t(s[2 * i] << 8 | s[2 * i + 1]);
                samples[i] = int16_t(v);
            }
            return std::shared_ptr<VoicePlayer>(new VoicePlayer(rate, std::move(samples)));
        }
        // Compared with the bytes left, not added to pos, so a huge size cannot overflow.
        if (chunkSize > size - pos - 12) return nullptr;
        if (std::memcmp(chunk, "desc", 4) == 0) {
            if (chunkSize < 32) return nullptr;
            const uint8_t* d = chunk + 12;
            uint64_t bits = be64(d);
            double sampleRate;
            std::memcpy(&sampleRate, &bits, sizeof sampleRate);
            // After the format id come bytes per packet, frames per packet, channels and bits. The
            // negated comparisons also reject a NaN rate.
            if (std::memcmp(d + 8, "lpcm", 4) != 0 || be32(d + 16) != 2 || be32(d + 20) != 1 ||
                be32(d + 24) != 1 || be32(d + 28) != 16 || !(sampleRate >= 8000.0) ||
                !(sampleRate <= 48000.0))
                return nullptr;
            rate = int(sampleRate);
            littleEndian = (be32(d + 12) & 2u) != 0;
        } else if (rate == 0) {
            return nullptr;
        }
        pos += 12 + size_t(chunkSize);
    }
    return nullptr;
}

VoicePlayer::VoicePlayer(int rate, std::vector<int16_t> samples)
    : rate_(rate), samples_(std::move(samples)) {}

VoicePlayer::~VoicePlayer() {
    stop();
}

void VoicePlayer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
}

bool VoicePlayer::prepareToPlay() {
    if (queue_) return true;
    auto shared = std::make_shared<Shared>();
    shared->loop = platform::RunLoop::main().handle();
    shared->player = weak_from_this();
    shared->generation = ++generation_;
    auto queue = platform::AudioOutputQueue::create(
        rate_, [shared](platform::AudioOutputQueue*, platform::AudioBuffer*) {
            // fetch_sub returns the old value, so 1 marks the last buffer.
            if (shared->remaining.fetch_sub(1) != 1) return;
            shared->loop->post([player = shared->player, generation = shared->generation] {
                if (auto p = player.lock()) p->finished(generation);
            });
        });
    if (!queue) return false;
    // Rounds up: 4000 samples give buffers of 1600, 1600 and 800.
    size_t buffers = (samples_.size() + kBufferSamples - 1) / kBufferSamples;
    shared->remaining = buffers;
    for (size_t b = 0; b < buffers; ++b) {
        size_t first = b * kBufferSamples;
        size_t count = std::min<size_t>(kBufferSamples, samples_.size() - first);
        platform::AudioBuffer* buffer = queue->allocateBuffer(uint32_t(count * 2));
        if (buffer == nullptr) return false;
        for (size_t i = 0; i < count; ++i) {
            // The gain is applied here, so setVolume() does not change samples already queued.
            auto v = uint16_t(int16_t(samples_[first + i] * volume_));
            buffer->data[2 * i] = uint8_t(v);
            buffer->data[2 * i + 1] = uint8_t(v >> 8);
        }
        buffer->byteCount = uint32_t(count * 2);
        if (!queue->enqueue(buffer)) return false;
    }
    // Stored only on full success; after a failure queue_ stays null and the next call tries
    // again.
    shared_ = std::move(shared);
    queue_ = std::move(queue);
    return true;
}

bool VoicePlayer::play() {
    if (playing_) return true;
    if (!prepareToPlay()) return false;
    playing_ = true;
    // Without buffers the callback would never run, so the end is posted directly and still
    // arrives after play() has returned.
    if (samples_.empty()) {
        shared_->loop->post([player = weak_from_this(), generation = generation_] {
            if (auto p = player.lock()) p->finished(generation);
        });
        return true;
    }
    if (!queue_->start()) {
        playing_ = false;
        return false;
    }
    return true;
}

void VoicePlayer::stop() {
    if (queue_) {
        queue_->stop();
        queue_.reset();
    }
    shared_.reset();
    ++generation_;  // an end already posted is ignored
    playing_ = false;
}

void VoicePlayer::finished(uint64_t generation) {
    if (generation != generation_ || !playing_) return;
    playing_ = false;
    if (queue_) {
        queue_->stop();
        queue_.reset();
    }
    shared_.reset();
    // Called last, with the state already cleared, so the callback may start the player again. The
    // posted block holds a reference meanwhile.
    if (finish_) finish_(*this);
}
