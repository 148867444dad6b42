#include "platform/kits/MediaPlayer.h"

namespace platform {

std::shared_ptr<MediaPlayer> MediaPlayer::sharedInstance() {
    static const std::shared_ptr<MediaPlayer> instance = std::make_shared<MediaPlayer>();
    return instance;
}

}  // namespace platform
