// MediaPlayer: the process-wide video player of the live room. Only its shared
// instance is here so far: the main link takes it at launch; playback comes with
// the live room. Main thread.
#pragma once

#include <memory>

namespace platform {

class MediaPlayer {
  public:
    // The one player, created on first use.
    static std::shared_ptr<MediaPlayer> sharedInstance();
};

}  // namespace platform
