// Files: small whole-file helpers used by the settings store, the credential store and
// the system's property-list files. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class Files {
  public:
    [[nodiscard]] static Result<Bytes> readFile(const std::string& path);
    // Writes to a temporary file beside path (created with mode), flushes it to disk,
    // renames it over path and flushes the folder: readers see the old or the new
    // content, never a mix. The folder must exist.
    [[nodiscard]] static Status writeAtomically(const std::string& path, std::string_view bytes,
                                                unsigned mode = 0644);
    [[nodiscard]] static Status writeAtomically(const std::string& path, const Bytes& bytes,
                                                unsigned mode = 0644);
    static bool exists(const std::string& path);
    // Removes a file or a whole folder; true when nothing is left there.
    static bool removeAll(const std::string& path);
    static bool createDirectories(const std::string& path);
};

}  // namespace platform
