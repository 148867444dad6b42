// QuitRequest: whether the process has been asked to end (SIGTERM, Ctrl-C). The shell notes it
// from its signal handler, at once, before the run loop hears of it; long work on the main
// thread that gives the loop no turn (a store that carries the rows of a damaged file when it
// is first opened) asks for it every so often and stops early, leaving what it did not do for
// the next start, so that the quit is acted on without waiting for that work to end.
// note() is async-signal-safe; the rest any thread.
#pragma once

namespace platform {

class QuitRequest {
  public:
    // Notes that the process was asked to end. Async-signal-safe.
    static void note();
    // Whether it was asked to end.
    static bool pending();
    // Forgets a request noted before (a new run of the shell; tests).
    static void clear();
};

}  // namespace platform
