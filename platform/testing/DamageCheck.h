// DamageCheck: verifies that a window's views mark what they change. It keeps a picture that
// is only ever painted where the window has marks (as the desktop window paints), paints the
// whole window afresh beside it, and reports every place where the two differ: a view changed
// what it shows without marking it. The UI driver runs it at each step of time when the
// environment has FL_CHECK_DAMAGE=1 (tests, and the shell's scripts). Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Surface;
class Window;

class DamageCheck {
  public:
    DamageCheck();
    ~DamageCheck();
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

    // True when FL_CHECK_DAMAGE is set.
    static bool enabledByEnvironment();

    // Paints the marks into the kept picture and compares it with a whole paint. Returns one
    // line per differing area (where, and the views there), empty when they agree; the kept
    // picture is then made whole again.
    std::vector<std::string> check(Window& window);
    // Mismatches found by the checks so far (all windows).
    static int mismatches();

  private:
    std::unique_ptr<Surface> kept_;
    const Window* window_ = nullptr;
};

}  // namespace platform
