// Log: plain text lines without levels, to stderr and optionally to a file.
// Never log a secret, token, password or whole reply. Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes one line (a trailing line break is added).
void log(std::string_view line);
// printf-style.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

class Log {
  public:
    // Also append every line to this file ("" stops). Returns false when it cannot be opened.
    static bool setFile(const std::string& path);
    // Whether lines go to stderr (default true).
    static void setStderr(bool on);
};

// Collects the lines logged while it lives (tests). Lines still go to stderr unless quiet.
class LogCapture {
  public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> lines() const;
    // True when some line contains text.
    bool contains(std::string_view text) const;
    void clear();

    struct Impl;

  private:
    Impl* impl_;
};

}  // namespace platform
