/*
 * Sends log lines to stderr, to an optional file and to the active captures. log, warn and logf
 * all end in write, which does the whole delivery under one mutex, so lines from different threads
 * do not mix. Captures form a linked list that their constructor and destructor maintain. logSafe
 * stands apart: write does not call it, so escaping is up to whoever builds the line.
 */
#include "platform/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/Files.h"

namespace platform {

// A node of the capture list. previous points to the capture that was newest when this one was
// made, or is null.
struct LogCapture::Impl {
    bool quiet;
    std::vector<std::string> lines;
    Impl* previous;
};

namespace {
// Guards the three variables below and the lines of every capture. It is not recursive, so nothing
// called while it is held may log.
std::mutex g_mu;
FILE* g_file = nullptr;
// Read once at start-up; a value other than exactly "1" leaves it off until setVerbose is called.
bool g_verbose = [] {
    const char* v = std::getenv("FL_VERBOSE");
    return v && std::strcmp(v, "1") == 0;
}();
LogCapture::Impl* g_capture = nullptr;

// A line reaches all active captures, not just the newest, and one quiet capture anywhere in the
// list keeps it off stderr, warnings included. The file still gets it.
void write(std::string_view line, bool warning) {
    std::lock_guard<std::mutex> lock(g_mu);
    bool toStderr = warning || g_verbose;
    for (auto* c = g_capture; c; c = c->previous) {
        // Stores a copy, since the view may point into logf's stack buffer.
        c->lines.emplace_back(line);
        if (c->quiet) toStderr = false;
    }
    if (toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (g_file) {
        std::fwrite(line.data(), 1, line.size(), g_file);
        std::fputc('\n', g_file);
        // Flushed line by line, so that what was logged before a crash is already out of the
        // process.
        std::fflush(g_file);
    }
}

}  // namespace

void log(std::string_view line) {
    write(line, false);
}

void warn(std::string_view line) {
    write(line, true);
}

// Keeps printable ASCII and well-formed UTF-8 and turns other bytes into \xNN. The backslash is
// escaped too, so the result is unambiguous: a newline gives \x0a, while those four characters
// typed literally give \x5cx0a.
std::string logSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    auto escape = [&out](unsigned char c) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F || c == '\\')
                escape(c);
            else
                out += char(c);
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here (no overlong form, no
        // surrogate, at most U+10FFFF), or 0.
        size_t len = 0;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        // The length check comes first, so the reads of following bytes here and below stay inside
        // the text. Setting len to 0 also ends the loop.
        if (len != 0 && n - i >= len) {
            for (size_t k = 1; k < len; ++k)
                if ((p[i + k] & 0xC0) != 0x80) len = 0;
        } else {
            len = 0;
        }
        // The second byte settles it: E0 9F BF would be an overlong U+07FF, and ED A0 80 the
        // surrogate U+D800.
        if (len == 3 && ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0)))
            len = 0;
        // Likewise F0 8F BF BF would be an overlong U+FFFF, and F4 90 80 80 is U+110000, past the
        // end.
        if (len == 4 && ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90)))
            len = 0;
        // U+0080..U+009F: the C1 controls (a terminal may take U+009B as the start of a command).
        if (len == 2 && c == 0xC2 && p[i + 1] < 0xA0) len = 0;
        // Drops back to one byte and resumes at the next, so a valid character after a broken
        // sequence is kept: E6 followed by "A" gives \xe6A.
        if (len == 0) {
            escape(c);
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

void logf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the full length without the terminator, so 1023 characters still fit and
    // 1024 take the second pass.
    if (static_cast<size_t>(n) < sizeof buf) {
        log(std::string_view(buf, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again.
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    log(big);
}

// The old file is closed before the new one is opened: if opening fails, the result is false and
// file logging stays off. An empty path just turns it off.
bool Log::setFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    if (path.empty()) return true;
    g_file = Files::openForWriting(path, true);
    return g_file != nullptr;
}

void Log::setVerbose(bool on) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_verbose = on;
}

bool Log::verbose() {
    std::lock_guard<std::mutex> lock(g_mu);
    return g_verbose;
}

LogCapture::LogCapture(bool quiet) : impl_(new Impl{quiet, {}, nullptr}) {
    std::lock_guard<std::mutex> lock(g_mu);
    impl_->previous = g_capture;
    g_capture = impl_;
}

LogCapture::~LogCapture() {
    {
        std::lock_guard<std::mutex> lock(g_mu);
        // Walks the links themselves rather than the nodes, so the head and a middle node are
        // unlinked the same way and captures may end in any order.
        for (Impl** p = &g_capture; *p; p = &(*p)->previous) {
            if (*p == impl_) {
                *p = impl_->previous;
                break;
            }
        }
    }
    // Once unlinked, the node can no longer be reached by write, so it is freed outside the lock.
    delete impl_;
}

// Returns a copy, because other threads may append as soon as the lock is released.
std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_mu);
    return impl_->lines;
}

// Looks within single lines, so text that spans two logged lines is not found.
bool LogCapture::contains(std::string_view text) const {
    std::lock_guard<std::mutex> lock(g_mu);
    for (auto& l : impl_->lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(g_mu);
    impl_->lines.clear();
}

}  // namespace platform
