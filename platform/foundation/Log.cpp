#include "platform/foundation/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/foundation/Files.h"

namespace platform {

struct LogCapture::Impl {
    bool quiet;
    std::vector<std::string> lines;
    Impl* previous;
};

namespace {
std::mutex g_mu;
FILE* g_file = nullptr;
bool g_verbose = [] {
    const char* v = std::getenv("FL_VERBOSE");
    return v && std::strcmp(v, "1") == 0;
}();
LogCapture::Impl* g_capture = nullptr;

void write(std::string_view line, bool warning) {
    std::lock_guard<std::mutex> lock(g_mu);
    bool toStderr = warning || g_verbose;
    for (auto* c = g_capture; c; c = c->previous) {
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

void logf(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        log(std::string_view(buf, static_cast<size_t>(n)));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    log(big);
}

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
        for (Impl** p = &g_capture; *p; p = &(*p)->previous) {
            if (*p == impl_) {
                *p = impl_->previous;
                break;
            }
        }
    }
    delete impl_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(g_mu);
    return impl_->lines;
}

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
