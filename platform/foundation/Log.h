// Log: the product's log, plain text lines. Every line goes to the log file when one is
// set. stderr carries only warnings and errors (warn), and the ordinary lines (log) as well
// only when the log is verbose (the app's --verbose, or FL_VERBOSE=1 in the environment).
// Never log a secret, token, password or whole reply. Any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes one line of the product's log (a trailing line break is added).
void log(std::string_view line);
// printf-style.
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes a warning or an error: the log file and stderr alike.
void warn(std::string_view line);
// Outside text (a file name, a peer's words) made safe to put in a line: control bytes (line
// breaks, escape, the C1 controls), the backslash and bytes that are no UTF-8 become \xNN, so
// the text can neither end the line nor steer a terminal.
[[nodiscard]] std::string logSafe(std::string_view text);

class Log {
  public:
    // Also append every line to this file ("" stops). Returns false when it cannot be opened.
    static bool setFile(const std::string& path);
    // Whether ordinary lines go to stderr too (default: FL_VERBOSE=1 in the environment).
    static void setVerbose(bool on);
    static bool verbose();
};

// Collects the lines logged and warned while it lives (tests). Lines still go where they
// would unless quiet.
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
