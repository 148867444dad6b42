// Internal to the audio folder: what the SDL2 output and capture share.
//  - The audio subsystem is initialised once per open device and quit once per close, never
//    more: SDL counts these calls together with its event subsystem, which the desktop window
//    lives on, so one quit too many stops the window's input.
//  - A device that cannot be opened (no sound card, a driver that plays nothing) is tried once
//    per direction: one log line says so, and from then on the caller uses its WAV stand-in
//    without asking SDL again.
//  - A device that never blocks (a null sink) calls its callback as fast as it returns: the
//    pacer holds the callback back to the audio's real rate.
// Any thread.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace platform::detail {

enum class SdlDirection { Output = 0, Capture = 1 };

// Opens an SDL device for one direction: the subsystem is taken for it and given back when it
// closes. Returns 0 (and notes the device missing, logging once) when there is no usable
// device; 0 at once when one was found missing before.
SDL_AudioDeviceID openSdlAudioDevice(SdlDirection direction, const SDL_AudioSpec& want,
                                     SDL_AudioSpec* have);
// Closes a device opened above and gives the subsystem back (0 is ignored).
void closeSdlAudioDevice(SDL_AudioDeviceID device);

// True once the direction was found to have no usable device.
bool sdlAudioDeviceMissing(SdlDirection direction);
// Tests: forgets what was found, so the next open asks SDL again (with the environment's
// SDL_AUDIODRIVER then).
void resetSdlAudioForTesting();
// Tests: number of SDL audio-subsystem references held now (open devices).
int sdlAudioSubsystemReferences();

// Holds a device callback back to real time: the samples handed over may run ahead of the
// wall clock by at most the lead. A device that blocks on its own stays within the lead and is
// never held; one that never blocks is held at the audio rate. Used under the caller's mutex.
class RealTimePacer {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RealTimePacer(int sampleRate) : rate_(sampleRate) {}

    // Counts `samples` handed over now; returns when they may be followed by more: at once
    // while within the lead, else after waiting on cv (woken early when stop() is true).
    template <class Stop>
    void pace(uint32_t samples, std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
              Stop stop) {
        const Clock::time_point now = Clock::now();
        const auto span = toDuration(samples);
        // Behind the clock (the first call, or the device stalled): start counting afresh.
        if (due_ < now) due_ = now;
        due_ += span;
        const Clock::duration lead = std::max<Clock::duration>(span * 3, kMinimumLead);
        if (due_ - now > lead) cv.wait_until(lock, due_ - lead, stop);
    }
    void reset() { due_ = {}; }

  private:
    static constexpr Clock::duration kMinimumLead = std::chrono::milliseconds(100);
    Clock::duration toDuration(uint32_t samples) const {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(samples) / double(rate_)));
    }

    const int rate_;
    Clock::time_point due_{};
};

}  // namespace platform::detail
