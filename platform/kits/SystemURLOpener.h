// SystemURLOpener: the stand-in of the system's address opener (another app, the phone, the
// store). It only logs and records the address (through Application::openExternalURL); it
// never starts anything. Main thread.
#pragma once

#include <string>

namespace platform {

class SystemURLOpener {
  public:
    // True when the address has a scheme (it is "opened"); false for an empty or bad one.
    static bool openURL(const std::string& url);
};

}  // namespace platform
