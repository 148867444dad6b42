/*
 * Logs each requested sound id and appends it to one process-wide list, which played() exposes by
 * reference, so a caller holding it sees later requests and the reset too.
 */
#include "platform/kits/SystemSound.h"

#include <string>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

std::vector<int>& playedSounds() {
    static std::vector<int> sounds;
    return sounds;
}

}  // namespace

void SystemSound::play(int soundId) {
    log(soundId == kVibrate ? std::string("system sound: vibration")
                            : "system sound: " + std::to_string(soundId));
    playedSounds().push_back(soundId);
}

const std::vector<int>& SystemSound::played() {
    return playedSounds();
}

void SystemSound::resetForTesting() {
    playedSounds().clear();
}

}  // namespace platform
