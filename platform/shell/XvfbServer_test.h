// XvfbServer: a virtual X server of a test's own, for tests of the desktop window on a real
// display. Xvfb picks a free display itself (-displayfd); while the server lives, DISPLAY
// names it and SDL's video driver is X11, and both are as before once it has gone. Close
// every connection to it (SDL's video too) before it goes. Main thread.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace platform::detail {

class XvfbServer {
  public:
    // Starts Xvfb with one screen of `screen` ("640x480x24") and waits until it takes
    // connections.
    explicit XvfbServer(const std::string& screen) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        // The server writes its display's number on the pipe's other end once it listens.
        const int inherited = ::fcntl(fds[1], F_DUPFD, 3);
        ::close(fds[1]);
        if (inherited < 0) {
            ::close(fds[0]);
            return;
        }
        const std::string fd = std::to_string(inherited);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              screen.c_str(), "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(inherited);
        if (spawned != 0) {
            ::close(fds[0]);
            pid_ = 0;
            missing_ = true;
            return;
        }
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;  // it ended without a display
        display_ = ":" + number;
        previousDisplay_ = variable("DISPLAY");
        previousDriver_ = variable("SDL_VIDEODRIVER");
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~XvfbServer() {
        if (!display_.empty()) {
            restore("DISPLAY", previousDisplay_);
            restore("SDL_VIDEODRIVER", previousDriver_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // No Xvfb to run (not installed): the only case a test skips for.
    bool missing() const { return missing_; }
    // The server takes connections on display().
    bool running() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

  private:
    static std::optional<std::string> variable(const char* name) {
        const char* v = std::getenv(name);
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    pid_t pid_ = 0;
    bool missing_ = false;
    std::string display_;
    std::optional<std::string> previousDisplay_;
    std::optional<std::string> previousDriver_;
};

}  // namespace platform::detail
