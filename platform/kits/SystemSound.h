// SystemSound: the stand-in of the system sounds, of which the app plays only the vibration
// (4095). A desktop has no vibrator, so a request is logged and recorded for the tests; nothing
// is played. Main thread.
#pragma once

#include <vector>

namespace platform {

class SystemSound {
  public:
    static constexpr int kVibrate = 4095;

    static void play(int soundId);
    // Every id asked for since the last reset, in order.
    static const std::vector<int>& played();
    static void resetForTesting();
};

}  // namespace platform
