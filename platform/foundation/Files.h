// Files: small whole-file helpers used by the settings store, the credential store and
// the system's property-list files. Files and folders of the app's data are the owner's
// alone: files are created 0600 and folders 0700. Any thread.
#pragma once

#include <cstdio>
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
                                                unsigned mode = 0600);
    [[nodiscard]] static Status writeAtomically(const std::string& path, const Bytes& bytes,
                                                unsigned mode = 0600);
    // Opens a file for writing from its start ("wb"), or at its end with `append` ("ab");
    // a new file is created 0600. nullptr when it cannot be opened.
    [[nodiscard]] static std::FILE* openForWriting(const std::string& path, bool append = false);
    static bool exists(const std::string& path);
    // Removes a file or a whole folder; true when nothing is left there.
    static bool removeAll(const std::string& path);
    // Creates the folder and the missing ones above it, each 0700.
    static bool createDirectories(const std::string& path);
};

}  // namespace platform
