// The video stream of the stand-in's video rooms: a short clip made once per process by the
// ffmpeg command-line tool from a test pattern with a 440 Hz tone (FLV: 160x120 at 10 frames
// per second, mono AAC at 22050 Hz, 3 seconds). The HTTP front serves it as a live broadcast,
// "/live/<room number>": the clip again and again, its time stamps running on, in real time
// (a second ahead), for as long as the client reads; and once, "/clip/<room number>", as a
// stream that ends. Any thread; one VideoFeed per client.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace service {

// The clip cut into its FLV tags.
//
// FLV layout (big-endian):
//   file header   "FLV", version 1, flags, header size (4 bytes, 9), previous tag size 0 (4)
//   tag           type (1: 8 audio, 9 video, 18 script), data size (3), time stamp in ms
//                 (3, low bits, then 1, high bits), stream id (3, 0), data, then the tag's
//                 whole size (11 + data size, 4)
struct FlvClip {
    struct Tag {
        uint8_t type = 0;
        uint32_t timeMs = 0;
        std::string data;
        bool once = false;  // script data and codec set-up: sent before the first loop only
    };
    std::string header;  // file header and the first previous-tag size
    std::vector<Tag> tags;
    uint32_t loopMs = 0;  // the clip's length: the time stamps' step from one loop to the next

    // Null when the bytes are not an FLV file or a tag runs past the end.
    [[nodiscard]] static std::shared_ptr<const FlvClip> parse(const std::string& bytes);
};

// The clip's bytes; null when the tool is missing or failed (logged once).
[[nodiscard]] std::shared_ptr<const std::string> liveVideoStream();
// The same clip cut into tags (null likewise).
[[nodiscard]] std::shared_ptr<const FlvClip> liveVideoClip();

// One client's live broadcast of the clip: what is due at a time, paced from the first take.
class VideoFeed {
  public:
    using Clock = std::chrono::steady_clock;
    // How far ahead of real time the feed runs (the player's start-up buffer).
    static constexpr std::chrono::milliseconds kLead{1000};

    explicit VideoFeed(std::shared_ptr<const FlvClip> clip);

    // Appends the bytes due at `now` (the file header first).
    void take(Clock::time_point now, std::string& out);
    // When the next tag falls due.
    [[nodiscard]] Clock::time_point nextDue() const;
    // Times the whole clip was sent.
    [[nodiscard]] uint64_t loopsSent() const { return loop_; }

  private:
    void appendTag(const FlvClip::Tag& tag, uint64_t timeMs, std::string& out) const;
    uint64_t dueMs() const;  // the current tag's time stamp in the feed

    std::shared_ptr<const FlvClip> clip_;
    bool started_ = false;
    Clock::time_point start_{};
    uint64_t loop_ = 0;
    size_t next_ = 0;  // index of the next tag
};

}  // namespace service
