// The video stream of the stand-in's video rooms: a short clip made once per process by the
// ffmpeg command-line tool from a test pattern with a 440 Hz tone (FLV: 160x120 at 10 frames
// per second, mono AAC at 22050 Hz, 3 seconds), served as "/live/<room number>" by the HTTP
// front. Any thread.
#pragma once

#include <memory>
#include <string>

namespace service {

// The clip's bytes; null when the tool is missing or failed (logged once).
[[nodiscard]] std::shared_ptr<const std::string> liveVideoStream();

}  // namespace service
