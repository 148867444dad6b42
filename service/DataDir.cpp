/*
 * Finds the data directory by trying the build's configured path, then one relative to the
 * executable, and last a path relative to the working directory, which is returned without
 * checking that it exists.
 */
#include <filesystem>
#include <string>

#include "service/Service.h"

namespace service {

std::string defaultDataDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
#ifdef FL_SERVICE_DATA_DIR
    if (fs::is_directory(FL_SERVICE_DATA_DIR, ec)) return FL_SERVICE_DATA_DIR;
#endif
    // build/bin/service -> <source>/service/data
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path candidate = exe.parent_path() / ".." / ".." / "service" / "data";
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec).string();
    }
    return "service/data";
}

}  // namespace service
