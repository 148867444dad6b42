/*
 * Opens and closes SDL audio devices while keeping the audio subsystem's initialisations in
 * balance. An open takes a reference, turns down drivers that make no sound, then opens the
 * device; a failure after the reference is taken gives it back. A successful open keeps its
 * reference until closeSdlAudioDevice(). One mutex guards the count and the missing flags, so
 * opens and closes run one at a time.
 */
#include "platform/audio/SdlAudio.h"

#include <cstring>

#include "platform/foundation/Log.h"

namespace platform::detail {
namespace {

std::mutex gMutex;
int gReferences = 0;  // audio-subsystem initialisations not yet quit
// Indexed by SdlDirection, so a missing capture device does not stop output from opening.
bool gMissing[2] = {false, false};

const char* directionName(SdlDirection d) {
    return d == SdlDirection::Output ? "audio output" : "audio capture";
}

// Mutex held.
void noteMissing(SdlDirection direction, const std::string& why) {
    bool& missing = gMissing[int(direction)];
    if (missing) return;
    missing = true;
    log(std::string(directionName(direction)) + ": no sound device (" + why +
        "); going on without sound");
}

// Mutex held.
bool acquire(SdlDirection direction) {
    if (gReferences == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        noteMissing(direction, SDL_GetError());
        return false;
    }
    ++gReferences;
    return true;
}

// Mutex held.
void release() {
    if (gReferences == 0) return;
    if (--gReferences == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

SDL_AudioDeviceID openSdlAudioDevice(SdlDirection direction, const SDL_AudioSpec& want,
                                     SDL_AudioSpec* have) {
    std::lock_guard lock(gMutex);
    if (gMissing[int(direction)] || !acquire(direction)) return 0;
    // The dummy and disk drivers play nothing a user hears: the WAV stand-in does the same
    // for less.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
        std::strcmp(driver, "disk") == 0) {
        noteMissing(direction, std::string("SDL's driver is ") + (driver ? driver : "none"));
        release();
        return 0;
    }
    // The null name asks for the default device. The final 0 allows no format changes, so SDL
    // converts and the callback works in the format of want.
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, direction == SdlDirection::Capture ? 1 : 0, &want, have, 0);
    if (device == 0) {
        // The error is read before release(), whose SDL calls could replace it.
        noteMissing(direction, SDL_GetError());
        release();
        return 0;
    }
    return device;
}

void closeSdlAudioDevice(SDL_AudioDeviceID device) {
    if (device == 0) return;
    std::lock_guard lock(gMutex);
    // The device goes first, since release() may shut down the subsystem it belongs to.
    SDL_CloseAudioDevice(device);
    release();
}

bool sdlAudioDeviceMissing(SdlDirection direction) {
    std::lock_guard lock(gMutex);
    return gMissing[int(direction)];
}

void resetSdlAudioForTesting() {
    std::lock_guard lock(gMutex);
    gMissing[0] = gMissing[1] = false;
}

int sdlAudioSubsystemReferences() {
    std::lock_guard lock(gMutex);
    return gReferences;
}

}  // namespace platform::detail
