/*
 * Makes a short FLV clip by running ffmpeg, cuts it into tags and replays them as an endless
 * stream with rising time stamps. The bytes and the parsed clip are each built once per process
 * and then shared read-only, while each feed keeps its own place in the clip. A feed's user calls
 * take() for what is due, then waits until nextDue() before calling again.
 */
#include "service/VideoStream.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <vector>

namespace service {
namespace {

// Runs the tool with the arguments (no shell); true when it exited with 0.
bool runFfmpeg(const std::vector<std::string>& args) {
    // The pointers borrow from args, which outlives the call, and execvp needs the closing null to
    // find the end of the list.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // execvp returns only when it fails. _exit then ends the child without running the
        // parent's exit handlers or flushing its copied stdio buffers, and 127 reads as failure
        // below.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::shared_ptr<const std::string> makeClip() {
    std::error_code ec;
    const auto dir = std::filesystem::temp_directory_path(ec);
    // The process id in the name keeps two running processes from writing the same file.
    const auto path = (dir / ("finlive-live-" + std::to_string(getpid()) + ".flv")).string();
    const bool ok = runFfmpeg({"ffmpeg",    "-hide_banner",
                               "-nostdin",  "-loglevel",
                               "error",     "-y",
                               "-f",        "lavfi",
                               "-i",        "testsrc=size=160x120:rate=10:duration=3",
                               "-f",        "lavfi",
                               "-i",        "sine=frequency=440:sample_rate=22050:duration=3",
                               "-c:v",      "flv1",
                               "-q:v",      "5",
                               "-c:a",      "aac",
                               "-b:a",      "32k",
                               "-ac",       "1",
                               "-shortest", "-f",
                               "flv",       path});
    std::shared_ptr<const std::string> clip;
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        if (!bytes.str().empty()) clip = std::make_shared<const std::string>(bytes.str());
    }
    std::filesystem::remove(path, ec);
    if (!clip) std::cerr << "service: the ffmpeg tool could not make the video clip\n";
    return clip;
}

uint32_t be(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

void putBe(std::string& out, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) out.push_back(char(uint8_t(v >> (8 * i))));
}

// Script data, and the codec set-up that AAC and H.264 send ahead of their frames.
bool sentOnce(uint8_t type, const std::string& data) {
    if (type == 18) return true;
    if (data.size() < 2) return false;
    // The high four bits of a sound tag name the format, the low four of a picture tag the codec;
    // the second byte is 0 for set-up. So AF 00 is sent once, while AF 01 is an ordinary AAC
    // frame.
    const uint8_t first = uint8_t(data[0]);
    if (type == 8) return (first >> 4) == 10 && data[1] == 0;   // AAC sequence header
    if (type == 9) return (first & 0x0F) == 7 && data[1] == 0;  // AVC sequence header
    return false;
}

}  // namespace

std::shared_ptr<const FlvClip> FlvClip::parse(const std::string& bytes) {
    if (bytes.size() < 13 || bytes.compare(0, 3, "FLV") != 0) return nullptr;
    const size_t headerSize = be(bytes, 5, 4);
    if (headerSize < 9 || headerSize + 4 > bytes.size()) return nullptr;
    auto clip = std::make_shared<FlvClip>();
    clip->header = bytes.substr(0, headerSize + 4);
    for (size_t at = headerSize + 4; at < bytes.size();) {
        if (bytes.size() - at < 11) return nullptr;
        FlvClip::Tag tag;
        tag.type = uint8_t(bytes[at]);
        const size_t size = be(bytes, at + 1, 3);
        tag.timeMs = be(bytes, at + 4, 3) | uint32_t(uint8_t(bytes[at + 7])) << 24;
        // The 4 bytes after the data must be present too, but their value is not compared. A tag
        // with 100 data bytes takes 11 + 100 + 4 = 115.
        if (bytes.size() - at - 11 < size + 4) return nullptr;
        tag.data = bytes.substr(at + 11, size);
        tag.once = sentOnce(tag.type, tag.data);
        clip->tags.push_back(std::move(tag));
        at += 11 + size + 4;
    }
    // A round lasts until the picture after the last one would come (the pictures' step
    // after the last), or past the last sound when there is no picture.
    std::vector<uint32_t> pictures;
    uint32_t lastMs = 0;
    bool media = false;
    for (const auto& t : clip->tags) {
        if (t.once) continue;
        media = true;
        lastMs = std::max(lastMs, t.timeMs);
        if (t.type == 9) pictures.push_back(t.timeMs);
    }
    if (!media) return nullptr;
    // With the last pictures at 2823 and 2923 the step is 100, so the round lasts 3023 ms.
    if (pictures.size() >= 2)
        clip->loopMs = pictures.back() + (pictures.back() - pictures[pictures.size() - 2]);
    if (clip->loopMs <= lastMs && pictures.empty()) clip->loopMs = 0;
    // Reached with fewer than two pictures, for example. A round length of zero would give every
    // round the same time stamps, and take() would never run out of due tags.
    if (clip->loopMs == 0) clip->loopMs = lastMs + 100;
    // Sound that runs past the round would overlap the next one.
    std::erase_if(clip->tags, [&](const Tag& t) { return !t.once && t.timeMs >= clip->loopMs; });
    return clip;
}

