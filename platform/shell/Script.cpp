/*
 * Turns a text script into a list of steps, one per line, and gives up at the first bad line with
 * an error that carries its number. loadScript() reads the whole file and hands it to
 * parseScript(), which trims each line, splits off the verb at the first blank and checks the
 * argument for that verb. Nothing is run here.
 */
#include "platform/shell/Script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}
// Takes off one matching outer pair of quotes; a lone or mismatched quote stays as text. The
// caller trims first, so blanks inside the quotes survive.
std::string unquote(std::string s) {
    if (s.size() >= 2 &&
        ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\'')))
        return s.substr(1, s.size() - 2);
    return s;
}
}  // namespace

Result<std::vector<ScriptStep>> parseScript(const std::string& text) {
    std::vector<ScriptStep> steps;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        // Skipped lines have already been counted, so the numbers in errors match the file.
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find_first_of(" \t");
        std::string verb = line.substr(0, sp);
        std::string arg = sp == std::string::npos ? std::string() : unquote(trim(line.substr(sp)));
        auto fail = [&](const std::string& why) {
            return Status::Error("script line " + std::to_string(lineNo) + ": " + why);
        };
        ScriptStep step;
        step.line = lineNo;
        if (verb == "tap") {
            if (arg.empty()) return fail("tap needs a text or #tag");
            // "#12" gives tag 12, while "#" and "#12a" fall through to a tap on that text. Quotes
            // are gone by now, so a quoted "#12" is a tag too.
            if (arg.size() > 1 && arg[0] == '#') {
                char* end = nullptr;
                long tag = std::strtol(arg.c_str() + 1, &end, 10);
                if (*end == '\0') {
                    step.verb = ScriptStep::Verb::TapTag;
                    step.tag = int(tag);
                    steps.push_back(step);
                    continue;
                }
            }
            step.verb = ScriptStep::Verb::Tap;
            step.text = arg;
        } else if (verb == "longpress") {
            if (arg.empty()) return fail("longpress needs a text");
            step.verb = ScriptStep::Verb::LongPress;
            step.text = arg;
        } else if (verb == "swipe") {
            if (arg != "left" && arg != "right") return fail("swipe needs left or right");
            step.verb = ScriptStep::Verb::Swipe;
            step.text = arg;
        } else if (verb == "type") {
            step.verb = ScriptStep::Verb::Type;
            step.text = arg;
        } else if (verb == "wait") {
            char* end = nullptr;
            double s = std::strtod(arg.c_str(), &end);
            // An empty argument leaves end on the terminator, so it needs its own test. NaN would
            // pass both range comparisons, hence isfinite(). Trailing text, as in "2s", is
            // refused.
            if (arg.empty() || *end != '\0' || !std::isfinite(s) || s < 0 || s > 3600)
                return fail("wait needs seconds from 0 to 3600");
            step.verb = ScriptStep::Verb::Wait;
            step.seconds = s;
        } else if (verb == "shot") {
            if (arg.empty()) return fail("shot needs a name");
            if (arg.find('/') != std::string::npos || arg == "." || arg == "..")
                return fail("a shot name is a file name, not a path");
            step.verb = ScriptStep::Verb::Shot;
            step.text = arg;
        } else if (verb == "background" && arg.empty()) {
            // This verb and the next two take no argument: "quit now" drops to the last branch and
            // is reported as unknown.
            step.verb = ScriptStep::Verb::Background;
        } else if (verb == "foreground" && arg.empty()) {
            step.verb = ScriptStep::Verb::Foreground;
        } else if (verb == "quit" && arg.empty()) {
            step.verb = ScriptStep::Verb::Quit;
        } else {
            return fail("unknown verb: " + line);
        }
        steps.push_back(step);
    }
    return steps;
}

Result<std::vector<ScriptStep>> loadScript(const std::string& path) {
    std::ifstream in(path);
    if (!in) return Status::Error("cannot read the script " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return parseScript(ss.str());
}

}  // namespace platform
