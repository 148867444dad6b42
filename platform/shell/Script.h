// Script: the verbs that drive the app from --script FILE, one a line:
//   tap TEXT | tap #TAG | longpress TEXT | swipe left|right | type TEXT | wait SECONDS |
//   shot NAME | background | foreground | quit
// "swipe left" is a quick stroke of the finger to the left across the middle of the screen
// (to the next page of a paged view), "swipe right" one to the right.
// Blank lines and lines starting with '#' are skipped. TEXT is the rest of the line (quotes
// around it are removed). Internal to the shell. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Result.h"

namespace platform {

struct ScriptStep {
    enum class Verb {
        Tap,
        TapTag,
        LongPress,
        Swipe,
        Type,
        Wait,
        Shot,
        Background,
        Foreground,
        Quit
    };
    Verb verb = Verb::Quit;
    std::string text;    // Tap, LongPress, Type, Shot; Swipe: "left" or "right"
    int tag = 0;         // TapTag
    double seconds = 0;  // Wait
    int line = 0;        // 1-based line in the file
};

[[nodiscard]] Result<std::vector<ScriptStep>> parseScript(const std::string& text);
[[nodiscard]] Result<std::vector<ScriptStep>> loadScript(const std::string& path);

}  // namespace platform