// A null result is kept as well, so a failed run is not tried again. Callers arriving during the
// first run wait for it.
std::shared_ptr<const std::string> liveVideoStream() {
    static std::once_flag once;
    static std::shared_ptr<const std::string> clip;
    std::call_once(once, [] { clip = makeClip(); });
    return clip;
}

std::shared_ptr<const FlvClip> liveVideoClip() {
    static std::once_flag once;
    static std::shared_ptr<const FlvClip> clip;
    std::call_once(once, [] {
        if (auto bytes = liveVideoStream()) clip = FlvClip::parse(*bytes);
    });
    return clip;
}

VideoFeed::VideoFeed(std::shared_ptr<const FlvClip> clip) : clip_(std::move(clip)) {}

// In round 2 of a 3000 ms clip, a tag at 100 is due at 6100. The 64-bit loop_ makes the product
// 64-bit too.
uint64_t VideoFeed::dueMs() const {
    return loop_ * clip_->loopMs + clip_->tags[next_].timeMs;
}

void VideoFeed::appendTag(const FlvClip::Tag& tag, uint64_t timeMs, std::string& out) const {
    out.push_back(char(tag.type));
    putBe(out, uint32_t(tag.data.size()), 3);
    // The low 24 bits go first and bits 24 to 31 follow in their own byte, so the written stamp
    // wraps after 2^32 ms, about 49 days.
    putBe(out, uint32_t(timeMs) & 0xFFFFFF, 3);
    out.push_back(char(uint8_t(timeMs >> 24)));
    putBe(out, 0, 3);
    out += tag.data;
    putBe(out, uint32_t(11 + tag.data.size()), 4);
}

void VideoFeed::take(Clock::time_point now, std::string& out) {
    if (!started_) {
        started_ = true;
        start_ = now;
        out += clip_->header;
    }
    const auto elapsedMs =
        uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count());
    // Everything up to this stamp goes out, however late the call. At 7500 ms the limit is 8500,
    // which with 3000 ms rounds is two whole rounds and the third up to 2500.
    const uint64_t until = elapsedMs + uint64_t(kLead.count());
    while (dueMs() <= until) {
        const FlvClip::Tag& tag = clip_->tags[next_];
        // A set-up tag is skipped in later rounds, yet next_ still moves past it. The stamp must
        // be taken before next_ and loop_ change, as dueMs() reads both.
        if (loop_ == 0 || !tag.once) appendTag(tag, dueMs(), out);
        if (++next_ == clip_->tags.size()) {
            next_ = 0;
            ++loop_;
        }
    }
}

VideoFeed::Clock::time_point VideoFeed::nextDue() const {
    // The earliest possible time makes the caller take at once, which starts the clock. After
    // that, a tag stamped 1100 falls due 100 ms after the start.
    if (!started_) return Clock::time_point::min();
    return start_ + std::chrono::milliseconds(dueMs()) - kLead;
}

}  // namespace service
