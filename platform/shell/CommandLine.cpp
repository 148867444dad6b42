/*
 * Turns command-line arguments into a ShellOptions and keeps the one set of options that the
 * process shares. parseCommandLine works on a local copy and returns either the complete result or
 * the first error, so a bad argument never leaves half-read options behind. It doesn't store its
 * result: setCurrentShellOptions has to be called for currentShellOptions to show it, and until
 * then readers get the defaults. The usage text is written by hand, so a new option needs both a
 * branch in the parser and a line there.
 */
#include <cstdlib>
#include <string_view>

#include "platform/shell/Shell.h"

namespace platform {

namespace {
// The static is built on first use, so it can be read during start-up whatever order the files are
// initialized in. Both accessors below go through it.
ShellOptions& current() {
    static ShellOptions o;
    return o;
}
}  // namespace

// Returns a reference to the shared object, not a snapshot: a later setCurrentShellOptions changes
// what a holder of it sees.
const ShellOptions& currentShellOptions() {
    return current();
}
void setCurrentShellOptions(const ShellOptions& o) {
    current() = o;
}

std::string commandLineUsage(const std::string& program) {
    return "usage: " + program +
           " [--endpoint URL] [--video-base URL] [--data-dir DIR] [--headless] [--shots DIR]\n"
           "       [--script FILE] [--screen WxH] [--scale N] [--verbose] [--pay-answer "
           "pay|cancel]\n"
           "  --endpoint URL   HTTP request endpoint (default: the build setting)\n"
           "  --video-base URL where the rooms' video streams are, the room number follows\n"
           "                   (default: the build setting, else /live/ on the endpoint's host)\n"
           "  --data-dir DIR   the app's sandbox: settings, credentials, Documents, caches\n"
           "  --headless       run without a window\n"
           "  --shots DIR      write a PNG of every screen shown into DIR\n"
           "  --script FILE    drive the app: tap TEXT, tap #TAG, longpress TEXT, type TEXT,\n"
           "                   wait SECONDS, shot NAME, background, foreground, quit\n"
           "  --screen WxH     screen size in points, portrait (default 320x568)\n"
           "  --scale N        pixels per point (default 2)\n"
           "  --verbose        the log's lines on stderr too (always in "
           "<data>/Library/Logs/app.log)\n"
           "  --pay-answer pay|cancel\n"
           "                   the payment stand-ins answer by themselves instead of asking\n";
}

// Reading starts at argv[0], so the caller must leave out the program's name, which would be
// refused as an unknown option. An option given twice keeps its last value.
Result<ShellOptions> parseCommandLine(int argc, const char* const* argv) {
    ShellOptions o;
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string value;
        // "--name=value" or "--name value".
        std::string_view name = a;
        bool inlineValue = false;
        if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            name = a.substr(0, eq);
            value = std::string(a.substr(eq + 1));
            inlineValue = true;
        }
        // Advances i when the value is the next argument, so the loop doesn't read that value as
        // an option. Call it at most once per option.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        auto needs = [&](const char* what) {
            return Status::Error(std::string(name) + " needs " + what);
        };
        if (name == "--endpoint") {
            // Catches both a missing value and an empty one, as in "--endpoint=".
            if (!takeValue() || value.empty()) return needs("a URL");
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
                return Status::Error("--endpoint must be an http:// or https:// URL: " + value);
            o.endpoint = value;
        } else if (name == "--video-base") {
            if (!takeValue() || value.empty()) return needs("a URL");
            if (value.find("://") == std::string::npos)
                return Status::Error("--video-base must be a URL (rtmp://, http://, ...): " +
                                     value);
            o.videoBase = value;
        } else if (name == "--data-dir") {
            if (!takeValue() || value.empty()) return needs("a folder");
            o.dataDir = value;
        } else if (name == "--shots") {
            if (!takeValue() || value.empty()) return needs("a folder");
            o.shotsDir = value;
        } else if (name == "--script") {
            if (!takeValue() || value.empty()) return needs("a file");
            o.scriptFile = value;
        } else if (name == "--headless" && !inlineValue) {
            // With an inline value a plain switch matches no branch and ends as an unknown option,
            // so "--headless=yes" is an error rather than ignored.
            o.headless = true;
        } else if (name == "--verbose" && !inlineValue) {
            o.verbose = true;
        } else if (name == "--pay-answer") {
            if (!takeValue() || (value != "pay" && value != "cancel"))
                return Status::Error("--pay-answer wants pay or cancel");
            o.payAnswer = value;
        } else if ((name == "--help" || name == "-h") && !inlineValue) {
            // Only sets a flag; parsing goes on, and a bad argument after it still returns an
            // error.
            o.help = true;
        } else if (name == "--screen") {
            if (!takeValue()) return needs("WxH");
            char* end = nullptr;
            double w = std::strtod(value.c_str(), &end);
            // strtod stops at the first character it can't use: for "375x667" that is the 'x', and
            // the height is read from just after it. "320" stops at the terminator and fails here.
            if (!end || (*end != 'x' && *end != 'X'))
                return Status::Error("--screen wants WxH: " + value);
            char* end2 = nullptr;
            double h = std::strtod(end + 1, &end2);
            // The range is tested in negated form so that a NaN fails too. An absent height, as in
            // "375x", reads as 0 and falls below the minimum.
            if (*end2 != '\0' || !(w >= 100 && w <= 4000 && h >= 100 && h <= 4000))
                return Status::Error("--screen wants WxH between 100 and 4000: " + value);
            o.screen = {w, h};
        } else if (name == "--scale") {
            if (!takeValue()) return needs("a number");
            char* end = nullptr;
            double s = std::strtod(value.c_str(), &end);
            // An empty value passes the end check but reads as 0, which the range refuses.
            if (*end != '\0' || !(s >= 0.5 && s <= 4))
                return Status::Error("--scale wants a number from 0.5 to 4: " + value);
            o.scale = s;
        } else {
            return Status::Error("unknown option: " + std::string(a));
        }
    }
    return o;
}

}  // namespace platform
