// What the kernel says of this process's memory, for the benchmarks that measure it: a line of
// "/proc/self/status" ("VmRSS:", "VmHWM:", ...) in kB. Called from a bench's own thread.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// kB of a "/proc/self/status" line; 0 when there is none.
inline long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

}  // namespace bench
